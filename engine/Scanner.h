#pragma once

#include <vector>

namespace ORVEX::engine {

class Robot;
class World;

// A point of a robot's scan map: a 0.1 x 0.1 square with its lower-left corner at (x, y).
struct ScanPoint {
    float x = 0;
    float y = 0;
    float red = 0;
    float green = 0;
    float blue = 0;
};

// A segment of a robot's scan map, drawn blue and 4 wide.
struct ScanLine {
    float x1 = 0;
    float y1 = 0;
    float x2 = 0;
    float y2 = 0;
};

// The values of a scan cell.
constexpr int kCellBlocked = 0;
constexpr int kCellNearBlocked = 1;  // free, but within two directions of a blocked one
constexpr int kCellFree = 2;

// A robot's built-in exploration behaviour. A scan sweeps the robot's scanSensor across
// 2 * halfCount + 1 directions from 150 degrees right (cell 0) to 150 degrees left; choosing
// a direction afterwards turns the robot towards it and drives it about half a unit.
struct Scanner {
    enum State {
        kIdle = 0,
        kStart = 1,
        kTurningToFirst = 2,
        kReady = 3,
        kSweeping = 4,
        kTurningRobot = 5,
        kDriving = 6,
    };

    Scanner();

    // 2 * halfCount + 1 cells. Before the first sweep every cell is 0 (blocked): nothing is
    // known yet, so no direction is reported free.
    std::vector<int> cells;
    int state = kIdle;
    double sweepAngle = 0;  // sensor angle the sweep aims at next, degrees from the heading
    float lastHitX = 0;
    float lastHitY = 0;
    bool hasLastHit = false;
    int halfCount = 4;
    int index = 0;  // cell the sweep measures next
    int chosenIndex = -1;
    float startX = 0;  // where the robot stood when the direction was chosen
    float startY = 0;
    float baseHeading = 0;  // robot heading when the scan was started
    bool blocked = false;   // the last drive was ended by a wall
};

// What a status request reports.
struct ScanStatus {
    bool blocked = false;  // the last drive was ended by a wall
    bool idle = true;      // no sweep, turn or drive in progress
};

// Lets the scanner run in every simulation step; nothing turns it off again.
void enableScanner(Robot& robot);
// Starts a scan when the scanner is idle (remembering the heading); otherwise does nothing.
void startScan(Robot& robot);
// Copies the cells into `cells` and returns true; returns false (leaving `cells` alone)
// while a scan is busy (states 1 to 4).
bool scanCells(const Robot& robot, std::vector<int>& cells);
// The cells scanCells would copy, or nullptr while a scan is busy. The vector belongs to the
// robot's scanner and stays valid until the scanner next runs.
const std::vector<int>* readyScanCells(const Robot& robot);
// Chooses direction k (0 .. 2 * halfCount) when the scanner is idle: the robot will turn
// towards it and drive. Returns false, changing nothing, when busy or k is out of range.
bool chooseDirection(Robot& robot, int k);
ScanStatus scanStatus(const Robot& robot);
// One frame of the scanner's state machine; run by the simulation step before the scan
// sensor measures. It may replace the robot's move command.
void scannerStep(Robot& robot);

}  // namespace ORVEX::engine
