#pragma once

#include <memory>
#include <vector>

#include "engine/Entity.h"
#include "engine/contact/StepView.h"
#include "engine/shapes/Shape.h"

namespace ORVEX::engine {

class Robot;
class World;
struct Light;

// True when the disc touches `robot` (centre distance at most the sum of the radii).
bool discTouchesRobot(const engine::Disc& disc, const Robot& robot);

// True when the disc touches a robot whose id differs from `ownId` (centre distance at most
// the sum of the radii). An ownId no robot has, such as -1, excludes nobody.
bool touchesRobot(const engine::Disc& disc, const std::vector<std::unique_ptr<Robot>>& robots,
                  int ownId);

// True when (x, y) lies within the glow radius of a light (the rim counts).
bool inLight(float x, float y, const std::vector<Light>& lights);

// Collects the first alive entity whose corner lies within radius + 0.1 of (x, y): it stops
// being alive, its respawn timer starts anew, and a copy in that new state goes to `out`.
// Returns false, changing nothing, when no entity is in reach.
// The respawn timer of the collected entity starts on `clock`.
bool collectEntity(std::vector<Entity>& entities, float x, float y, float radius, Entity& out,
                   const Clock& clock);

// The tests below answer as walking world.shapes (and world.robots) in order would, through
// the world's contact indexes, which must be up to date (see ContactIndex).

// True when the disc touches a solid track shape: what stops a robot.
bool touchesWall(const World& world, const engine::Disc& disc);
// True when the disc touches a shape that is not solid: what a line sensor sees.
bool touchesFloorMarking(const World& world, const engine::Disc& disc,
                         const StepView& view = StepView());
// touchesRobot over world.robots, as `view` sees them.
bool touchesOtherRobot(const World& world, const engine::Disc& disc, int ownId,
                       const StepView& view = StepView());
// True when the probe touches a solid track shape of `world` or a robot other than `ownId`:
// what stops an infra-red ray.
bool blocksRay(const World& world, const engine::Disc& probe, int ownId,
               const StepView& view = StepView());
// True when collectWorldEntity(world, x, y, radius, ...) would collect an entity now; changes
// nothing, so robots may ask at once.
bool canCollectEntity(const World& world, float x, float y, float radius);
// inLight over world.lights.
bool isLit(const World& world, float x, float y);
// collectEntity over world.entities, on the world's clock; `index`, when given, is set to
// the collected entity's index in world.entities.
bool collectWorldEntity(World& world, float x, float y, float radius, Entity& out,
                        size_t* index = nullptr);

}  // namespace ORVEX::engine
