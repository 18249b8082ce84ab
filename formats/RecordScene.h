#pragma once

#include <string>

#include "engine/World.h"
#include "formats/RunRecord.h"
#include "util/Clock.h"
#include "util/Random.h"

namespace ORVEX::formats {

// A world rebuilt from a run record, for drawing what the run did: the track and the robot
// outlines from the texts the record carries, the recorded entities, and, frame by frame, the
// robots' poses, which entities are alive and the pulses of the signals sent. Nothing in it
// is simulated. The record must outlive the scene.
class RecordScene {
  public:
    explicit RecordScene(const RunRecord& record);
    RecordScene(const RecordScene&) = delete;
    RecordScene& operator=(const RecordScene&) = delete;

    // Reads the track and the robot outlines. False with one line in `error` when the
    // record's texts cannot be read back (no room for a temporary file).
    bool build(std::string& error);
    // Shows frame `index` of the record (clamped to the frames there are): robots where the
    // frame has them, entities alive as it has them, and the pulses of the signals of the
    // frames since the one shown before (none when going back).
    void showFrame(size_t index);
    // The frame shown, or 0 before the first showFrame.
    size_t shownFrame() const { return shown_; }

    engine::World& world() { return world_; }
    const RunRecord& record() const { return record_; }

  private:
    // Robot `id` of the scene, made with its type's outline when not there yet.
    engine::Robot& robot(int id);

    const RunRecord& record_;
    Random random_;
    ManualClock clock_;
    engine::World world_;
    size_t shown_ = 0;
    bool anyShown_ = false;
};

}  // namespace ORVEX::formats
