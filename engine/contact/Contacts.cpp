/*
 * Answers what a disc or point meets: robots, walls, floor markings, lights or entities. Some
 * functions walk a list the caller passes in; the others take a World and ask the indexes behind
 * world.contacts(). For lights and entities the index only proposes candidates, each of which gets
 * the same exact test as in the plain walk, and the whole list is walked when the index declines.
 * Only the two collecting functions change anything.
 */
#include "engine/contact/Contacts.h"

#include "engine/Robot.h"
#include "engine/World.h"
#include "engine/shapes/SegmentTest.h"

namespace ORVEX::engine {

using engine::floatDistance;

bool discTouchesRobot(const engine::Disc& disc, const Robot& robot) {
    const float d = floatDistance(robot.x, robot.y, disc.x, disc.y);
    // The sum of the radii is not rounded to float before the comparison.
    return static_cast<double>(d) <=
           static_cast<double>(robot.radius) + static_cast<double>(disc.radius);
}

bool touchesRobot(const engine::Disc& disc, const std::vector<std::unique_ptr<Robot>>& robots,
                  int ownId) {
    for (const auto& robot : robots) {
        // Empty slots are skipped. Without the id check a robot would touch itself, its own centre
        // being at distance 0.
        if (robot && robot->id != ownId && discTouchesRobot(disc, *robot)) {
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

namespace {

float collectingReach(float radius) {
    // Added in double and rounded to float once, so a radius of 0.25 reaches 0.35; every
    // collecting test shares this value and so agrees at the rim.
    return static_cast<float>(static_cast<double>(radius) + 0.1);
}

bool collects(const Entity& entity, float x, float y, float reach) {
    return entity.alive && floatDistance(x, y, entity.x, entity.y) <= reach;
}

void collect(Entity& entity, Entity& out, const Clock& clock) {
    entity.alive = false;
    entity.respawnTimer.start(clock);
    // Copied last: an earlier copy would still be alive, with its timer not restarted.
    out = entity;
}

}  // namespace

bool collectEntity(std::vector<Entity>& entities, float x, float y, float radius, Entity& out,
                   const Clock& clock) {
    const float reach = collectingReach(radius);
    for (Entity& entity : entities) {
        if (collects(entity, x, y, reach)) {
            collect(entity, out, clock);
            return true;
        }
    }
    return false;
}

bool touchesWall(const World& world, const engine::Disc& disc) {
    return world.contacts().track.touches(disc, true);
}

bool touchesFloorMarking(const World& world, const engine::Disc& disc, const StepView& view) {
    return world.contacts().track.touches(disc, false, view.trackScratch);
}

bool touchesOtherRobot(const World& world, const engine::Disc& disc, int ownId,
                       const StepView& view) {
    // During a step, view.order decides whether a robot that has already moved is seen at its old
    // or its new position.
    return world.contacts().robots.touches(disc, ownId, view.order);
}

bool blocksRay(const World& world, const engine::Disc& probe, int ownId, const StepView& view) {
    return world.contacts().track.touches(probe, true, view.trackScratch) ||
           touchesOtherRobot(world, probe, ownId, view);
}

bool isLit(const World& world, float x, float y) {
    const ContactIndex& index = world.contacts();
    bool lit = false;
    // The index declines points and reaches it does not cover; the walk answers those.
    if (index.lights.visitNear(x, y, 0, [&](uint32_t i) {
            const Light& light = world.lights[i];
            lit = floatDistance(x, y, light.x, light.y) <= light.radius;
            return !lit;
        })) {
        return lit;
    }
    return inLight(x, y, world.lights);
}

bool canCollectEntity(const World& world, float x, float y, float radius) {
    const float reach = collectingReach(radius);
    bool found = false;
    if (world.contacts().entities.visitNear(x, y, reach, [&](uint32_t i) {
            // Any hit settles the answer, so the visit stops there. The index holds positions
            // only; whether an entity is alive is read from the world.
            found = collects(world.entities[i], x, y, reach);
            return !found;
        })) {
        return found;
    }
    for (const Entity& entity : world.entities) {
        if (collects(entity, x, y, reach)) {
            return true;
        }
    }
    return false;
}

bool collectWorldEntity(World& world, float x, float y, float radius, Entity& out, size_t* index) {
    const ContactIndex& contacts = world.contacts();
    const float reach = collectingReach(radius);
    // The first in array order of those in reach is the one collected.
    size_t first = world.entities.size();
    if (contacts.entities.visitNear(x, y, reach, [&](uint32_t i) {
            if (i < first && collects(world.entities[i], x, y, reach)) {
                first = i;
            }
            // Goes on after a hit because cells are not visited in array order: entity 7 may turn
            // up before entity 2, which must win.
            return true;
        })) {
        if (first == world.entities.size()) {
            return false;
        }
        collect(world.entities[first], out, world.clock());
        if (index) {
            *index = first;
        }
        return true;
    }
    // This walk is in array order, so its first hit is already the right one.
    for (size_t i = 0; i < world.entities.size(); ++i) {
        if (collects(world.entities[i], x, y, reach)) {
            collect(world.entities[i], out, world.clock());
            if (index) {
                *index = i;
            }
            return true;
        }
    }
    return false;
}

}  // namespace ORVEX::engine
