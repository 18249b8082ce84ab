#pragma once

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <memory>
#include <vector>

#include "engine/shapes/Shape.h"

namespace ORVEX::engine {

class Robot;

// A robot's centre and radius, as a contact test reads them.
struct RobotDisc {
    float x, y, radius;
};

// discTouchesRobot (Contacts.h) for a robot with this centre and radius.
bool discTouchesDisc(const engine::Disc& disc, const RobotDisc& robot);

// A grid over the robots' centres, kept by the world's ContactIndex, answering
// touchesRobot (Contacts.h) and the other robot questions of the sensors with the same result
// while looking only at the robots in the cells near the probe. The grid covers the robots'
// bounding box at build time with a margin, in at most about eight cells per robot (cells of
// kCellSize, or coarser for a very spread-out crowd); robots outside it are checked by every
// query. It keeps a copy of each robot's centre, radius and id, so a query reads the robots
// themselves only for the ones it returns. The robots keep their places in the vector they
// were indexed from; a robot that moves must be reported with moved() before the next query.
//
// A step whose sensors run after all the moves reports each move with movedInStep(), which
// keeps the robot's old position as well: a query made for the robot at place `order` of the
// list then sees every robot before it and itself where it moved to and every robot after it
// where it stood, as in a step that moves and measures robot by robot. A robot that stays in
// its cell keeps both positions in its own entry; one that changes cells leaves an entry for
// the old position behind in the old cell. endStep() forgets the old positions. Queries for no
// place (kAfterStep) see where every robot is now.
class RobotGrid {
  public:
    using RobotList = std::vector<std::unique_ptr<Robot>>;

    // The place of a query that sees every robot where it is now.
    static constexpr int kAfterStep = INT_MAX - 1;

    // Indexes the robots of `robots` at their current positions. The list itself must not
    // change (no robot added, removed or replaced) until the next build; moved() reads it.
    // Queries other than visitNear read only the grid's copies. Allocates only when the list
    // or the grid is larger than at any earlier build.
    void build(const RobotList& robots);
    // Brings the grid up to date with `robots` as build would (queries answer the same), but
    // in place when it can: when the list holds the same robots as at the latest build and no
    // robot has left the grid or come into it, only the robots that moved, or changed id, move
    // to their new cells. Otherwise it builds.
    void refresh(const RobotList& robots);
    // True once built.
    bool active() const { return robots_ != nullptr; }

    // The robot at `index` of the list has a new position.
    void moved(size_t index);
    // The robot at `index` of the list has moved from (oldX, oldY) in a step whose sensors run
    // after every move (see above); at most once per robot until endStep().
    void movedInStep(size_t index, float oldX, float oldY);
    // Forgets the old positions movedInStep kept: every query sees the robots where they are.
    void endStep();
    // The index of `robot` in the list, or -1.
    int indexOf(const Robot* robot) const;

    // Same answer as touchesRobot(disc, robots, ownId) over the indexed list, as seen from
    // place `order` (see above).
    bool touches(const engine::Disc& disc, int ownId, int order = kAfterStep) const;

    // Collects into `out` (at most `capacity`) the centre and radius of every robot but
    // `ownId` that can touch a disc
    // of `radius` whose centre lies within `spread` of the segment (ax, ay)-(bx, by), looking
    // only at the cells along the segment. Returns how many, or -1 when there are more than
    // `capacity`. Without an active grid, or for a segment the cells do not cover, it walks
    // `robots` itself (the grid's copies, when a place other than kAfterStep is asked for;
    // the grid must then be active). Robots are seen as from place `order` (see above).
    static int gather(const RobotGrid* grid, const RobotList& robots, double ax, double ay,
                      double bx, double by, double spread, float radius, int ownId, RobotDisc* out,
                      int capacity, int order = kAfterStep);

    // Calls visit(robot) for every robot of the list but `ownId` whose centre may lie within
    // `reach` of (x, y) (every one that does, and a few that do not), in no particular
    // order, and returns true; stops early, returning true, when visit returns false. Returns
    // false without visiting anything when the grid cannot answer (not active, a reach or a
    // point it does not cover, a reach so wide that walking the list is cheaper): the caller
    // then walks the list itself.
    template <class Visit>
    bool visitNear(float x, float y, double reach, int ownId, Visit&& visit) const;

    // As visitNear, but calls visit(cx, cy) with the robot's centre (the grid's copy, equal to
    // the robot's own), so the robots themselves are not read, and skips the cells for which
    // mayHold(x0, y0, x1, y1) is false: mayHold gets each cell's box widened so that every
    // robot placed in the cell lies inside it, and must be true for a box that holds a point
    // the caller wants visited. Outliers are always visited. Robots are seen as from place
    // `order` (see above).
    template <class MayHold, class Visit>
    bool visitCentresNear(float x, float y, double reach, int ownId, MayHold&& mayHold,
                          Visit&& visit, int order = kAfterStep) const;

    // Calls visit(cx, cy) for every robot but `ownId` as seen from place `order`, walking the
    // copies in no particular order; stops early when visit returns false. For the queries
    // whose reach the cells do not cover.
    template <class Visit>
    void visitAllCentres(int ownId, int order, Visit&& visit) const {
        visitAllEntries(ownId, order,
                        [&](int j) { return visit(xSeen(j, order), ySeen(j, order)); });
    }

    // The finest cell size, world units.
    static constexpr double kCellSize = 0.5;
    // Robots farther out than this are not placed in cells but checked by every query.
    static constexpr double kCoordinateLimit = 1e6;

  private:
    static constexpr long long kMinCells = 4096;
    static constexpr long long kMinCellsPerQuery = 64;
    // Eight cells per robot keep the 0.5 cells for a crowd of one robot per square unit; each
    // costs an int.
    static constexpr long long kCellsPerRobot = 8;
    static constexpr double kMargin = 2.0;  // world units around the robots' bounding box

    // The grid cell of a robot centre, or -1 when the robot goes to the always-checked list
    // (outside the grid, coordinates or radius not finite).
    int cellOf(float x, float y, float radius) const;
    // True when entry `j` (a robot, or a kept old position) is seen from place `order`.
    bool seen(int j, int order) const { return from_[j] <= order && order < until_[j]; }
    // Where entry `j` stands as seen from place `order`.
    float xSeen(int j, int order) const { return order < movedFrom_[j] ? oldX_[j] : x_[j]; }
    float ySeen(int j, int order) const { return order < movedFrom_[j] ? oldY_[j] : y_[j]; }
    // Puts entry `index`, whose copies are set, into its cell or the outliers.
    void link(size_t index);
    long long columnOf(double x) const;
    long long rowOf(double y) const;
    void insert(size_t index);
    void unlink(size_t index);
    // How many cells a query may visit before walking the list is cheaper.
    long long cellBudget() const;
    // touches() by walking every indexed robot's copy, for probes the cells do not cover.
    bool touchesAnyCopy(const engine::Disc& disc, int ownId, int order) const;
    // Calls visit(j) for every entry but `ownId`'s seen from `order`, placed or outlier, until
    // it returns false.
    template <class Visit>
    void visitAllEntries(int ownId, int order, Visit&& visit) const;
    // Calls visit(index) for the placed robots in the cells from (c0, r0) to (c1, r1) (grid
    // coordinates, clamped to the grid), then for the outliers; false when visit returned
    // false.
    template <class Visit>
    bool visitBox(long long c0, long long c1, long long r0, long long r1, Visit&& visit) const;

    const RobotList* robots_ = nullptr;
    std::vector<const Robot*> listedRobots_;  // the list's robots at the latest build
    double originX_ = 0;                      // lower-left corner of cell (0, 0)
    double originY_ = 0;
    double cellSize_ = kCellSize;
    long long columns_ = 0;
    long long rows_ = 0;
    std::vector<int> head_;  // per cell: first robot index, or -1
    std::vector<int> next_;  // per robot: next robot index in its cell, or -1
    std::vector<int> cell_;  // per robot: its cell, or -1 (outlier or empty slot)
    std::vector<float> x_;   // per robot: its centre when placed or last moved
    std::vector<float> y_;
    std::vector<float> radius_;
    std::vector<int> id_;
    // Per entry: the places that see it, from_ <= order < until_. Entries past the list's
    // size are the old positions movedInStep kept.
    std::vector<int> from_;
    std::vector<int> until_;
    // Per entry: the places from which a robot that moved within its cell in this step is seen
    // at (x_, y_); places before see it at (oldX_, oldY_). INT_MIN for every other entry.
    std::vector<int> movedFrom_;
    std::vector<float> oldX_;
    std::vector<float> oldY_;
    size_t listed_ = 0;  // the list's size at the latest build
    std::vector<int> outliers_;
    double maxRadius_ = 0;  // over the placed robots
};

template <class Visit>
bool RobotGrid::visitBox(long long c0, long long c1, long long r0, long long r1,
                         Visit&& visit) const {
    c0 = std::max(c0, 0LL);
    c1 = std::min(c1, columns_ - 1);
    r0 = std::max(r0, 0LL);
    r1 = std::min(r1, rows_ - 1);
    for (long long row = r0; row <= r1; ++row) {
        for (long long column = c0; column <= c1; ++column) {
            for (int j = head_[static_cast<size_t>(row * columns_ + column)]; j != -1;
                 j = next_[j]) {
                if (!visit(j)) {
                    return false;
                }
            }
        }
    }
    for (int j : outliers_) {
        if (!visit(j)) {
            return false;
        }
    }
    return true;
}

template <class Visit>
bool RobotGrid::visitNear(float x, float y, double reach, int ownId, Visit&& visit) const {
    if (!active() || !(reach >= 0) || !(reach <= kCoordinateLimit) ||
        !(std::fabs(x) <= kCoordinateLimit) || !(std::fabs(y) <= kCoordinateLimit)) {
        return false;
    }
    // The widening covers the double rounding of the box for coordinates below 1e6.
    const double w = reach + 1e-9;
    const double lowX = x - w, highX = x + w, lowY = y - w, highY = y + w;
    const long long c0 = std::max(columnOf(lowX), 0LL);
    const long long c1 = std::min(columnOf(highX), columns_ - 1);
    const long long r0 = std::max(rowOf(lowY), 0LL);
    const long long r1 = std::min(rowOf(highY), rows_ - 1);
    if (std::max(0LL, c1 - c0 + 1) * std::max(0LL, r1 - r0 + 1) > cellBudget()) {
        return false;
    }
    const RobotList& robots = *robots_;
    visitBox(c0, c1, r0, r1, [&](int j) {
        if (id_[j] == ownId || !seen(j, kAfterStep)) {
            return true;
        }
        if (cell_[j] >= 0 && (x_[j] < lowX || x_[j] > highX || y_[j] < lowY || y_[j] > highY)) {
            return true;
        }
        return visit(static_cast<const Robot&>(*robots[j]));
    });
    return true;
}

template <class MayHold, class Visit>
bool RobotGrid::visitCentresNear(float x, float y, double reach, int ownId, MayHold&& mayHold,
                                 Visit&& visit, int order) const {
    if (!active() || !(reach >= 0) || !(reach <= kCoordinateLimit) ||
        !(std::fabs(x) <= kCoordinateLimit) || !(std::fabs(y) <= kCoordinateLimit)) {
        return false;
    }
    const double w = reach + 1e-9;  // as in visitNear
    const double lowX = x - w, highX = x + w, lowY = y - w, highY = y + w;
    const long long c0 = std::max(columnOf(lowX), 0LL);
    const long long c1 = std::min(columnOf(highX), columns_ - 1);
    const long long r0 = std::max(rowOf(lowY), 0LL);
    const long long r1 = std::min(rowOf(highY), rows_ - 1);
    if (std::max(0LL, c1 - c0 + 1) * std::max(0LL, r1 - r0 + 1) > cellBudget()) {
        return false;
    }
    // A robot is placed by columnOf/rowOf, whose double rounding (coordinates below 1e6, cell
    // sizes powers of two) puts it at most about 1e-10 outside its cell's exact box.
    constexpr double kSlack = 1e-6;
    for (long long row = r0; row <= r1; ++row) {
        const double y0 = originY_ + static_cast<double>(row) * cellSize_ - kSlack;
        const double y1 = y0 + cellSize_ + 2 * kSlack;
        for (long long column = c0; column <= c1; ++column) {
            const int head = head_[static_cast<size_t>(row * columns_ + column)];
            if (head == -1) {
                continue;
            }
            const double x0 = originX_ + static_cast<double>(column) * cellSize_ - kSlack;
            if (!mayHold(x0, y0, x0 + cellSize_ + 2 * kSlack, y1)) {
                continue;
            }
            for (int j = head; j != -1; j = next_[j]) {
                if (id_[j] == ownId || !seen(j, order)) {
                    continue;
                }
                const float cx = xSeen(j, order), cy = ySeen(j, order);
                if (cx >= lowX && cx <= highX && cy >= lowY && cy <= highY && !visit(cx, cy)) {
                    return true;
                }
            }
        }
    }
    for (int j : outliers_) {
        if (id_[j] != ownId && seen(j, order) && !visit(xSeen(j, order), ySeen(j, order))) {
            return true;
        }
    }
    return true;
}

template <class Visit>
void RobotGrid::visitAllEntries(int ownId, int order, Visit&& visit) const {
    for (size_t k = 0; k < cell_.size(); ++k) {
        const int j = static_cast<int>(k);
        if (cell_[k] >= 0 && id_[k] != ownId && seen(j, order) && !visit(j)) {
            return;
        }
    }
    for (int j : outliers_) {
        if (id_[j] != ownId && seen(j, order) && !visit(j)) {
            return;
        }
    }
}

}  // namespace ORVEX::engine
