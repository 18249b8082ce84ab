#include "engine/sensors/ProximitySensor.h"

#include <array>
#include <cmath>

#include "engine/Bearing.h"
#include "engine/World.h"
#include "engine/contact/ContactIndex.h"
#include "engine/contact/StepView.h"
#include "util/Angles.h"

namespace ORVEX::engine {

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

// A conservative wedge around the directions, seen from the sensor, whose relativeAngle falls
// in a sector's robot intervals: a box it does not meet holds no target of the sector, so the
// grid skips the cells outside it. The argument, with f = kRadToDeg and h the heading:
// relativeAngle is n = trunc(b) brought into 0 .. 359 with b = atan2(dy, dx) * f - h, so n in
// [low, high] means b lies in [low - 1, high + 1] modulo 360 (truncation toward zero moves b
// by less than 1 either way). So atan2 * f lies in [P - W, P + W] + 360 k with P the middle of
// that interval plus h and W its half-width. atan2 is in [-pi, pi], so its value times f is
// within 181 of 0 and only k = -1, 0, 1 can occur; 360 / f is 2 pi less 0.0032, so modulo 2 pi
// the directions lie within W / f + 0.0032 radians of P / f. The wedge adds 2 degrees (0.035
// radians) for the rounding of b (below 0.001 for |h| <= 1e4), of atan2f, of the float
// differences dx, dy (a relative 2^-24, so a direction error near 1e-7 radians at any
// distance) and of the test below, and another 0.01 radians beyond the 0.0032. Its half-width
// stays below 90 degrees for every sector, so it lies inside the two half-planes of its
// edges, and a box wholly outside either half-plane holds none of it. Headings beyond 1e4 or
// not finite give no wedge (every box may meet), as does an interval list it does not model.
class Wedge {
  public:
    // The heading-free part of a sector's wedge: its middle (degrees past the heading) and
    // the cosine and sine of its half-width.
    struct Shape {
        bool modelled = false;
        double middle = 0, cosHalf = 1, sinHalf = 0;
    };

    static Shape shapeOf(int low1, int high1, int low2, int high2) {
        Shape shape;
        if (low1 > high1) {
            return shape;
        }
        double low = low1, high = high1;
        if (low2 <= high2) {
            if (low2 != 0 || high1 != 359) {
                return shape;  // only a piece that continues past 359 is modelled
            }
            high = 360.0 + high2;
        }
        low -= 1;
        high += 1;
        const double halfWidth =
            ((high - low) / 2 + 2) / static_cast<double>(kRadToDeg) + 0.0032 + 0.01;
        if (!(halfWidth < 1.5)) {
            return shape;
        }
        shape.modelled = true;
        shape.middle = (low + high) / 2;
        shape.cosHalf = std::cos(halfWidth);
        shape.sinHalf = std::sin(halfWidth);
        return shape;
    }

    Wedge(float heading, const Shape& shape) {
        if (!(std::fabs(heading) <= 1e4) || !shape.modelled) {
            return;
        }
        const double centre =
            (shape.middle + static_cast<double>(heading)) / static_cast<double>(kRadToDeg);
        const double c = std::cos(centre), s = std::sin(centre);
        // Edge directions, the centre's turned by the half-width either way (rounding near
        // 1e-16); inside means left of the first and right of the second.
        firstX_ = c * shape.cosHalf + s * shape.sinHalf;
        firstY_ = s * shape.cosHalf - c * shape.sinHalf;
        secondX_ = c * shape.cosHalf - s * shape.sinHalf;
        secondY_ = s * shape.cosHalf + c * shape.sinHalf;
        active_ = true;
    }

    // False only when the box [x0, x1] x [y0, y1], relative to the sensor, holds no direction
    // of the wedge. The 1e-9 covers the double rounding of the box and of the products.
    bool mayMeet(double x0, double y0, double x1, double y1) const {
        if (!active_) {
            return true;
        }
        // The largest of cross(first, p) and of -cross(second, p) over the box's corners.
        const double first = (firstX_ > 0 ? firstX_ * y1 : firstX_ * y0) -
                             (firstY_ > 0 ? firstY_ * x0 : firstY_ * x1);
        const double second = (secondY_ > 0 ? secondY_ * x1 : secondY_ * x0) -
                              (secondX_ > 0 ? secondX_ * y0 : secondX_ * y1);
        return first >= -1e-9 && second >= -1e-9;
    }

  private:
    bool active_ = false;
    double firstX_ = 0, firstY_ = 0, secondX_ = 0, secondY_ = 0;
};

}  // namespace

ProximitySensor::ProximitySensor(float sensorRange, int sensorSector)
    : Sensor(SensorKind::Proximity, 0, 0), range(sensorRange), sector(sensorSector) {}

int ProximitySensor::measure(const engine::World& world, const engine::StepView& view, float x,
                             float y, float heading, int ownId) {
    if (sector < 0 || sector > 7) {
        reading = 0;
        return reading;
    }
    const SectorIntervals& s = kSectors[sector];
    const float rangeSquared = range * range;
    const engine::ContactIndex& index = world.contacts();
    // Both tests of a target are pure and any target in the sector gives the same bit, so the
    // cheap distance goes first, the first target found ends the search, and the indexes may
    // hand the targets over in any order.
    const auto entityInSector = [&](const engine::Entity& entity, size_t i) {
        const float dx = x - entity.x;
        const float dy = y - entity.y;
        return view.alive(entity, i) && dx * dx + dy * dy <= rangeSquared &&
               within(engine::relativeAngle(x, y, heading, entity.x, entity.y), s.entityLow1,
                      s.entityHigh1, s.entityLow2, s.entityHigh2);
    };
    const auto robotInSector = [&](float rx, float ry) {
        const float dx = x - rx;
        const float dy = y - ry;
        return dx * dx + dy * dy < rangeSquared &&
               within(engine::relativeAngle(x, y, heading, rx, ry), s.robotLow1, s.robotHigh1,
                      s.robotLow2, s.robotHigh2);
    };
    // The float square of the range is at least the exact one less its rounding; the indexes
    // widen `reach` for the float distance.
    const double reach = std::fabs(static_cast<double>(range)) * (1 + 1e-6);
    bool entitySeen = false;
    // The indexes decline reaches and points they do not cover; the walks answer those.
    const bool entitiesIndexed =
        std::isfinite(rangeSquared) && index.entities.visitNear(x, y, reach, [&](uint32_t i) {
            entitySeen = entityInSector(world.entities[i], i);
            return !entitySeen;
        });
    if (!entitiesIndexed) {
        for (size_t i = 0; i < world.entities.size(); ++i) {
            if (entityInSector(world.entities[i], i)) {
                entitySeen = true;
                break;
            }
        }
    }
    bool robotSeen = false;
    static const std::array<Wedge::Shape, 8> kRobotWedges = [] {
        std::array<Wedge::Shape, 8> shapes;
        for (int k = 0; k < 8; ++k) {
            const SectorIntervals& t = kSectors[k];
            shapes[k] = Wedge::shapeOf(t.robotLow1, t.robotHigh1, t.robotLow2, t.robotHigh2);
        }
        return shapes;
    }();
    const Wedge wedge(heading, kRobotWedges[sector]);
    const bool robotsIndexed =
        std::isfinite(rangeSquared) && index.robots.visitCentresNear(
                                           x, y, reach, ownId,
                                           [&](double x0, double y0, double x1, double y1) {
                                               return wedge.mayMeet(x0 - x, y0 - y, x1 - x, y1 - y);
                                           },
                                           [&](float rx, float ry) {
                                               robotSeen = robotInSector(rx, ry);
                                               return !robotSeen;
                                           },
                                           view.order);
    if (!robotsIndexed && view.order != RobotGrid::kAfterStep) {
        // Mid-step views see some robots where they were: only the grid's copies know that.
        index.robots.visitAllCentres(ownId, view.order, [&](float rx, float ry) {
            robotSeen = robotInSector(rx, ry);
            return !robotSeen;
        });
    } else if (!robotsIndexed) {
        for (const auto& robot : world.robots) {
            if (robot && robot->id != ownId && robotInSector(robot->x, robot->y)) {
                robotSeen = true;
                break;
            }
        }
    }
    reading = (entitySeen ? 4 : 0) | (robotSeen ? 1 : 0);
    return reading;
}

}  // namespace ORVEX::engine
