#pragma once

#include <cstdint>

#include "engine/contact/RobotGrid.h"
#include "engine/contact/StepView.h"
#include "engine/contact/TrackIndex.h"
#include "engine/shapes/Shape.h"

namespace ORVEX::engine {

class World;

// The probes of one infra-red ray: `count` discs of `radius`, probe i centred at
// (x + d * c, y + d * s) with d = range / count * i, all in float arithmetic in this order
// (c and s are the cosine and sine of the ray's direction).
struct RayProbes {
    float x = 0;
    float y = 0;
    float c = 1;
    float s = 0;
    float range = 0;
    int count = 0;
    float radius = 0;

    engine::Disc probe(int i) const {
        const float d = range / static_cast<float>(count) * static_cast<float>(i);
        return {x + d * c, y + d * s, radius};
    }
};

// The walls and robots that may block some probe of a ray, picked out of the indexes once so
// that several rays from the same start in the same direction with the same probe radius can
// share them: they hold for every such ray whose probes reach no farther than the ray they
// were gathered for (same sign of range, |range / count * (count - 1)| no larger).
struct RayObstacles {
    static constexpr int kCapacity = 32;

    bool complete = false;  // false: too many, or a ray the indexes do not cover
    int wallCount = 0;
    int robotCount = 0;
    double wallReach = 0;  // a wall farther than this from a probe's centre cannot touch it
    double spread = 0;     // how far a probe may lie from the segment of the first and last
    const TrackIndex::Segment* walls[kCapacity];
    RobotDisc robots[kCapacity];
};

// The walls a ray sensor gathered in an earlier frame with room to spare: while its ray stays
// close to where it was then, they still hold every wall the ray can meet, and the sensor
// need not ask the track index again. Robots move every frame and are gathered afresh. Kept
// by the sensor and written by gatherRayObstacles; a default one holds nothing.
struct RayWallCache {
    static constexpr int kCapacity = 12;

    uint64_t build = 0;                    // TrackIndex::buildNumber of the walls; 0: nothing kept
    float radius = 0;                      // of the probes they were gathered for
    float ax = 0, ay = 0, bx = 0, by = 0;  // the first and last probe centres then
    // Every wall that can touch a probe within this of the segment a-b is kept.
    double covers = 0;
    int count = 0;
    uint32_t walls[kCapacity];  // TrackIndex::solidIndexOf
};

// Fills `out` for `ray` seen by robot `ownId` from the world's contact indexes, as `view`
// sees the world; nothing may move until the obstacles are no longer used. With `cache`,
// the walls come from it when it still holds them, and it keeps the walls gathered
// otherwise (with room to spare, so some walls of `out` may lie farther off than the ray
// reaches; the first blocked probe is the same).
void gatherRayObstacles(const World& world, const RayProbes& ray, int ownId, RayObstacles& out,
                        const StepView& view = StepView(), RayWallCache* cache = nullptr);

// The index of the first probe of the ray for which blocksRay(world, probe, ownId, view) is
// true, or ray.count when there is none. The walls and robots that can touch some probe of
// the ray are picked out once, so a ray through open space costs one look at the indexes.
int firstBlockedProbe(const World& world, const RayProbes& ray, int ownId,
                      const StepView& view = StepView());

// The same with obstacles gathered beforehand for this ray or a longer one (see RayObstacles)
// in the same view.
int firstBlockedProbe(const World& world, const RayProbes& ray, int ownId,
                      const RayObstacles& obstacles, const StepView& view = StepView());

}  // namespace ORVEX::engine
