#include "engine/contact/RayProbe.h"

#include <algorithm>
#include <cmath>

#include "engine/World.h"
#include "engine/contact/Contacts.h"

namespace ORVEX::engine {

namespace {

constexpr double kUnitRoundoff = 5.9604644775390625e-08;  // 2^-24

// Probe by probe, as the plain test does.
int walkProbes(const World& world, const RayProbes& ray, int ownId, const StepView& view) {
    for (int i = 0; i < ray.count; ++i) {
        if (blocksRay(world, ray.probe(i), ownId, view)) {
            return i;
        }
    }
    return ray.count;
}

// The distance of two float points, in double (exact to a relative 1e-16: no float point is
// far enough out for the squares to overflow).
double distanceOf(float ax, float ay, float bx, float by) {
    const double dx = static_cast<double>(ax) - bx, dy = static_cast<double>(ay) - by;
    return std::sqrt(dx * dx + dy * dy);
}

// How much farther than its own probes reach a ray sensor gathers the walls it keeps, at the
// least, world units: a robot drives 0.003 units a frame at 50 frames per second.
constexpr double kMinRoomToSpare = 0.02;

// The solid walls that can touch a probe of radius `radius` within `spread` of the segment
// from `first` to `last`, into out.walls, as TrackIndex::gatherSolid collects them but from
// `cache` when it covers that segment, and kept in `cache` otherwise. Returns the count, or
// -1 as gatherSolid does.
int cachedWalls(const TrackIndex& track, const engine::Disc& first, const engine::Disc& last,
                double spread, float radius, double wallReach, RayObstacles& out,
                RayWallCache& cache, TrackIndex::Scratch* scratch) {
    // Every point of the segment now lies within `drift` of the corresponding point of the
    // cached one, so a probe within `spread` of it lies within spread + drift of that one.
    const double drift = std::max(distanceOf(first.x, first.y, cache.ax, cache.ay),
                                  distanceOf(last.x, last.y, cache.bx, cache.by));
    const double magnitude =
        std::fabs(first.x) + std::fabs(first.y) + std::fabs(last.x) + std::fabs(last.y);
    if (cache.build == track.buildNumber() && cache.radius == radius &&
        spread + drift + 1e-9 * (1 + magnitude) <= cache.covers) {
        for (int k = 0; k < cache.count; ++k) {
            out.walls[k] = &track.solidSegment(cache.walls[k]);
        }
        return cache.count;
    }
    cache.build = 0;
    // As much room as the track index's narrow cell lists leave, which answer cheaply.
    const double covers =
        spread + std::max(kMinRoomToSpare, TrackIndex::kNarrowReach - wallReach - spread - 1e-6);
    const int count = track.gatherSolid(first.x, first.y, last.x, last.y, covers, radius, out.walls,
                                        RayObstacles::kCapacity, scratch);
    if (count < 0) {
        return track.gatherSolid(first.x, first.y, last.x, last.y, spread, radius, out.walls,
                                 RayObstacles::kCapacity, scratch);
    }
    if (count <= RayWallCache::kCapacity && std::isfinite(drift + covers + magnitude)) {
        cache.build = track.buildNumber();
        cache.radius = radius;
        cache.ax = first.x;
        cache.ay = first.y;
        cache.bx = last.x;
        cache.by = last.y;
        cache.covers = covers;
        cache.count = count;
        for (int k = 0; k < count; ++k) {
            cache.walls[k] = track.solidIndexOf(out.walls[k]);
        }
    }
    return count;
}

}  // namespace

void gatherRayObstacles(const World& world, const RayProbes& ray, int ownId, RayObstacles& out,
                        const StepView& view, RayWallCache* cache) {
    out.complete = false;
    out.wallCount = out.robotCount = 0;
    if (ray.count <= 0) {
        return;
    }
    const ContactIndex& index = world.contacts();
    const engine::Disc first = ray.probe(0);
    const engine::Disc last = ray.probe(ray.count - 1);
    // Probe i lies within u (|x| + 2.01 |d_i|) per axis of the exact point (x, y) + d_i (c, s),
    // and d_i grows with i, so every probe lies within twice that bound (the ends are off by
    // as much) of the segment from the first probe to the last; so does every probe of a
    // shorter ray with the same start and direction.
    const double reachOut = std::fabs(static_cast<double>(ray.range));
    const double spread =
        4.1 * kUnitRoundoff * (std::fabs(ray.x) + std::fabs(ray.y) + 4.02 * reachOut) + 1e-30;
    if (!std::isfinite(spread) || !std::isfinite(first.x) || !std::isfinite(first.y) ||
        !std::isfinite(last.x) || !std::isfinite(last.y)) {
        return;
    }
    out.spread = spread;
    out.wallReach = index.track.solidFindingReach(ray.radius, view.trackScratch);
    out.wallCount = cache != nullptr ? cachedWalls(index.track, first, last, spread, ray.radius,
                                                   out.wallReach, out, *cache, view.trackScratch)
                                     : index.track.gatherSolid(
                                           first.x, first.y, last.x, last.y, spread, ray.radius,
                                           out.walls, RayObstacles::kCapacity, view.trackScratch);
    if (out.wallCount < 0) {
        return;
    }
    out.robotCount =
        RobotGrid::gather(&index.robots, world.robots, first.x, first.y, last.x, last.y, spread,
                          ray.radius, ownId, out.robots, RayObstacles::kCapacity, view.order);
    out.complete = out.robotCount >= 0;
}

int firstBlockedProbe(const World& world, const RayProbes& ray, int ownId, const StepView& view) {
    RayObstacles obstacles;
    gatherRayObstacles(world, ray, ownId, obstacles, view);
    return firstBlockedProbe(world, ray, ownId, obstacles, view);
}

int firstBlockedProbe(const World& world, const RayProbes& ray, int ownId,
                      const RayObstacles& obstacles, const StepView& view) {
    if (ray.count <= 0) {
        return ray.count;
    }
    if (!obstacles.complete) {
        return walkProbes(world, ray, ownId, view);
    }
    if (obstacles.wallCount == 0 && obstacles.robotCount == 0) {
        return ray.count;
    }
    // The first blocked probe is the least, over the obstacles, of the first probe each one
    // blocks. A probe can only touch an obstacle whose reach along the ray's direction covers
    // the probe's position along it (a projection shortens distances). Probe i lies at about
    // i steps along the ray, off by at most the obstacles' spread, so one probe more on either
    // side of the window covers the rounding as long as a step is longer than that.
    const engine::Disc first = ray.probe(0);
    const engine::Disc last = ray.probe(ray.count - 1);
    double ux = static_cast<double>(last.x) - first.x;
    double uy = static_cast<double>(last.y) - first.y;
    const double length = std::sqrt(ux * ux + uy * uy);
    const double step = ray.count > 1 ? length / (ray.count - 1) : 0;
    const bool windowed = step > 4 * obstacles.spread && std::isfinite(step);
    if (windowed) {
        ux /= length;
        uy /= length;
    }
    // Covers the double rounding of the projections, far below it for coordinates below 1e6.
    const double slack =
        obstacles.spread + 1e-9 * (1 + std::fabs(first.x) + std::fabs(first.y) + length);
    // The probes from `low` up to (not including) `high` that can meet an obstacle whose
    // projection lies within `reach` of [a, b].
    const auto window = [&](double a, double b, double reach, int limit, int& low, int& high) {
        low = 0;
        high = limit;
        if (!windowed) {
            return;
        }
        const double from = (std::min(a, b) - reach - slack) / step - 1;
        const double to = (std::max(a, b) + reach + slack) / step + 1;
        if (!(from <= to)) {
            return;  // not finite: every probe
        }
        low = static_cast<int>(std::ceil(std::clamp(from, 0.0, static_cast<double>(limit))));
        high =
            std::min(limit, static_cast<int>(std::floor(std::clamp(to, -1.0, double(limit)))) + 1);
    };
    const auto project = [&](double px, double py) {
        return (px - first.x) * ux + (py - first.y) * uy;
    };
    int best = ray.count;
    // The walls go nearest window first: the least is the same in any order, and once a wall
    // blocks a probe, the walls whose windows start at or past it need no test at all.
    struct WallWindow {
        int low, high, wall;
    };
    WallWindow windows[RayObstacles::kCapacity];
    // A probe can only touch a wall whose line passes within wallReach of the probe's centre.
    // Probe i lies within the spread of first + i (last - first) / (count - 1), so its distance
    // from a wall's line is that point's, which is linear in i, within the spread; the probes
    // it leaves are those whose linear distance is within wallReach plus twice the spread, one
    // more on either side covering the rounding.
    const double lineReach = obstacles.wallReach + 2 * obstacles.spread +
                             1e-9 * (1 + std::fabs(first.x) + std::fabs(first.y) +
                                     std::fabs(last.x) + std::fabs(last.y));
    const double perProbeX =
        ray.count > 1 ? (static_cast<double>(last.x) - first.x) / (ray.count - 1) : 0;
    const double perProbeY =
        ray.count > 1 ? (static_cast<double>(last.y) - first.y) / (ray.count - 1) : 0;
    const auto nearLine = [&](const TrackIndex::Segment& wall, int& low, int& high) {
        const double wx = static_cast<double>(wall.x2) - wall.x1;
        const double wy = static_cast<double>(wall.y2) - wall.y1;
        const double length = std::sqrt(wx * wx + wy * wy);
        if (!(length > 0) || !std::isfinite(length) || !(obstacles.wallReach >= 0)) {
            return;  // a point, or no bound: the projection's window alone
        }
        const double at0 = (wx * (static_cast<double>(first.y) - wall.y1) -
                            wy * (static_cast<double>(first.x) - wall.x1)) /
                           length;
        const double perProbe = (wx * perProbeY - wy * perProbeX) / length;
        if (!std::isfinite(at0) || !std::isfinite(perProbe)) {
            return;
        }
        if (std::fabs(perProbe) < 1e-12) {
            if (std::fabs(at0) - std::fabs(perProbe) * ray.count > lineReach) {
                high = low;  // parallel and out of reach all along
            }
            return;
        }
        double from = (-lineReach - at0) / perProbe;
        double to = (lineReach - at0) / perProbe;
        if (from > to) {
            std::swap(from, to);
        }
        from = std::ceil(std::clamp(from - 1, -1.0, static_cast<double>(ray.count)));
        to = std::floor(std::clamp(to + 1, -1.0, static_cast<double>(ray.count))) + 1;
        low = std::max(low, static_cast<int>(from));
        high = std::min(high, static_cast<int>(to));
        if (high < low) {
            high = low;
        }
    };
    for (int k = 0; k < obstacles.wallCount; ++k) {
        const TrackIndex::Segment& wall = *obstacles.walls[k];
        WallWindow& w = windows[k];
        w.wall = k;
        window(project(wall.x1, wall.y1), project(wall.x2, wall.y2), obstacles.wallReach, ray.count,
               w.low, w.high);
        nearLine(wall, w.low, w.high);
    }
    std::sort(windows, windows + obstacles.wallCount,
              [](const WallWindow& a, const WallWindow& b) { return a.low < b.low; });
    for (int k = 0; k < obstacles.wallCount && windows[k].low < best; ++k) {
        const TrackIndex::Segment& wall = *obstacles.walls[windows[k].wall];
        const int high = std::min(windows[k].high, best);
        for (int i = windows[k].low; i < high; ++i) {
            if (wall.touches(ray.probe(i))) {
                best = i;
                break;
            }
        }
    }
    for (int k = 0; k < obstacles.robotCount && best > 0; ++k) {
        const RobotDisc& robot = obstacles.robots[k];
        const double centre = project(robot.x, robot.y);
        const double reach = (static_cast<double>(robot.radius) + ray.radius) * (1 + 1e-6) + 1e-9;
        int low, high;
        window(centre, centre, reach, best, low, high);
        for (int i = low; i < high; ++i) {
            if (discTouchesDisc(ray.probe(i), robot)) {
                best = i;
                break;
            }
        }
    }
    return best;
}

}  // namespace ORVEX::engine
