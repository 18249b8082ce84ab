/*
 * Plays a run record against a replay clock: advance moves the clock by scaled wall time and shows
 * the newest frame it has reached, while a step by key moves the frame and sets the clock to it.
 * open has to succeed first, as the other methods count on a built scene and at least one frame.
 */
#include "apps/simulator/ReplayPlayer.h"

#include <algorithm>
#include <cstdio>

#include "apps/simulator/KeyMap.h"

namespace ORVEX::simulator {

bool ReplayPlayer::open(const std::string& fileName, std::string& error) {
    if (!formats::readRunRecord(fileName, record_, error)) {
        return false;
    }
    if (record_.frames.empty()) {
        error = "Record file '" + fileName + "' holds no frame";
        return false;
    }
    scene_ = std::make_unique<formats::RecordScene>(record_);
    if (!scene_->build(error)) {
        return false;
    }
    show(0);
    // The clock starts at the first frame's own time, which need not be zero.
    time_ = record_.frames[0].seconds;
    return true;
}

void ReplayPlayer::show(size_t frame) {
    // Clamped, so a step past the end stays on the last frame. With no frames size() - 1 would
    // wrap around, which open rules out.
    frame_ = std::min(frame, record_.frames.size() - 1);
    scene_->showFrame(frame_);
}

bool ReplayPlayer::keyDown(int virtualKey) {
    switch (virtualKey) {
        case vk::kSpace:
            paused_ = !paused_;
            return true;
        case vk::kPlus:
        case vk::kNumpadPlus:
            // Doubling and halving meet the limits exactly: six presses lead from 1 to 64, four
            // from 1 to 1/16.
            speed_ = std::min(speed_ * 2, 64.0);
            return true;
        case vk::kMinus:
        case vk::kNumpadMinus:
            speed_ = std::max(speed_ / 2, 1.0 / 16);
            return true;
        case vk::kLeft:
        case vk::kRight:
            if (!paused_) {
                return false;
            }
            if (virtualKey == vk::kLeft) {
                show(frame_ == 0 ? 0 : frame_ - 1);
            } else {
                show(frame_ + 1);
            }
            // The clock follows the step, so playback resumes from the frame shown.
            time_ = record_.frames[frame_].seconds;
            return true;
        default:
            return false;
    }
}

void ReplayPlayer::advance(double wallSeconds) {
    if (paused_ || !scene_) {
        return;
    }
    time_ = std::min(time_ + wallSeconds * speed_, record_.frames.back().seconds);
    size_t frame = frame_;
    // Several frames may fall due in one call, and just the last is shown: with frames at 0, 0.1
    // and 0.2 s and the clock at 0.25, frame 0 is followed by frame 2.
    while (frame + 1 < record_.frames.size() && record_.frames[frame + 1].seconds <= time_) {
        ++frame;
    }
    if (frame != frame_) {
        show(frame);
    }
}

std::string ReplayPlayer::status() const {
    char text[160];
    std::snprintf(text, sizeof text, "Replay  t = %.2f s  speed x%g  frame %zu/%zu%s", time_,
                  speed_, frame_ + 1, record_.frames.size(),
                  paused_ ? "  paused (Left/Right step)" : "");
    return text;
}

}  // namespace ORVEX::simulator
