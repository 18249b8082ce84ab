#include "sim/world/sensors/ProximitySensor.h"

#include <cmath>

#include "sim/world/Bearing.h"
#include "sim/world/ContactIndex.h"
#include "sim/world/World.h"

namespace ORVEX::robot {

namespace {

// Relative-angle intervals of one sector, inclusive at both ends. An interval that wraps
// past 359 is given as two pieces; an unused piece is empty (low > high).
struct SectorIntervals {
    int entityLow1, entityHigh1, entityLow2, entityHigh2;
    int robotLow1, robotHigh1, robotLow2, robotHigh2;
};

constexpr SectorIntervals kSectors[8] = {
    {270, 359, 1, 0, 270, 359, 1, 0},    // 0 front right quadrant
    {0, 90, 1, 0, 0, 90, 1, 0},          // 1 front left quadrant
    {90, 180, 1, 0, 90, 180, 1, 0},      // 2 rear left quadrant
    {180, 270, 1, 0, 180, 270, 1, 0},    // 3 rear right quadrant
    {315, 359, 0, 45, 330, 359, 0, 30},  // 4 ahead
    {45, 135, 1, 0, 30, 135, 1, 0},      // 5 left
    {135, 225, 1, 0, 135, 225, 1, 0},    // 6 behind
    {225, 315, 1, 0, 225, 330, 1, 0},    // 7 right
};

bool within(int n, int low1, int high1, int low2, int high2) {
    return (n >= low1 && n <= high1) || (n >= low2 && n <= high2);
}

}  // namespace

ProximitySensor::ProximitySensor(float sensorRange, int sensorSector)
    : Sensor(0, 0), range(sensorRange), sector(sensorSector) {}

int ProximitySensor::update(const world::World& world, float x, float y, float heading, int ownId) {
    if (sector < 0 || sector > 7) {
        reading = 0;
        return reading;
    }
    const SectorIntervals& s = kSectors[sector];
    const float rangeSquared = range * range;
    const world::ContactIndex& index = world.contactIndex();
    // Both tests of a target are pure and any target in the sector gives the same bit, so the
    // cheap distance goes first, the first target found ends the search, and the indexes may
    // hand the targets over in any order.
    const auto entityInSector = [&](const world::Entity& entity) {
        const float dx = x - entity.x;
        const float dy = y - entity.y;
        return entity.alive && dx * dx + dy * dy <= rangeSquared &&
               within(world::relativeAngle(x, y, heading, entity.x, entity.y), s.entityLow1,
                      s.entityHigh1, s.entityLow2, s.entityHigh2);
    };
    const auto robotInSector = [&](const world::Robot& robot) {
        const float dx = x - robot.x;
        const float dy = y - robot.y;
        return dx * dx + dy * dy < rangeSquared &&
               within(world::relativeAngle(x, y, heading, robot.x, robot.y), s.robotLow1,
                      s.robotHigh1, s.robotLow2, s.robotHigh2);
    };
    // The float square of the range is at least the exact one less its rounding; the indexes
    // widen `reach` for the float distance.
    const double reach = std::fabs(static_cast<double>(range)) * (1 + 1e-6);
    bool entitySeen = false;
    const bool entitiesIndexed = index.depth > 0 && std::isfinite(rangeSquared) &&
                                 index.entities.visitNear(x, y, reach, [&](uint32_t i) {
                                     entitySeen = entityInSector(world.entities[i]);
                                     return !entitySeen;
                                 });
    if (!entitiesIndexed) {
        for (const world::Entity& entity : world.entities) {
            if (entityInSector(entity)) {
                entitySeen = true;
                break;
            }
        }
    }
    bool robotSeen = false;
    const bool robotsIndexed =
        std::isfinite(rangeSquared) &&
        index.robots.visitNear(x, y, reach, ownId, [&](const world::Robot& robot) {
            robotSeen = robotInSector(robot);
            return !robotSeen;
        });
    if (!robotsIndexed) {
        for (const auto& robot : world.robots) {
            if (robot && robot->id != ownId && robotInSector(*robot)) {
                robotSeen = true;
                break;
            }
        }
    }
    reading = (entitySeen ? 4 : 0) | (robotSeen ? 1 : 0);
    return reading;
}

void ProximitySensor::draw(graphics::Canvas&, float, float, float) const {}

}  // namespace ORVEX::robot
