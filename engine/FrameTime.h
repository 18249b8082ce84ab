#pragma once

namespace ORVEX::engine {

// The constant scale of robot motion and sensor turning (Robot::forward and Robot::turn,
// IR360::turn). Every frame carries it in FrameTime::speedFactor; this is the one place its
// value is set.
inline constexpr float kSpeedFactor = 0.5f;

// The time one frame of the simulation stands for, handed to the advance by the host. Motion
// and sensor turning divide their per-second speeds by `rate`, so a fixed-step run moves
// exactly speed / rate per frame. The frame driver (service/FrameDriver) makes one per frame:
// 1 / --rate seconds with a fixed step (headless or --rate), else the wall-clock time since
// the previous frame (times --speed, capped at FrameDriver::kMaxFrameSeconds), so the window's
// robots move by the time each frame took.
struct FrameTime {
    double seconds = 0.02;             // simulated seconds this frame advances
    float rate = 50;                   // frames per second this frame stands for: 1 / seconds
    float speedFactor = kSpeedFactor;  // the constant motion scale

    // A frame of a fixed-step run at `framesPerSecond`.
    static FrameTime fixed(float framesPerSecond) {
        return {1.0 / static_cast<double>(framesPerSecond), framesPerSecond, kSpeedFactor};
    }
};

}  // namespace ORVEX::engine
