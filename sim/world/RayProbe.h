#pragma once

#include "sim/graphics/Shape.h"

namespace ORVEX::world {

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

    graphics::Disc probe(int i) const {
        const float d = range / static_cast<float>(count) * static_cast<float>(i);
        return {x + d * c, y + d * s, radius};
    }
};

// The index of the first probe of the ray for which blocksRay(world, probe, ownId) is true,
// or ray.count when there is none. The walls and robots that can touch some probe of the
// ray are picked out once, so a ray through open space costs one look at the indexes.
int firstBlockedProbe(const World& world, const RayProbes& ray, int ownId);

}  // namespace ORVEX::world
