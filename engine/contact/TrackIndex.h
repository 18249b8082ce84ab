#pragma once

#include <cstdint>
#include <memory>
#include <typeinfo>
#include <vector>

#include "engine/shapes/Shape.h"

namespace ORVEX::engine {

// A static grid over the segments (Line and BoldLine) of a track's shape list, answering
// "does a solid shape (or a floor marking) touch this disc" exactly as walking the whole list
// with Shape::intersects does. Each cell lists the segments that come within kCellReach of
// it, so a probe asks only the segments of the one cell its centre lies in, each through the
// windowed test of SegmentContact.h. Circles and triangles never touch and are left out;
// shapes of any other kind are asked through their own intersects on every query.
//
// A query writes only to a Scratch (which segments it looked at, a cache of the latest radius
// asked): the index keeps one for callers that pass none, and threads that query one index at
// once each pass their own.
class TrackIndex {
  private:
    // Per cell, the segments within some distance of it.
    struct CellLists {
        std::vector<uint32_t> start;  // cells + 1 offsets into items
        std::vector<uint32_t> items;  // segment indices, in list order per cell
    };

  public:
    // What queries write as they go; valid for any build of any index (it is reset when it
    // meets a build it was not made for).
    struct Scratch {
        // Per solid segment: the latest gatherSolid query that looked at it.
        std::vector<uint32_t> seen;
        uint32_t query = 0;
        // cellsFor of the latest radius asked, per layer, which hardly ever changes.
        float coveredRadius[2] = {0, 0};
        const CellLists* covering[2] = {nullptr, nullptr};
        // solidFindingReach of the latest radius asked.
        bool hasFound = false;
        float foundRadius = 0;
        double found = 0;
        uint64_t build = 0;  // the build it holds values for; 0: none
    };

    using ShapeList = std::vector<std::unique_ptr<engine::Shape>>;

    // Makes the index describe `shapes`. When the list still holds the same shapes with the
    // same kinds, coordinates and solid flags as at the last build this only compares them
    // (O(shapes)); otherwise it rebuilds. The index keeps pointers to shapes of unknown kinds,
    // so `shapes` must outlive its use until the next refresh.
    void refresh(const ShapeList& shapes);

    // True when some shape whose `solid` flag equals `solid` intersects the disc. `scratch`
    // (null: the index's own) takes what the query writes.
    bool touches(const engine::Disc& disc, bool solid, Scratch* scratch = nullptr) const;

    // A Line or BoldLine of the list.
    struct Segment {
        float x1, y1, x2, y2;
        float length;  // floatDistance(x1, y1, x2, y2)

        // Line::intersects for this segment.
        bool touches(const engine::Disc& disc) const;
    };

    // Collects into `out` (at most `capacity`) every solid segment that can touch a disc of
    // `radius` whose centre lies within `spread` of the segment (ax, ay)-(bx, by); the others
    // cannot touch such a disc. Looks only at the cells the segment crosses, and at each
    // segment once. Returns how many were collected, or -1 when the index cannot
    // say (solid shapes of unknown kinds, more than `capacity` candidates, inputs it does not
    // cover): the caller then asks touches() disc by disc.
    int gatherSolid(double ax, double ay, double bx, double by, double spread, float radius,
                    const Segment** out, int capacity, Scratch* scratch = nullptr) const;

    // The current build's number, unique among all indexes of the process: a value kept from
    // an earlier query (a solid segment's index) holds while this is unchanged.
    uint64_t buildNumber() const { return build_; }
    // The solid segment at `index` of the current build, and the index of one gatherSolid
    // returned.
    const Segment& solidSegment(uint32_t index) const { return layers_[1].segments[index]; }
    uint32_t solidIndexOf(const Segment* segment) const {
        return static_cast<uint32_t>(segment - layers_[1].segments.data());
    }

    // How far from the centre of a disc of `radius` a solid segment may lie and still be
    // found by Segment::touches, world units; negative when no bound applies.
    double solidFindingReach(float radius, Scratch* scratch = nullptr) const;

    // Cells hold the segments within this distance of them (world units), and in a second
    // list the segments within kNarrowReach, for the small probes of rays and line sensors.
    static constexpr double kCellReach = 0.3;
    static constexpr double kNarrowReach = 0.08;

  private:
    // The shapes of one solid flag, with the grid cells' lists of their segments.
    struct Layer {
        std::vector<Segment> segments;
        std::vector<const engine::Shape*> others;  // unknown kinds, asked through intersects
        CellLists wide;                            // within kCellReach
        CellLists narrow;                          // within kNarrowReach
        double maxLength = 0;
        double maxMagnitude = 0;  // of |x1| + |x2 - x1| + |y1| + |y2 - y1|
    };
    // What refresh compares to decide whether the list changed.
    struct Snapshot {
        const engine::Shape* shape;
        const std::type_info* type;
        float x1, y1, x2, y2;  // segments only
        bool solid;
    };

    bool matches(const ShapeList& shapes) const;
    void build(const ShapeList& shapes);
    void buildCells(const Layer& layer, double reach, CellLists& lists) const;
    // `scratch`, or the index's own when null, made ready for this build.
    Scratch& scratchFor(Scratch* scratch) const;
    // The cell lists that answer for discs of this radius in layer `solid` (see the .cpp),
    // or nullptr.
    const CellLists* cellsFor(int solid, float radius, Scratch& scratch) const;
    // The cell lists that hold every segment within `reach` of a cell, or nullptr.
    const CellLists* cellsWithin(const Layer& layer, double reach) const;

    std::vector<Snapshot> snapshot_;
    bool built_ = false;
    Layer layers_[2];  // [0] floor markings, [1] solid shapes
    bool hasGrid_ = false;
    double originX_ = 0;
    double originY_ = 0;
    double cellSize_ = 0.25;
    int columns_ = 0;
    int rows_ = 0;
    uint64_t build_ = 0;  // this build's number, unique in the process; 0 before the first
    mutable Scratch own_;
};

}  // namespace ORVEX::engine
