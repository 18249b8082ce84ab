#pragma once

#include <memory>
#include <string>

#include "formats/RecordScene.h"
#include "formats/RunRecord.h"

namespace ORVEX::simulator {

// Plays a run record in the window (--replay): the record's frames shown at the pace of their
// simulated time times a speed factor. Space pauses and resumes, + and - double and halve the
// speed (1/16 to 64), Left and Right step one frame back and forth while paused. Needs no
// window itself: the host hands in the wall time and the keys and draws its world.
class ReplayPlayer {
  public:
    // Reads the record and builds its scene at the first frame. False with one line in
    // `error` when the file is no readable record or holds no frame.
    bool open(const std::string& fileName, std::string& error);

    // A key went down (virtual-key code): true when the player used it.
    bool keyDown(int virtualKey);
    // Lets `wallSeconds` of real time pass (unless paused) and shows the frame whose time
    // has been reached; stops at the last frame.
    void advance(double wallSeconds);

    // What to draw: the record's world as the shown frame has it.
    engine::World& world() { return scene_->world(); }
    // One line for the window: simulated time, speed, frame and state.
    std::string status() const;

    bool paused() const { return paused_; }
    double speed() const { return speed_; }
    size_t frame() const { return frame_; }
    double time() const { return time_; }

  private:
    void show(size_t frame);

    formats::RunRecord record_;
    std::unique_ptr<formats::RecordScene> scene_;
    size_t frame_ = 0;
    double time_ = 0;  // simulated seconds the replay has reached
    double speed_ = 1;
    bool paused_ = false;
};

}  // namespace ORVEX::simulator
