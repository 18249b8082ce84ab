#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

#include "engine/shapes/Shape.h"

namespace ORVEX::engine {

class World;

// A list of owned shapes, in file order.
using ShapeList = std::vector<std::unique_ptr<engine::Shape>>;

// Most entities a world holds. A cluster that would take the world past this is left out
// as a whole, with one line on the world's warning stream (the first time only).
constexpr size_t kMaxEntities = 100000;
// Most outline shapes a robot definition file gives; further shape lines are left out.
constexpr size_t kMaxOutlineShapes = 1000;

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

// What the second reading pass over a track or robot file finds (the formats layer reads it),
// kept so that a robot definition file is
// read once per type however many robots of that type are made.
struct ShapeFile {
    bool opened = false;      // false: the file could not be opened (a robot without outline)
    bool readError = false;   // the file opened but reading it failed; what was read is kept
    bool outlineCut = false;  // more than the limit of shape lines: the rest were left out
    std::vector<ShapeLine> shapes;
    std::vector<ClusterLine> clusters;
};

// Builds the shapes of `file` onto `target` and generates its clusters into world.entities,
// drawing from world.random as reading the file would.
void applyShapeFile(World& world, const ShapeFile& file, ShapeList& target);

}  // namespace ORVEX::engine
