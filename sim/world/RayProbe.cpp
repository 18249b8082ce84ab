#include "sim/world/RayProbe.h"

#include <cmath>

#include "sim/world/ContactIndex.h"
#include "sim/world/Contacts.h"
#include "sim/world/World.h"

namespace ORVEX::world {

namespace {

constexpr int kCandidates = 16;
constexpr double kUnitRoundoff = 5.9604644775390625e-08;  // 2^-24

// Probe by probe, as the plain test does.
int walkProbes(const World& world, const RayProbes& ray, int ownId) {
    for (int i = 0; i < ray.count; ++i) {
        if (blocksRay(world, ray.probe(i), ownId)) {
            return i;
        }
    }
    return ray.count;
}

}  // namespace

int firstBlockedProbe(const World& world, const RayProbes& ray, int ownId) {
    if (ray.count <= 0) {
        return ray.count;
    }
    const ContactScope scope(world);
    const graphics::Disc first = ray.probe(0);
    const graphics::Disc last = ray.probe(ray.count - 1);
    // Probe i lies within u (|x| + 2.01 |d_i|) per axis of the exact point (x, y) + d_i (c, s),
    // and d_i grows with i, so every probe lies within twice that bound (the ends are off by
    // as much) of the segment from the first probe to the last.
    const double reachOut = std::fabs(static_cast<double>(ray.range));
    const double spread =
        4.1 * kUnitRoundoff * (std::fabs(ray.x) + std::fabs(ray.y) + 4.02 * reachOut) + 1e-30;
    if (!std::isfinite(spread) || !std::isfinite(first.x) || !std::isfinite(first.y) ||
        !std::isfinite(last.x) || !std::isfinite(last.y)) {
        return walkProbes(world, ray, ownId);
    }
    const ContactIndex& index = world.contactIndex();
    const TrackIndex::Segment* walls[kCandidates];
    const int wallCount = index.track.gatherSolid(first.x, first.y, last.x, last.y, spread,
                                                  ray.radius, walls, kCandidates);
    const Robot* robots[kCandidates];
    const int robotCount =
        wallCount < 0 ? -1
                      : RobotGrid::gather(&index.robots, world.robots, first.x, first.y, last.x,
                                          last.y, spread, ray.radius, ownId, robots, kCandidates);
    if (robotCount < 0) {
        return walkProbes(world, ray, ownId);
    }
    if (wallCount == 0 && robotCount == 0) {
        return ray.count;
    }
    for (int i = 0; i < ray.count; ++i) {
        const graphics::Disc probe = ray.probe(i);
        for (int k = 0; k < wallCount; ++k) {
            if (walls[k]->touches(probe)) {
                return i;
            }
        }
        for (int k = 0; k < robotCount; ++k) {
            if (discTouchesRobot(probe, *robots[k])) {
                return i;
            }
        }
    }
    return ray.count;
}

}  // namespace ORVEX::world
