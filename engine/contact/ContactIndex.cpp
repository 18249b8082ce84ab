#include "engine/contact/ContactIndex.h"

#include "engine/World.h"

namespace ORVEX::engine {

ContactScope::ContactScope(const World& world, bool indexRobots) : index_(world.contactIndex()) {
    if (index_.depth++ == 0) {
        index_.track.refresh(world.shapes);
        index_.lights.refresh(world.lights);
        index_.entities.refresh(world.entities);
    }
    if (indexRobots && !index_.robots.active()) {
        index_.robots.build(world.robots);
        indexedRobots_ = true;
    }
}

ContactScope::~ContactScope() {
    if (indexedRobots_) {
        index_.robots.clear();
    }
    --index_.depth;
}

}  // namespace ORVEX::engine
