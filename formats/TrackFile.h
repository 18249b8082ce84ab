#pragma once

#include <cstdint>
#include <string>

#include "engine/ShapeFile.h"
#include "engine/World.h"

namespace ORVEX::formats {

// Longest lines the two reading passes accept, in characters without the line end. A longer
// line lies outside the file format: it is skipped as a whole, like any unrecognised line.
constexpr size_t kFirstPassLineLimit = 999;
constexpr size_t kSecondPassLineLimit = 1023;

// The second pass over `fileName` without touching any world: never throws for a file that
// cannot be read (a folder, a FIFO, a device, a file over kTrackFileLimit, a read error),
// which shows in `readError`. At most `shapeLimit`
// shape lines are kept.
engine::ShapeFile readShapeLines(const std::string& fileName, size_t shapeLimit = SIZE_MAX);
// Lets `world` read the definition file of each robot type from disk (World::robotFiles).
void readRobotFiles(engine::World& world);

// Reads a track file into `world`: lights and start points in a first pass, then the
// track's shapes (replacing any there were) and entity clusters through readShapeFile; and
// lets the world read its robot files (readRobotFiles).
// Returns false, changing nothing, when the file cannot be opened or read (a folder, a FIFO, a
// device, a file over kTrackFileLimit, a read error): no exception leaves it. `why`, when
// given, then holds what is wrong with the file ("not a regular file", ...), or "" when it
// does not exist. A UTF-8 byte-order mark at the start of a file is skipped.
bool loadTrack(engine::World& world, const std::string& fileName, std::string* why = nullptr);

// Reads the "shape" and "entity" lines of a file (up to an "EOF" line): shapes are
// appended to `target`, entities always to world.entities, drawing from world.random.
// Returns false when the file cannot be opened or read (keeping what was read before a read
// error), true otherwise.
bool readShapeFile(engine::World& world, const std::string& fileName, engine::ShapeList& target);

}  // namespace ORVEX::formats
