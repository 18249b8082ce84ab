#pragma once

#include <array>
#include <vector>

namespace ORVEX::world {

// One "shape" line of a data file, read but not yet built.
struct ShapeLine {
    enum class Kind { Line, BoldLine, Circle, Triangle };
    Kind kind = Kind::Line;
    std::array<float, 4> values{};  // fields 2 .. 5 in file order, 0 where missing
};

// One "entity = cluster" line of a data file: fields 2 .. 11 in file order.
struct ClusterLine {
    float x = 0;
    float y = 0;
    float halfSize = 0;
    int count = 0;
    int lifeMin = 0;
    int lifeMax = 0;
    int respawnMin = 0;
    int respawnMax = 0;
    int valueMin = 0;
    int valueMax = 0;
};

// What the second reading pass finds in a data file, kept so that a robot definition file is
// read once per type however many robots of that type are made.
struct ShapeFile {
    bool opened = false;      // false: the file could not be opened (a robot without outline)
    bool readError = false;   // the file opened but reading it failed; what was read is kept
    bool outlineCut = false;  // more than the limit of shape lines: the rest were left out
    std::vector<ShapeLine> shapes;
    std::vector<ClusterLine> clusters;
};

}  // namespace ORVEX::world
