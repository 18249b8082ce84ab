#include "scene/RobotDrawing.h"

#include "scene/Canvas.h"
#include "scene/ScanMapDrawing.h"
#include "scene/SensorDrawing.h"
#include "scene/ShapeDrawing.h"

namespace ORVEX::scene {

void drawRobots(Canvas& canvas, const engine::World& world) {
    for (const auto& robot : world.robots) {
        if (robot) {
            drawRobot(canvas, *robot);
        }
    }
}

void drawRobot(Canvas& canvas, const engine::Robot& robot) {
    // Turned by the scanner after its sensors measured: shown as it was when they did. Turned
    // by anything else since (the mouse, a paused frame): shown as it is.
    const float heading =
        robot.heading == robot.advancedHeading ? robot.measuredHeading : robot.heading;
    canvas.setColor(1, 1, 1, 1);
    for (const auto& shape : robot.bodyShapes) {
        if (shape) {
            drawShape(canvas, *shape, robot.x, robot.y, heading);
        }
    }
    canvas.setColor(1, 1, 1, 1);
    for (const auto& sensor : robot.sensors) {
        if (sensor) {
            drawSensor(canvas, *sensor, robot.x, robot.y, heading);
        }
    }
    if (robot.scannerEnabled) {
        drawSensor(canvas, robot.scanSensor, robot.x, robot.y, robot.heading);
        drawScanMap(canvas, robot.scanPoints, robot.scanLines);
    }
}

}  // namespace ORVEX::scene
