#pragma once

#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/World.h"

namespace ORVEX::formats {

// Writes a run record (see RunRecord.h) while a simulator runs: an observer of the world that
// the host calls once per frame, after the controllers were served. Each frame is written and
// flushed as a whole into a temporary file beside the record's name, which takes that name
// when the record is finished or the recorder goes: a file the name held before stays whole
// until then, and a simulator that is killed leaves a temporary record that reads up to its
// last frame.
class RunRecorder {
  public:
    using InfoLines = std::vector<std::pair<std::string, std::string>>;

    RunRecorder() = default;
    ~RunRecorder();
    RunRecorder(const RunRecorder&) = delete;
    RunRecorder& operator=(const RunRecorder&) = delete;

    // Creates `fileName` and writes the header, the info lines and the text of `trackFile`.
    // From now on the world keeps its happenings for the recorder. False with one line in
    // `error` when the file cannot be written.
    bool open(const std::string& fileName, engine::World& world, const InfoLines& info,
              const std::string& trackFile, std::string& error);
    // Records the frame the world has just finished: first the robots that appeared since the
    // previous frame (with the definition file of a type not seen before) and the entities
    // added since, then every robot's pose and flags, which entities are alive and the
    // happenings, which it takes out of the world.
    void recordFrame(engine::World& world);
    // Writes the end chunk with `reason` and closes the file. Nothing is written after.
    void finish(const std::string& reason);

    bool isOpen() const { return file_ != nullptr; }

  private:
    // Closes the temporary file and renames it to the record's name.
    void close();
    void writeChunk(uint8_t kind, const std::string& payload);

    std::FILE* file_ = nullptr;
    std::string fileName_;   // the record's name
    std::string temporary_;  // the file written until the record is finished
    std::set<int> knownRobots_;
    std::set<int> knownTypes_;
    size_t knownEntities_ = 0;
    std::string buffer_;  // the chunks of one frame, written at once
};

}  // namespace ORVEX::formats
