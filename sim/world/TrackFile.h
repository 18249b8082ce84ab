#pragma once

#include <string>

#include "sim/world/World.h"

namespace ORVEX::world {

// Longest lines the two reading passes accept, in characters without the line end. A longer
// line lies outside the file format: it is skipped as a whole, like any unrecognised line.
constexpr size_t kFirstPassLineLimit = 999;
constexpr size_t kSecondPassLineLimit = 1023;

// Reads a track file into `world`: lights and start points in a first pass, then the
// track's shapes (replacing any there were) and entity clusters through readShapeFile.
// Returns false, changing nothing, when the file cannot be opened.
bool loadTrack(World& world, const std::string& fileName);

// Reads the "shape" and "entity" lines of a file (up to an "EOF" line): shapes are
// appended to `target`, entities always to world.entities, drawing from world.random.
// Returns false when the file cannot be opened, true otherwise.
bool readShapeFile(World& world, const std::string& fileName, ShapeList& target);

}  // namespace ORVEX::world
