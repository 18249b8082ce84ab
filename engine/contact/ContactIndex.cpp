/*
 * Refreshes the four contact indexes from the world's lists, then marks them current for queries.
 */
#include "engine/contact/ContactIndex.h"

#include "engine/World.h"

namespace ORVEX::engine {

void ContactIndex::update(const World& world) {
    track.refresh(world.shapes);
    lights.refresh(world.lights);
    entities.refresh(world.entities);
    robots.refresh(world.robots);
    current_ = true;
}

}  // namespace ORVEX::engine
