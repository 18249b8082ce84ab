#include "engine/contact/RobotGrid.h"

#include <algorithm>
#include <cmath>

#include "engine/Robot.h"
#include "engine/contact/Contacts.h"
#include "engine/contact/GridSpan.h"
#include "engine/shapes/SegmentTest.h"

namespace ORVEX::engine {

namespace {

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
    double t = 0;
    if (dd > 0) {
        t = ((px - ax) * dx + (py - ay) * dy) / dd;
        t = t < 0 ? 0 : (t > 1 ? 1 : t);
    }
    const double ex = px - (ax + t * dx);
    const double ey = py - (ay + t * dy);
    return ex * ex + ey * ey <= reach * reach;
}

}  // namespace

bool discTouchesDisc(const engine::Disc& disc, const RobotDisc& robot) {
    const float d = engine::floatDistance(robot.x, robot.y, disc.x, disc.y);
    return static_cast<double>(d) <=
           static_cast<double>(robot.radius) + static_cast<double>(disc.radius);
}

long long RobotGrid::columnOf(double x) const {
    return static_cast<long long>(std::floor((x - originX_) / cellSize_));
}

long long RobotGrid::rowOf(double y) const {
    return static_cast<long long>(std::floor((y - originY_) / cellSize_));
}

int RobotGrid::cellOf(float x, float y, float radius) const {
    if (!(std::fabs(x) <= kCoordinateLimit) || !(std::fabs(y) <= kCoordinateLimit) ||
        !std::isfinite(radius)) {
        return -1;
    }
    const long long column = columnOf(x);
    const long long row = rowOf(y);
    if (column < 0 || row < 0 || column >= columns_ || row >= rows_) {
        return -1;
    }
    return static_cast<int>(row * columns_ + column);
}

long long RobotGrid::cellBudget() const {
    // A cell costs a look at its list head; walking costs a test per robot.
    return std::max<long long>(kMinCellsPerQuery, static_cast<long long>(next_.size() / 4));
}

void RobotGrid::build(const RobotList& robots) {
    robots_ = &robots;
    const size_t n = robots.size();
    double minX = HUGE_VAL, minY = HUGE_VAL, maxX = -HUGE_VAL, maxY = -HUGE_VAL;
    maxRadius_ = 0;
    for (const auto& robot : robots) {
        if (robot && std::fabs(robot->x) <= kCoordinateLimit &&
            std::fabs(robot->y) <= kCoordinateLimit && std::isfinite(robot->radius)) {
            minX = std::min(minX, double(robot->x));
            maxX = std::max(maxX, double(robot->x));
            minY = std::min(minY, double(robot->y));
            maxY = std::max(maxY, double(robot->y));
            maxRadius_ = std::fmax(maxRadius_, robot->radius);
        }
    }
    columns_ = rows_ = 0;
    if (minX <= maxX) {
        originX_ = minX - kMargin;
        originY_ = minY - kMargin;
        const double width = maxX - minX + 2 * kMargin;
        const double height = maxY - minY + 2 * kMargin;
        const long long cap =
            std::max<long long>(kMinCells, kCellsPerRobot * static_cast<long long>(n));
        cellSize_ = kCellSize;
        for (;;) {
            columns_ = static_cast<long long>(std::floor(width / cellSize_)) + 1;
            rows_ = static_cast<long long>(std::floor(height / cellSize_)) + 1;
            if (columns_ * rows_ <= cap) {
                break;
            }
            cellSize_ *= 2;
        }
    }
    // The grid never has more cells than the cap, so reserving it once keeps later builds
    // from allocating as the robots spread out.
    head_.reserve(static_cast<size_t>(
        std::max<long long>(kMinCells, kCellsPerRobot * static_cast<long long>(n))));
    head_.assign(static_cast<size_t>(columns_ * rows_), -1);
    next_.assign(n, -1);
    cell_.assign(n, -1);
    x_.assign(n, 0);
    y_.assign(n, 0);
    radius_.assign(n, 0);
    id_.assign(n, 0);
    from_.assign(n, INT_MIN);
    until_.assign(n, INT_MAX);
    movedFrom_.assign(n, INT_MIN);
    oldX_.assign(n, 0);
    oldY_.assign(n, 0);
    listed_ = n;
    listedRobots_.resize(n);
    for (size_t i = 0; i < n; ++i) {
        listedRobots_[i] = robots[i].get();
    }
    outliers_.clear();
    outliers_.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        insert(i);
    }
}

void RobotGrid::refresh(const RobotList& robots) {
    const size_t n = robots.size();
    if (robots_ != &robots || listed_ != n || next_.size() != n) {
        build(robots);
        return;
    }
    for (size_t i = 0; i < n; ++i) {
        const Robot* robot = robots[i].get();
        if (robot != listedRobots_[i]) {
            build(robots);
            return;
        }
        if (robot == nullptr) {
            continue;
        }
        id_[i] = robot->id;
        if (robot->x == x_[i] && robot->y == y_[i] && robot->radius == radius_[i]) {
            continue;
        }
        // A new radius may change the widest one, and an outlier is kept in a list of its
        // own: both are left to a build, as is a robot that leaves the grid.
        const int cell = cellOf(robot->x, robot->y, robot->radius);
        if (robot->radius != radius_[i] || cell < 0 || cell_[i] < 0) {
            build(robots);
            return;
        }
        if (cell != cell_[i]) {
            unlink(i);
            x_[i] = robot->x;
            y_[i] = robot->y;
            link(i);
        } else {
            x_[i] = robot->x;
            y_[i] = robot->y;
        }
    }
}

void RobotGrid::insert(size_t index) {
    const Robot* robot = (*robots_)[index].get();
    if (robot == nullptr) {
        return;
    }
    id_[index] = robot->id;
    radius_[index] = robot->radius;
    x_[index] = robot->x;
    y_[index] = robot->y;
    link(index);
}

void RobotGrid::link(size_t index) {
    const int cell = cellOf(x_[index], y_[index], radius_[index]);
    cell_[index] = cell;
    if (cell < 0) {
        outliers_.push_back(static_cast<int>(index));
        return;
    }
    next_[index] = head_[cell];
    head_[cell] = static_cast<int>(index);
}

void RobotGrid::unlink(size_t index) {
    if (cell_[index] < 0) {
        for (size_t k = 0; k < outliers_.size(); ++k) {
            if (outliers_[k] == static_cast<int>(index)) {
                outliers_.erase(outliers_.begin() + static_cast<long>(k));
                break;
            }
        }
        return;
    }
    int* link = &head_[cell_[index]];
    while (*link != -1) {
        if (*link == static_cast<int>(index)) {
            *link = next_[index];
            break;
        }
        link = &next_[*link];
    }
    cell_[index] = -1;
}

void RobotGrid::moved(size_t index) {
    const Robot* robot = (*robots_)[index].get();
    if (robot == nullptr) {
        return;
    }
    if (cell_[index] >= 0 && cellOf(robot->x, robot->y, robot->radius) == cell_[index]) {
        x_[index] = robot->x;
        y_[index] = robot->y;
        return;  // still in its cell
    }
    unlink(index);
    insert(index);
}

void RobotGrid::movedInStep(size_t index, float oldX, float oldY) {
    const Robot* robot = (*robots_)[index].get();
    if (robot == nullptr) {
        return;
    }
    if (cell_[index] >= 0 && cellOf(robot->x, robot->y, robot->radius) == cell_[index]) {
        // Still in its cell: the entry keeps both positions.
        movedFrom_[index] = static_cast<int>(index);
        oldX_[index] = oldX;
        oldY_[index] = oldY;
        x_[index] = robot->x;
        y_[index] = robot->y;
        return;
    }
    // The old position becomes an entry of its own, seen from the places before the robot's.
    const size_t ghost = next_.size();
    next_.push_back(-1);
    cell_.push_back(-1);
    x_.push_back(oldX);
    y_.push_back(oldY);
    radius_.push_back(radius_[index]);
    id_.push_back(id_[index]);
    from_.push_back(INT_MIN);
    until_.push_back(static_cast<int>(index));
    movedFrom_.push_back(INT_MIN);
    oldX_.push_back(oldX);
    oldY_.push_back(oldY);
    link(ghost);
    from_[index] = static_cast<int>(index);
    moved(index);
}

void RobotGrid::endStep() {
    for (size_t ghost = listed_; ghost < next_.size(); ++ghost) {
        unlink(ghost);
        from_[static_cast<size_t>(until_[ghost])] = INT_MIN;
    }
    for (std::vector<int>* v : {&next_, &cell_, &id_, &from_, &until_, &movedFrom_}) {
        v->resize(listed_);
    }
    for (std::vector<float>* v : {&x_, &y_, &radius_, &oldX_, &oldY_}) {
        v->resize(listed_);
    }
    std::fill(movedFrom_.begin(), movedFrom_.end(), INT_MIN);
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
                      double bx, double by, double spread, float radius, int ownId, RobotDisc* out,
                      int capacity, int order) {
    int count = 0;
    // The test of one robot, from its centre and radius; false when `out` is full.
    auto consider = [&](float x, float y, float robotRadius) {
        // A robot whose centre is not finite never touches; one that is may be far out.
        const double reach = (static_cast<double>(robotRadius) + radius) * (1 + kRelativeWidening) +
                             kAbsoluteWidening + spread;
        if (std::isfinite(x) && std::isfinite(y) && std::isfinite(reach) &&
            !nearSegment(x, y, ax, ay, bx, by, reach)) {
            return true;
        }
        if (count == capacity) {
            return false;
        }
        out[count++] = {x, y, robotRadius};
        return true;
    };
    const double widest =
        grid ? (grid->maxRadius_ + radius) * (1 + kRelativeWidening) + kAbsoluteWidening + spread
             : 0;
    const bool local = grid && grid->active() && widest >= 0 && widest <= kCoordinateLimit &&
                       std::fabs(ax) <= kCoordinateLimit && std::fabs(ay) <= kCoordinateLimit &&
                       std::fabs(bx) <= kCoordinateLimit && std::fabs(by) <= kCoordinateLimit;
    // Rays are short: a long one (or a wide probe) is cheaper walked when it would visit
    // more cells than the list has robots to test.
    const double cellsAcross =
        local ? (std::fabs(bx - ax) + std::fabs(by - ay) + 2 * widest) / grid->cellSize_ : 0;
    if (!local || (cellsAcross + 1) * (2 * widest / grid->cellSize_ + 2) >
                      static_cast<double>(grid->cellBudget())) {
        if (order != kAfterStep) {
            // Mid-step places see some robots where they were: only the copies know that.
            bool full = false;
            grid->visitAllEntries(ownId, order, [&](int j) {
                full = !consider(grid->xSeen(j, order), grid->ySeen(j, order), grid->radius_[j]);
                return !full;
            });
            return full ? -1 : count;
        }
        for (const auto& robot : robots) {
            if (candidate(robot.get(), ownId) && !consider(robot->x, robot->y, robot->radius)) {
                return -1;
            }
        }
        return count;
    }
    bool full = false;
    visitCellsNearSegment(
        ax, ay, bx, by, widest, grid->originX_, grid->originY_, grid->cellSize_, 0,
        grid->columns_ - 1, 0, grid->rows_ - 1, [&](long long column, long long row) {
            for (int j = grid->head_[static_cast<size_t>(row * grid->columns_ + column)]; j != -1;
                 j = grid->next_[j]) {
                if (grid->id_[j] != ownId && grid->seen(j, order) &&
                    !consider(grid->xSeen(j, order), grid->ySeen(j, order), grid->radius_[j])) {
                    full = true;
                    return false;
                }
            }
            return true;
        });
    if (full) {
        return -1;
    }
    for (int j : grid->outliers_) {
        if (grid->id_[j] != ownId && grid->seen(j, order) &&
            !consider(grid->xSeen(j, order), grid->ySeen(j, order), grid->radius_[j])) {
            return -1;
        }
    }
    return count;
}

bool RobotGrid::touchesAnyCopy(const engine::Disc& disc, int ownId, int order) const {
    bool touched = false;
    visitAllEntries(ownId, order, [&](int j) {
        touched = discTouchesDisc(disc, {xSeen(j, order), ySeen(j, order), radius_[j]});
        return !touched;
    });
    return touched;
}

bool RobotGrid::touches(const engine::Disc& disc, int ownId, int order) const {
    const double reach = (maxRadius_ + disc.radius) * (1 + kRelativeWidening) + kAbsoluteWidening;
    const bool local = std::fabs(disc.x) <= kCoordinateLimit &&
                       std::fabs(disc.y) <= kCoordinateLimit && reach >= 0 &&
                       reach <= kCoordinateLimit;
    long long c0 = 0, c1 = -1, r0 = 0, r1 = -1;
    if (local) {
        c0 = std::max(columnOf(disc.x - reach), 0LL);
        c1 = std::min(columnOf(disc.x + reach), columns_ - 1);
        r0 = std::max(rowOf(disc.y - reach), 0LL);
        r1 = std::min(rowOf(disc.y + reach), rows_ - 1);
    }
    // The copies are the robots' own values (outliers' too).
    if (!local || std::max(0LL, c1 - c0 + 1) * std::max(0LL, r1 - r0 + 1) > cellBudget()) {
        return touchesAnyCopy(disc, ownId, order);
    }
    bool touched = false;
    visitBox(c0, c1, r0, r1, [&](int j) {
        if (id_[j] == ownId || !seen(j, order)) {
            return true;
        }
        const bool touching = discTouchesDisc(disc, {xSeen(j, order), ySeen(j, order), radius_[j]});
        touched = touching;
        return !touching;
    });
    return touched;
}

}  // namespace ORVEX::engine
