#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "sim/graphics/Shape.h"

namespace ORVEX::world {

class Robot;

// A hashed grid over the robots' centres for the duration of one simulation step, answering
// touchesRobot (Contacts.h) with the same result while looking only at the robots in the
// cells near the probe. The robots keep their places in the vector they were indexed from;
// a robot that moves must be reported with moved() before the next query.
class RobotGrid {
  public:
    using RobotList = std::vector<std::unique_ptr<Robot>>;

    // Indexes the robots of `robots` at their current positions. The list itself must not
    // change (no robot added, removed or replaced) until clear(). Allocates only when the
    // list is longer than at any earlier build.
    void build(const RobotList& robots);
    // Forgets the robots; queries are no longer allowed.
    void clear();
    bool active() const { return robots_ != nullptr; }

    // The robot at `index` of the list has a new position.
    void moved(size_t index);
    // The index of `robot` in the list, or -1.
    int indexOf(const Robot* robot) const;

    // Same answer as touchesRobot(disc, robots, ownId) over the indexed list.
    bool touches(const graphics::Disc& disc, int ownId) const;

    // Collects into `out` (at most `capacity`) every robot but `ownId` that can touch a disc
    // of `radius` whose centre lies within `spread` of the segment (ax, ay)-(bx, by).
    // Returns how many, or -1 when there are more than `capacity`. Without an active grid
    // (outside a step) it walks `robots` itself.
    static int gather(const RobotGrid* grid, const RobotList& robots, double ax, double ay,
                      double bx, double by, double spread, float radius, int ownId,
                      const Robot** out, int capacity);

    static constexpr double kCellSize = 0.5;

  private:
    static constexpr int kBuckets = 1024;  // a power of two
    static constexpr int kMaxCellsPerQuery = 64;

    // The cell of a robot centre, or false when the robot goes to the always-checked list
    // (coordinates that are not finite or too large to place, radius not finite).
    static bool cellOf(const Robot& robot, long long& column, long long& row);
    static size_t bucketOf(long long column, long long row);
    void insert(size_t index);
    void unlink(size_t index);

    const RobotList* robots_ = nullptr;
    std::vector<int> head_;  // per bucket: first robot index, or -1
    std::vector<int> next_;  // per robot: next robot index in its bucket, or -1
    std::vector<long long> column_;
    std::vector<long long> row_;
    std::vector<float> x_;  // per placed robot: its centre when placed or last moved
    std::vector<float> y_;
    std::vector<unsigned char> placed_;  // per robot: in a bucket (1) or in outliers_ (0)
    std::vector<int> outliers_;
    double maxRadius_ = 0;  // over the placed robots
};

}  // namespace ORVEX::world
