/*
 * Answers contact questions by walking the lists from front to back and stopping at the first hit.
 * The blocking test tries the solid shapes before it falls through to the robots, and the entity
 * search is the one test that changes the world it looks at.
 */
#include "sim/world/Contacts.h"

#include "sim/graphics/SegmentTest.h"
#include "sim/world/Robot.h"
#include "sim/world/World.h"

namespace ORVEX::world {

using graphics::floatDistance;

bool touchesRobot(const graphics::Disc& disc, const std::vector<std::unique_ptr<Robot>>& robots,
                  int ownId) {
    for (const auto& robot : robots) {
        // Empty slots are passed over, and so is the asking robot, whose own disc would otherwise
        // count as a contact.
        if (!robot || robot->id == ownId) {
            continue;
        }
        const float d = floatDistance(robot->x, robot->y, disc.x, disc.y);
        // The sum of the radii is not rounded to float before the comparison.
        if (static_cast<double>(d) <=
            static_cast<double>(robot->radius) + static_cast<double>(disc.radius)) {
            return true;
        }
    }
    return false;
}

bool inLight(float x, float y, const std::vector<Light>& lights) {
    for (const Light& light : lights) {
        if (floatDistance(x, y, light.x, light.y) <= light.radius) {
            return true;
        }
    }
    return false;
}

bool collectEntity(std::vector<Entity>& entities, float x, float y, float radius, Entity& out) {
    const float reach = static_cast<float>(static_cast<double>(radius) + 0.1);
    for (Entity& entity : entities) {
        if (!entity.alive) {
            continue;
        }
        if (floatDistance(x, y, entity.x, entity.y) <= reach) {
            entity.alive = false;
            entity.respawnTimer.start();
            // The copy is taken after the entity is switched off, so `out.alive` is false. One
            // call collects one entity at most; when nothing is in reach, `out` keeps its old
            // content.
            out = entity;
            return true;
        }
    }
    return false;
}

bool blocksRay(const World& world, const graphics::Disc& probe, int ownId) {
    for (const auto& shape : world.shapes) {
        if (shape && shape->solid && shape->intersects(probe)) {
            return true;
        }
    }
    return touchesRobot(probe, world.robots, ownId);
}

}  // namespace ORVEX::world
