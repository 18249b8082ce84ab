#include "engine/contact/TrackIndex.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "engine/contact/GridSpan.h"
#include "engine/contact/SegmentContact.h"
#include "engine/shapes/BoldLine.h"
#include "engine/shapes/Circle.h"
#include "engine/shapes/Line.h"
#include "engine/shapes/SegmentTest.h"
#include "engine/shapes/Triangle.h"

namespace ORVEX::engine {

namespace {

constexpr double kGridCoordinateLimit = 1e6;  // tracks beyond this are searched linearly
constexpr int kMaxCells = 1 << 16;
// Covers the double rounding of cell positions, far above it for coordinates below 1e6.
constexpr double kCellSlack = 1e-9;

enum class Kind { Segment, NeverTouches, Other };

Kind kindOf(const engine::Shape& shape) {
    const std::type_info& type = typeid(shape);
    if (type == typeid(engine::Line) || type == typeid(engine::BoldLine)) {
        return Kind::Segment;
    }
    if (type == typeid(engine::Circle) || type == typeid(engine::Triangle)) {
        return Kind::NeverTouches;
    }
    return Kind::Other;
}

// End points of a Line or BoldLine (the caller checked the exact type).
void endPoints(const engine::Shape& shape, float out[4]) {
    if (typeid(shape) == typeid(engine::Line)) {
        const auto& line = static_cast<const engine::Line&>(shape);
        out[0] = line.x1, out[1] = line.y1, out[2] = line.x2, out[3] = line.y2;
    } else {
        const auto& line = static_cast<const engine::BoldLine&>(shape);
        out[0] = line.x1, out[1] = line.y1, out[2] = line.x2, out[3] = line.y2;
    }
}

bool sameBits(const float* a, const float* b, size_t count) {
    return std::memcmp(a, b, count * sizeof(float)) == 0;
}

// Exact (double) distance from (px, py) to the segment (x1, y1)-(x2, y2).
double pointSegmentDistance(double px, double py, double x1, double y1, double x2, double y2) {
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    const double dd = dx * dx + dy * dy;
    double t = 0;
    if (dd > 0) {
        t = std::clamp(((px - x1) * dx + (py - y1) * dy) / dd, 0.0, 1.0);
    }
    const double ex = px - (x1 + t * dx);
    const double ey = py - (y1 + t * dy);
    return std::sqrt(ex * ex + ey * ey);
}

// Exact (double) distance between the segments a-b and c-d, rounded by far less than
// kCellSlack for coordinates below 1e6: 0 when they may cross, otherwise the least distance of
// an end point from the other segment (the distance of two segments that do not cross).
double segmentSegmentDistance(double ax, double ay, double bx, double by, double cx, double cy,
                              double dx, double dy) {
    // Orientation of p relative to the line a-b; the tolerance covers the rounding of the
    // products, so "clearly on one side" is certain.
    auto side = [](double ax, double ay, double bx, double by, double px, double py) {
        return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
    };
    auto clearlySameSide = [&](double ax, double ay, double bx, double by, double px, double py,
                               double qx, double qy) {
        const double tolerance =
            1e-12 * (std::fabs(bx - ax) + std::fabs(by - ay)) *
            (std::fabs(px - ax) + std::fabs(py - ay) + std::fabs(qx - ax) + std::fabs(qy - ay));
        const double p = side(ax, ay, bx, by, px, py);
        const double q = side(ax, ay, bx, by, qx, qy);
        return (p > tolerance && q > tolerance) || (p < -tolerance && q < -tolerance);
    };
    if (!clearlySameSide(ax, ay, bx, by, cx, cy, dx, dy) &&
        !clearlySameSide(cx, cy, dx, dy, ax, ay, bx, by)) {
        return 0;
    }
    return std::min({pointSegmentDistance(ax, ay, cx, cy, dx, dy),
                     pointSegmentDistance(bx, by, cx, cy, dx, dy),
                     pointSegmentDistance(cx, cy, ax, ay, bx, by),
                     pointSegmentDistance(dx, dy, ax, ay, bx, by)});
}

}  // namespace

bool TrackIndex::Segment::touches(const engine::Disc& disc) const {
    return segmentTouches(x1, y1, x2, y2, length, disc);
}

void TrackIndex::refresh(const ShapeList& shapes) {
    if (!built_ || !matches(shapes)) {
        build(shapes);
    }
}

bool TrackIndex::matches(const ShapeList& shapes) const {
    if (shapes.size() != snapshot_.size()) {
        return false;
    }
    for (size_t i = 0; i < shapes.size(); ++i) {
        const engine::Shape* shape = shapes[i].get();
        const Snapshot& s = snapshot_[i];
        if (shape != s.shape) {
            return false;
        }
        if (shape == nullptr) {
            continue;
        }
        if (typeid(*shape) != *s.type || shape->solid != s.solid) {
            return false;
        }
        if (kindOf(*shape) == Kind::Segment) {
            float p[4];
            endPoints(*shape, p);
            if (!sameBits(p, &s.x1, 1) || !sameBits(p + 1, &s.y1, 1) ||
                !sameBits(p + 2, &s.x2, 1) || !sameBits(p + 3, &s.y2, 1)) {
                return false;
            }
        }
    }
    return true;
}

void TrackIndex::build(const ShapeList& shapes) {
    snapshot_.clear();
    for (Layer& layer : layers_) {
        layer = Layer();
    }
    double minX = HUGE_VAL, minY = HUGE_VAL, maxX = -HUGE_VAL, maxY = -HUGE_VAL;
    bool gridable = true;
    for (const auto& owned : shapes) {
        const engine::Shape* shape = owned.get();
        Snapshot s{shape, shape ? &typeid(*shape) : nullptr, 0, 0, 0, 0, shape && shape->solid};
        if (shape) {
            Layer& layer = layers_[shape->solid ? 1 : 0];
            switch (kindOf(*shape)) {
                case Kind::Segment: {
                    float p[4];
                    endPoints(*shape, p);
                    s.x1 = p[0], s.y1 = p[1], s.x2 = p[2], s.y2 = p[3];
                    const float length = engine::floatDistance(p[0], p[1], p[2], p[3]);
                    layer.segments.push_back({p[0], p[1], p[2], p[3], length});
                    for (int k = 0; k < 4; ++k) {
                        gridable = gridable && std::fabs(p[k]) <= kGridCoordinateLimit;
                    }
                    minX = std::min({minX, double(p[0]), double(p[2])});
                    maxX = std::max({maxX, double(p[0]), double(p[2])});
                    minY = std::min({minY, double(p[1]), double(p[3])});
                    maxY = std::max({maxY, double(p[1]), double(p[3])});
                    layer.maxLength = std::max(layer.maxLength, double(length));
                    layer.maxMagnitude = std::max(
                        layer.maxMagnitude, std::fabs(double(p[0])) + std::fabs(double(p[1])) +
                                                std::fabs(double(p[2]) - p[0]) +
                                                std::fabs(double(p[3]) - p[1]));
                    break;
                }
                case Kind::NeverTouches:
                    break;
                case Kind::Other:
                    layer.others.push_back(shape);
                    break;
            }
        }
        snapshot_.push_back(s);
    }
    built_ = true;

    // NaN coordinates fail the limit test above, so the bounds here are finite.
    hasGrid_ = gridable && minX <= maxX;
    if (hasGrid_) {
        originX_ = minX - kCellReach;
        originY_ = minY - kCellReach;
        const double width = maxX - minX + 2 * kCellReach;
        const double height = maxY - minY + 2 * kCellReach;
        cellSize_ = 0.25;
        for (;;) {
            columns_ = static_cast<int>(std::floor(width / cellSize_)) + 1;
            rows_ = static_cast<int>(std::floor(height / cellSize_)) + 1;
            if (static_cast<int64_t>(columns_) * rows_ <= kMaxCells) {
                break;
            }
            cellSize_ *= 2;
        }
        for (Layer& layer : layers_) {
            buildCells(layer, kCellReach, layer.wide);
            buildCells(layer, kNarrowReach, layer.narrow);
        }
    }
    // Numbered across every index of the process, so that a scratch or a kept segment index
    // met with another index's build is known to be stale.
    static std::atomic<uint64_t> builds{0};
    build_ = builds.fetch_add(1, std::memory_order_relaxed) + 1;
}

TrackIndex::Scratch& TrackIndex::scratchFor(Scratch* scratch) const {
    Scratch& s = scratch ? *scratch : own_;
    if (s.build != build_) {
        s.seen.assign(layers_[1].segments.size(), 0);
        s.query = 0;
        s.covering[0] = s.covering[1] = nullptr;
        s.hasFound = false;
        s.build = build_;
    }
    return s;
}

void TrackIndex::buildCells(const Layer& layer, double cellReach, CellLists& lists) const {
    const size_t cells = static_cast<size_t>(columns_) * rows_;
    const double halfDiagonal = cellSize_ * std::sqrt(0.5);
    const double reach = cellReach + kCellSlack;
    // Two passes over the same cell test: count, then fill.
    std::vector<uint32_t> counts(cells + 1, 0);
    lists.items.clear();
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t k = 0; k < layer.segments.size(); ++k) {
            const Segment& s = layer.segments[k];
            const double lowX = std::min(s.x1, s.x2) - reach, highX = std::max(s.x1, s.x2) + reach;
            const double lowY = std::min(s.y1, s.y2) - reach, highY = std::max(s.y1, s.y2) + reach;
            const int c0 = std::max(0, static_cast<int>(std::floor((lowX - originX_) / cellSize_)));
            const int c1 = std::min(columns_ - 1,
                                    static_cast<int>(std::floor((highX - originX_) / cellSize_)));
            const int r0 = std::max(0, static_cast<int>(std::floor((lowY - originY_) / cellSize_)));
            const int r1 =
                std::min(rows_ - 1, static_cast<int>(std::floor((highY - originY_) / cellSize_)));
            for (int row = r0; row <= r1; ++row) {
                for (int column = c0; column <= c1; ++column) {
                    // Every point of the cell is within halfDiagonal of its centre, so a
                    // segment within `reach` of some point of the cell passes this test.
                    const double cx = originX_ + (column + 0.5) * cellSize_;
                    const double cy = originY_ + (row + 0.5) * cellSize_;
                    if (pointSegmentDistance(cx, cy, s.x1, s.y1, s.x2, s.y2) >
                        reach + halfDiagonal) {
                        continue;
                    }
                    const size_t cell = static_cast<size_t>(row) * columns_ + column;
                    if (pass == 0) {
                        ++counts[cell + 1];
                    } else {
                        lists.items[counts[cell]++] = static_cast<uint32_t>(k);
                    }
                }
            }
        }
        if (pass == 0) {
            for (size_t c = 0; c < cells; ++c) {
                counts[c + 1] += counts[c];
            }
            lists.start = counts;
            lists.items.assign(counts[cells], 0);
        }
    }
}

namespace {

// How far from a disc's centre a segment of the layer can be and still be found by it, or
// a negative value when the deviation bound does not apply to that radius.
double findingReach(double maxLength, double maxMagnitude, float radius) {
    if (!(radius > 0) || !(maxLength / radius + 1 <= kMaxWindowedSamples)) {
        return -1;
    }
    return radius + sampleDeviationBound(radius, maxLength, maxMagnitude) + kCellSlack;
}

}  // namespace

double TrackIndex::solidFindingReach(float radius, Scratch* scratch) const {
    const Layer& layer = layers_[1];
    Scratch& s = scratchFor(scratch);
    if (!s.hasFound || radius != s.foundRadius) {
        s.found = findingReach(layer.maxLength, layer.maxMagnitude, radius);
        s.foundRadius = radius;
        s.hasFound = true;
    }
    return s.found;
}

const TrackIndex::CellLists* TrackIndex::cellsWithin(const Layer& layer, double reach) const {
    if (!hasGrid_ || !(reach >= 0)) {
        return nullptr;
    }
    return reach <= kNarrowReach ? &layer.narrow : reach <= kCellReach ? &layer.wide : nullptr;
}

const TrackIndex::CellLists* TrackIndex::cellsFor(int solid, float radius, Scratch& s) const {
    // A segment can only be found when its exact distance from the centre is at most the
    // radius plus the samples' deviation; the cell must list every such segment.
    const Layer& layer = layers_[solid];
    if (radius != s.coveredRadius[solid] || s.covering[solid] == nullptr) {
        s.covering[solid] =
            cellsWithin(layer, findingReach(layer.maxLength, layer.maxMagnitude, radius));
        s.coveredRadius[solid] = radius;
    }
    return s.covering[solid];
}

int TrackIndex::gatherSolid(double ax, double ay, double bx, double by, double spread, float radius,
                            const Segment** out, int capacity, Scratch* scratch) const {
    const Layer& layer = layers_[1];
    if (!layer.others.empty()) {
        return -1;
    }
    Scratch& state = scratchFor(scratch);
    const double found = solidFindingReach(radius, &state);
    if (found < 0 || !(spread >= 0)) {
        return -1;
    }
    const double reach = found + spread;
    int count = 0;
    // A segment listed in several cells is looked at once per query.
    if (++state.query == 0) {
        std::fill(state.seen.begin(), state.seen.end(), 0);
        state.query = 1;
    }
    const uint32_t query = state.query;
    std::vector<uint32_t>& seen = state.seen;
    const double limit = kGridCoordinateLimit;
    const bool inside = std::fabs(ax) <= limit && std::fabs(ay) <= limit &&
                        std::fabs(bx) <= limit && std::fabs(by) <= limit;
    const CellLists* lists = inside ? cellsWithin(layer, reach) : nullptr;
    // A cheap first look, used where every coordinate is below 1e6 (the query's and, for a
    // layer with cells, every segment's): a segment whose two ends lie beyond `reach` on one
    // side of the ray's line, or beyond `reach` before its start or past its end along it,
    // lies wholly there, so it is farther than `reach` from the ray. The tests compare the
    // cross and dot products with u = b - a against reach * |u|; their double rounding is
    // below 2e-9 * (|ux| + |uy|) at these magnitudes, and `band` adds five times that and
    // 1e-8 * |u| more, so a segment the exact distance below keeps is never dropped here.
    const double ux = bx - ax, uy = by - ay;
    const double lengthSquared = ux * ux + uy * uy;
    const double band =
        (reach + 1e-8) * std::sqrt(lengthSquared) + 1e-8 * (std::fabs(ux) + std::fabs(uy));
    const bool firstLook = lists != nullptr && std::isfinite(band);
    auto consider = [&](uint32_t k) {
        if (seen[k] == query) {
            return true;
        }
        seen[k] = query;
        const Segment& s = layer.segments[k];
        if (std::min(s.x1, s.x2) > std::max(ax, bx) + reach ||
            std::max(s.x1, s.x2) < std::min(ax, bx) - reach ||
            std::min(s.y1, s.y2) > std::max(ay, by) + reach ||
            std::max(s.y1, s.y2) < std::min(ay, by) - reach) {
            return true;
        }
        if (firstLook) {
            const double cx = s.x1 - ax, cy = s.y1 - ay, dx = s.x2 - ax, dy = s.y2 - ay;
            const double sideC = ux * cy - uy * cx, sideD = ux * dy - uy * dx;
            const double alongC = ux * cx + uy * cy, alongD = ux * dx + uy * dy;
            if ((sideC > band && sideD > band) || (sideC < -band && sideD < -band) ||
                (alongC < -band && alongD < -band) ||
                (alongC > lengthSquared + band && alongD > lengthSquared + band)) {
                return true;
            }
        }
        if (segmentSegmentDistance(ax, ay, bx, by, s.x1, s.y1, s.x2, s.y2) > reach) {
            return true;
        }
        if (count == capacity) {
            return false;
        }
        out[count++] = &s;
        return true;
    };
    if (lists) {
        // Every point within `reach` of a point Q of the segment is listed in the cell of Q,
        // so the cells the segment crosses hold every candidate.
        const bool complete = visitCellsNearSegment(
            ax, ay, bx, by, 0, originX_, originY_, cellSize_, 0, columns_ - 1, 0, rows_ - 1,
            [&](long long column, long long row) {
                const size_t cell = static_cast<size_t>(row) * columns_ + column;
                for (uint32_t k = lists->start[cell]; k < lists->start[cell + 1]; ++k) {
                    if (!consider(lists->items[k])) {
                        return false;
                    }
                }
                return true;
            });
        return complete ? count : -1;
    }
    if (!inside) {
        return -1;
    }
    for (uint32_t k = 0; k < layer.segments.size(); ++k) {
        if (!consider(k)) {
            return -1;
        }
    }
    return count;
}

bool TrackIndex::touches(const engine::Disc& disc, bool solid, Scratch* scratch) const {
    const Layer& layer = layers_[solid ? 1 : 0];
    for (const engine::Shape* shape : layer.others) {
        if (shape->intersects(disc)) {
            return true;
        }
    }
    if (layer.segments.empty() || !(disc.radius > 0)) {
        return false;  // a radius of 0 or less touches no segment
    }
    const CellLists* lists = cellsFor(solid ? 1 : 0, disc.radius, scratchFor(scratch));
    if (lists && std::fabs(disc.x) <= kGridCoordinateLimit &&
        std::fabs(disc.y) <= kGridCoordinateLimit) {
        const double fx = std::floor((disc.x - originX_) / cellSize_);
        const double fy = std::floor((disc.y - originY_) / cellSize_);
        if (fx < 0 || fy < 0 || fx >= columns_ || fy >= rows_) {
            return false;  // farther than kCellReach from every segment
        }
        const size_t cell = static_cast<size_t>(fy) * columns_ + static_cast<size_t>(fx);
        for (uint32_t k = lists->start[cell]; k < lists->start[cell + 1]; ++k) {
            if (layer.segments[lists->items[k]].touches(disc)) {
                return true;
            }
        }
        return false;
    }
    for (const Segment& s : layer.segments) {
        if (s.touches(disc)) {
            return true;
        }
    }
    return false;
}

}  // namespace ORVEX::engine
