#pragma once

namespace ORVEX::engine {

// The time one frame of the simulation stands for, handed to the advance by the host. Motion
// and sensor turning divide their per-second speeds by `rate`, so a fixed-step run moves
// exactly speed / rate per frame.
struct FrameTime {
    double seconds = 0.02;     // simulated seconds this frame advances
    float rate = 50;           // frames per second this frame stands for: 1 / seconds
    float speedFactor = 0.5f;  // the constant motion scale of the display record

    // A frame of a fixed-step run at `framesPerSecond`.
    static FrameTime fixed(float framesPerSecond, float speedFactor = 0.5f) {
        return {1.0 / static_cast<double>(framesPerSecond), framesPerSecond, speedFactor};
    }
};

}  // namespace ORVEX::engine
