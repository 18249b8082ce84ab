/*
 * Keeps the robots in hashed square cells so that a contact query looks at a few cells instead of
 * the whole list. Building fills the bucket chains, each reported move relinks a robot whose cell
 * has changed, and queries walk the chains of the cells around the probe. Robots that cannot be
 * given a cell go to a separate list that every cell query also checks. When a query covers too
 * many cells or lies too far out, it falls back to walking the full list. The grid holds indexes
 * into the caller's list, so that list must outlive its use here.
 */
#include "sim/world/RobotGrid.h"

#include <algorithm>
#include <cmath>

#include "sim/world/Contacts.h"
#include "sim/world/Robot.h"

namespace ORVEX::world {

namespace {

constexpr double kCoordinateLimit = 1e6;  // robots beyond it are always checked
// A robot touches when the float distance of the centres is at most the sum of the radii.
// That float distance is at least the exact one times (1 - 3.5 * 2^-24), less 2^-74 for
// underflowing squares, so the exact distance of a touching robot is below
// sum * (1 + 1e-6) + 1e-9; the 1e-9 also covers the rounding of the cell bounds below 1e6.
constexpr double kRelativeWidening = 1e-6;
constexpr double kAbsoluteWidening = 1e-9;

bool candidate(const Robot* robot, int ownId) {
    return robot != nullptr && robot->id != ownId;
}

// True when (px, py) lies within `reach` of the segment (ax, ay)-(bx, by), computed in
// double (its rounding is covered by kAbsoluteWidening for coordinates below 1e6).
bool nearSegment(double px, double py, double ax, double ay, double bx, double by, double reach) {
    if (px < std::min(ax, bx) - reach || px > std::max(ax, bx) + reach ||
        py < std::min(ay, by) - reach || py > std::max(ay, by) + reach) {
        return false;
    }
    const double dx = bx - ax;
    const double dy = by - ay;
    const double dd = dx * dx + dy * dy;
    // With t left at 0, a segment of zero length is treated as the single point (ax, ay), and the
    // division is avoided.
    double t = 0;
    if (dd > 0) {
        t = ((px - ax) * dx + (py - ay) * dy) / dd;
        // Clamping makes an end of the segment the nearest point when the projection falls outside
        // it. For the segment (0, 0)-(2, 0) and the point (3, 1), t is 6 / 4 = 1.5, becomes 1, and
        // the squared distance is 1 + 1 = 2.
        t = t < 0 ? 0 : (t > 1 ? 1 : t);
    }
    const double ex = px - (ax + t * dx);
    const double ey = py - (ay + t * dy);
    return ex * ex + ey * ey <= reach * reach;
}

}  // namespace

bool RobotGrid::cellOf(const Robot& robot, long long& column, long long& row) {
    // The comparisons are negated so that a NaN coordinate also ends up here. The limit keeps the
    // conversions to long long below in range.
    if (!(std::fabs(robot.x) <= kCoordinateLimit) || !(std::fabs(robot.y) <= kCoordinateLimit) ||
        !std::isfinite(robot.radius)) {
        return false;
    }
    // Rounding down, not towards zero, keeps the cells on both sides of the origin apart: with a
    // cell size of 0.5, x = 0.2 gives column 0 and x = -0.2 gives column -1.
    column = static_cast<long long>(std::floor(robot.x / kCellSize));
    row = static_cast<long long>(std::floor(robot.y / kCellSize));
    return true;
}

// Unsigned arithmetic gives negative cells a well-defined hash, and the mask replaces a modulo
// because the bucket count is a power of two. Different cells can share a bucket, so readers of a
// chain must also compare column_ and row_.
size_t RobotGrid::bucketOf(long long column, long long row) {
    const unsigned long long h = static_cast<unsigned long long>(column) * 73856093ull ^
                                 static_cast<unsigned long long>(row) * 19349663ull;
    return static_cast<size_t>(h & (kBuckets - 1));
}

void RobotGrid::build(const RobotList& robots) {
    robots_ = &robots;
    const size_t n = robots.size();
    head_.assign(kBuckets, -1);
    next_.assign(n, -1);
    column_.assign(n, 0);
    row_.assign(n, 0);
    x_.assign(n, 0);
    y_.assign(n, 0);
    placed_.assign(n, 0);
    outliers_.clear();
    // A robot is in outliers_ at most once, so room for n entries means that later moves never
    // make this vector grow.
    outliers_.reserve(n);
    maxRadius_ = 0;
    for (size_t i = 0; i < n; ++i) {
        // Robots with a finite radius count even if their position makes them outliers. The
        // maximum must be complete before any query, since it sets how far around a probe the
        // cells are searched.
        if (robots[i] && std::isfinite(robots[i]->radius)) {
            maxRadius_ = std::fmax(maxRadius_, robots[i]->radius);
        }
        insert(i);
    }
}

void RobotGrid::clear() {
    robots_ = nullptr;
}

// Puts the robot at the head of its bucket's chain, or into outliers_ when it has no cell. It must
// not be linked already, or it would be listed twice; an empty slot is entered nowhere.
void RobotGrid::insert(size_t index) {
    const Robot* robot = (*robots_)[index].get();
    if (robot == nullptr) {
        return;
    }
    long long column, row;
    if (!cellOf(*robot, column, row)) {
        outliers_.push_back(static_cast<int>(index));
        placed_[index] = 0;
        return;
    }
    column_[index] = column;
    row_[index] = row;
    x_[index] = robot->x;
    y_[index] = robot->y;
    placed_[index] = 1;
    const size_t bucket = bucketOf(column, row);
    next_[index] = head_[bucket];
    head_[bucket] = static_cast<int>(index);
}

void RobotGrid::unlink(size_t index) {
    if (!placed_[index]) {
        for (size_t k = 0; k < outliers_.size(); ++k) {
            if (outliers_[k] == static_cast<int>(index)) {
                outliers_.erase(outliers_.begin() + static_cast<long>(k));
                break;
            }
        }
        return;
    }
    // The stored cell is used because the robot itself has already moved. `link` points at the
    // entry that holds the index, in head_ or next_, so the first robot of a chain is removed in
    // the same way as a later one.
    int* link = &head_[bucketOf(column_[index], row_[index])];
    while (*link != -1) {
        if (*link == static_cast<int>(index)) {
            *link = next_[index];
            break;
        }
        link = &next_[*link];
    }
    placed_[index] = 0;
}

void RobotGrid::moved(size_t index) {
    const Robot* robot = (*robots_)[index].get();
    if (robot == nullptr) {
        return;
    }
    long long column, row;
    // cellOf must succeed before column and row are read, since it leaves them unset on failure.
    if (placed_[index] && cellOf(*robot, column, row) && column == column_[index] &&
        row == row_[index]) {
        // The stored centre is refreshed even without a change of cell, because gather filters by
        // it before it looks at the robot.
        x_[index] = robot->x;
        y_[index] = robot->y;
        return;  // still in its cell
    }
    unlink(index);
    insert(index);
}

int RobotGrid::indexOf(const Robot* robot) const {
    for (size_t i = 0; i < robots_->size(); ++i) {
        if ((*robots_)[i].get() == robot) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int RobotGrid::gather(const RobotGrid* grid, const RobotList& robots, double ax, double ay,
                      double bx, double by, double spread, float radius, int ownId,
                      const Robot** out, int capacity) {
    int count = 0;
    // False when `out` is full.
    auto consider = [&](const Robot* robot) {
        if (!candidate(robot, ownId)) {
            return true;
        }
        // A robot whose centre is not finite never touches; one that is may be far out.
        const double reach =
            (static_cast<double>(robot->radius) + radius) * (1 + kRelativeWidening) +
            kAbsoluteWidening + spread;
        // When a value is not finite the distance test is skipped and the robot is kept, leaving
        // the decision to the caller's own contact test.
        if (std::isfinite(robot->x) && std::isfinite(robot->y) && std::isfinite(reach) &&
            !nearSegment(robot->x, robot->y, ax, ay, bx, by, reach)) {
            return true;
        }
        // A full array is no failure until one more robot qualifies: with capacity 16, sixteen
        // robots return 16 and the seventeenth makes the result -1.
        if (count == capacity) {
            return false;
        }
        out[count++] = robot;
        return true;
    };
    // Same formula as the reach of a single robot, but with the largest radius, so the search box
    // is wide enough for each of them.
    const double widest =
        grid ? (grid->maxRadius_ + radius) * (1 + kRelativeWidening) + kAbsoluteWidening + spread
             : 0;
    const bool local = grid && grid->active() && widest >= 0 && std::fabs(ax) <= kCoordinateLimit &&
                       std::fabs(ay) <= kCoordinateLimit && std::fabs(bx) <= kCoordinateLimit &&
                       std::fabs(by) <= kCoordinateLimit;
    const double lowX = std::min(ax, bx) - widest, highX = std::max(ax, bx) + widest;
    const double lowY = std::min(ay, by) - widest, highY = std::max(ay, by) + widest;
    long long c0 = 0, c1 = -1, r0 = 0, r1 = -1;
    if (local) {
        c0 = static_cast<long long>(std::floor(lowX / kCellSize));
        c1 = static_cast<long long>(std::floor(highX / kCellSize));
        r0 = static_cast<long long>(std::floor(lowY / kCellSize));
        r1 = static_cast<long long>(std::floor(highY / kCellSize));
    }
    // A box from (0, 0) to (10, 10) spans cells 0 to 20 on each axis, 21 * 21 = 441, which is over
    // the limit of 64, so the list is walked instead.
    if (!local || (c1 - c0 + 1) * (r1 - r0 + 1) > kMaxCellsPerQuery) {
        for (const auto& robot : robots) {
            if (!consider(robot.get())) {
                return -1;
            }
        }
        return count;
    }
    for (long long row = r0; row <= r1; ++row) {
        for (long long column = c0; column <= c1; ++column) {
            for (int j = grid->head_[bucketOf(column, row)]; j != -1; j = grid->next_[j]) {
                // The box of the ray widened by `widest` holds every robot that can touch.
                const double x = grid->x_[j], y = grid->y_[j];
                // The cell comparison also prevents duplicates: when two visited cells share a
                // bucket, its chain is walked twice, but each robot matches just one of them.
                if (grid->column_[j] != column || grid->row_[j] != row || x < lowX || x > highX ||
                    y < lowY || y > highY) {
                    continue;
                }
                if (!consider(robots[j].get())) {
                    return -1;
                }
            }
        }
    }
    for (int j : grid->outliers_) {
        if (!consider(robots[j].get())) {
            return -1;
        }
    }
    return count;
}

bool RobotGrid::touches(const graphics::Disc& disc, int ownId) const {
    const RobotList& robots = *robots_;
    const double reach = (maxRadius_ + disc.radius) * (1 + kRelativeWidening) + kAbsoluteWidening;
    // The last condition limits reach to 0.5 * 64 / 8 = 4, which also keeps an infinite reach away
    // from the conversions below. NaN fails these comparisons too and leads to the full walk.
    const bool local = std::fabs(disc.x) <= kCoordinateLimit &&
                       std::fabs(disc.y) <= kCoordinateLimit && reach >= 0 &&
                       reach <= kCellSize * kMaxCellsPerQuery / 8;
    long long c0 = 0, c1 = -1, r0 = 0, r1 = -1;
    if (local) {
        c0 = static_cast<long long>(std::floor((disc.x - reach) / kCellSize));
        c1 = static_cast<long long>(std::floor((disc.x + reach) / kCellSize));
        r0 = static_cast<long long>(std::floor((disc.y - reach) / kCellSize));
        r1 = static_cast<long long>(std::floor((disc.y + reach) / kCellSize));
    }
    if (!local || (c1 - c0 + 1) * (r1 - r0 + 1) > kMaxCellsPerQuery) {
        return touchesRobot(disc, robots, ownId);
    }
    for (long long row = r0; row <= r1; ++row) {
        for (long long column = c0; column <= c1; ++column) {
            for (int j = head_[bucketOf(column, row)]; j != -1; j = next_[j]) {
                if (column_[j] != column || row_[j] != row) {
                    continue;  // another cell in the same bucket
                }
                const Robot* robot = robots[j].get();
                // The cells only narrow the choice; the exact disc test decides, so the widened
                // reach cannot add contacts.
                if (candidate(robot, ownId) && discTouchesRobot(disc, *robot)) {
                    return true;
                }
            }
        }
    }
    for (int j : outliers_) {
        const Robot* robot = robots[j].get();
        if (candidate(robot, ownId) && discTouchesRobot(disc, *robot)) {
            return true;
        }
    }
    return false;
}

}  // namespace ORVEX::world
