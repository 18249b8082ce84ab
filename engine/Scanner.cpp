#include "engine/Scanner.h"

#include <cmath>

#include "engine/Robot.h"
#include "engine/Simulation.h"
#include "util/Angles.h"

namespace ORVEX::engine {

namespace {

constexpr float kSweepStart = -150.0f;
constexpr float kSweepEnd = 150.0f;
constexpr float kAimTolerance = 0.01f;  // degrees: the scan sensor has reached its target
constexpr float kPointDistance = 0.5f;  // of a map point from the robot

int cellCount(const Scanner& scanner) {
    return 2 * scanner.halfCount + 1;
}

// Degrees between two neighbouring directions of a sweep.
double spacing(const Scanner& scanner) {
    return 150.0 / scanner.halfCount;
}

// Appends a map point kPointDistance from (x, y) in direction `degrees`, coloured by `cell`.
// A cell holding none of the three values gives no point.
void addCellPoint(Robot& robot, float x, float y, float degrees, int cell) {
    ScanPoint point;
    switch (cell) {
        case kCellFree:
            point.green = 1;
            break;
        case kCellNearBlocked:
            point.red = 1;
            point.green = 1;
            break;
        case kCellBlocked:
            point.red = 1;
            break;
        default:
            return;
    }
    const float a = degrees * kDegToRad;
    point.x = x + kPointDistance * std::cos(a);
    point.y = y + kPointDistance * std::sin(a);
    robot.scanPoints.push_back(point);
}

// Cells next to a blocked one (within two directions) become "near blocked"; cells changed
// in this pass do not spread further, so the test looks only at blocked cells.
void widenBlockedCells(std::vector<int>& cells) {
    const int n = static_cast<int>(cells.size());
    for (int i = 0; i < n; ++i) {
        if (cells[i] == kCellBlocked) {
            continue;
        }
        for (int offset : {-1, 1, -2, 2}) {
            const int j = i + offset;
            if (j >= 0 && j < n && cells[j] == kCellBlocked) {
                cells[i] = kCellNearBlocked;
                break;
            }
        }
    }
}

void sweepStep(Robot& robot) {
    Scanner& k = robot.scanner;
    engine::IR360& sensor = robot.scanSensor;
    if (std::fabs(sensor.angle - sensor.targetAngle) >= kAimTolerance) {
        return;
    }
    if (sensor.value() == 1) {
        const float d = sensor.hitFraction * sensor.range;
        const float a = (robot.heading + sensor.angle) * kDegToRad;
        const float hx = robot.x + d * std::cos(a);
        const float hy = robot.y + d * std::sin(a);
        if (k.hasLastHit) {
            robot.scanLines.push_back({k.lastHitX, k.lastHitY, hx, hy});
        }
        k.hasLastHit = true;
        k.lastHitX = hx;
        k.lastHitY = hy;
        if (k.index >= 0 && k.index < static_cast<int>(k.cells.size())) {
            k.cells[k.index] = kCellBlocked;
        }
    } else if (k.hasLastHit) {
        robot.scanLines.push_back({k.lastHitX, k.lastHitY, k.lastHitX, k.lastHitY});
        k.hasLastHit = false;
    }
    ++k.index;

    if (std::fabs(sensor.angle - kSweepEnd) < kAimTolerance) {
        k.sweepAngle = 0;
        sensor.setTarget(0, 0);
        k.hasLastHit = false;
        k.state = Scanner::kIdle;
        widenBlockedCells(k.cells);
        float a = kSweepStart;
        const float step = static_cast<float>(spacing(k));
        for (int cell : k.cells) {
            addCellPoint(robot, robot.x, robot.y, robot.heading + a, cell);
            a += step;
        }
        return;
    }
    k.sweepAngle += spacing(k);
    sensor.setTarget(static_cast<float>(k.sweepAngle), 0);
}

// Heading of direction `index` of the latest scan.
float directionHeading(const Scanner& k, int index) {
    return k.baseHeading + kSweepStart + static_cast<float>(index * spacing(k));
}

void turnStep(Robot& robot) {
    Scanner& k = robot.scanner;
    const float target = directionHeading(k, k.chosenIndex);
    if (std::fabs(robot.heading - target) < 1) {
        robot.heading = target;
        setMoveCommand(robot, kMoveForward, 0);
        k.state = Scanner::kDriving;
    } else if (robot.heading <= target) {
        setMoveCommand(robot, kTurnLeft, 0);
    } else {
        setMoveCommand(robot, kTurnRight, 0);
    }
}

// A drive ends blocked at a wall, or at another robot in the way (robotCollision tells the
// latest step's contact): a robot that does not move away would otherwise hold the drive,
// and every later StartScan and ChooseDirection, for good.
void driveStep(Robot& robot) {
    Scanner& k = robot.scanner;
    if (robot.trackCollision || robot.robotCollision) {
        k.state = Scanner::kIdle;
        setMoveCommand(robot, kMoveStop, 0);
        k.blocked = true;
    }
    const float dx = k.startX - robot.x;
    const float dy = k.startY - robot.y;
    if (dx * dx + dy * dy > 0.25f) {
        k.state = Scanner::kIdle;
        setMoveCommand(robot, kMoveStop, 0);
    }
}

}  // namespace

// halfCount is declared after cells, so the cells are sized in the body.
Scanner::Scanner() {
    cells.assign(cellCount(*this), kCellBlocked);
}

void enableScanner(Robot& robot) {
    robot.scannerEnabled = true;
}

void startScan(Robot& robot) {
    Scanner& k = robot.scanner;
    if (k.state != Scanner::kIdle) {
        return;
    }
    k.state = Scanner::kStart;
    k.baseHeading = robot.heading;
    k.blocked = false;
}

const std::vector<int>* readyScanCells(const Robot& robot) {
    const Scanner& k = robot.scanner;
    if (k.state >= Scanner::kStart && k.state <= Scanner::kSweeping) {
        return nullptr;
    }
    return &k.cells;
}

bool scanCells(const Robot& robot, std::vector<int>& cells) {
    const std::vector<int>* ready = readyScanCells(robot);
    if (ready == nullptr) {
        return false;
    }
    cells = *ready;
    return true;
}

bool chooseDirection(Robot& robot, int k) {
    Scanner& scanner = robot.scanner;
    if (scanner.state != Scanner::kIdle || k < 0 || k > 2 * scanner.halfCount) {
        return false;
    }
    scanner.chosenIndex = k;
    scanner.state = Scanner::kTurningRobot;
    scanner.startX = robot.x;
    scanner.startY = robot.y;
    robot.scanPoints.clear();
    const int cell = k < static_cast<int>(scanner.cells.size()) ? scanner.cells[k] : -1;
    addCellPoint(robot, robot.x, robot.y, directionHeading(scanner, k), cell);
    return true;
}

ScanStatus scanStatus(const Robot& robot) {
    return {robot.scanner.blocked, robot.scanner.state < Scanner::kStart};
}

void scannerStep(Robot& robot) {
    Scanner& k = robot.scanner;
    switch (k.state) {
        case Scanner::kStart:
            k.cells.assign(cellCount(k), kCellFree);
            k.sweepAngle = kSweepStart;
            k.index = 0;
            robot.scanSensor.setTarget(kSweepStart, 0);
            k.hasLastHit = false;
            robot.scanPoints.clear();
            robot.scanLines.clear();
            k.state = Scanner::kTurningToFirst;
            break;
        case Scanner::kTurningToFirst:
            if (std::fabs(robot.scanSensor.angle - kSweepStart) < kAimTolerance) {
                k.state = Scanner::kReady;
            }
            break;
        case Scanner::kReady:
            k.state = Scanner::kSweeping;
            break;
        case Scanner::kSweeping:
            sweepStep(robot);
            break;
        case Scanner::kTurningRobot:
            turnStep(robot);
            break;
        case Scanner::kDriving:
            driveStep(robot);
            break;
        default:
            break;
    }
}

}  // namespace ORVEX::engine
