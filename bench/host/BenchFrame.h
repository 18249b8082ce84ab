#pragma once

#include <string>

#include "apps/simulator/BitmapFont.h"
#include "apps/simulator/Camera.h"
#include "apps/simulator/GlCanvas.h"
#include "apps/simulator/Window.h"
#include "engine/Engine.h"
#include "engine/InfoDisplay.h"
#include "engine/World.h"
#include "util/Random.h"
#include "wire/TcpServer.h"

namespace ORVEX::bench {

// The simulator's real frame (scene passes, simulation step with drawing, controller
// service, buffer swap) in a real window on the shipped track, for the benchmarks that
// measure it. Needs an X server. The server listens on a free port of 127.0.0.1.
class BenchFrame {
  public:
    BenchFrame();
    ~BenchFrame();
    BenchFrame(const BenchFrame&) = delete;
    BenchFrame& operator=(const BenchFrame&) = delete;

    // Enters `dataFolder` (holding Data/Track/track1.txt and data/Robot/), starts the server,
    // opens the window and reads the track. False, with the reason in `why`, on failure.
    bool open(const std::string& dataFolder, std::string& why);

    // Produces one frame.
    void run();
    // Frames per second over `seconds` of frames, after 1.2 s that let the simulation's own
    // frame-rate count settle on the current load.
    double framesPerSecond(double seconds);

    engine::World& world() { return world_; }
    wire::TcpServer& server() { return server_; }
    // The view of the frames to come.
    simulator::Camera& camera() { return camera_; }

  private:
    Random random_{12345};
    engine::World world_{random_};
    engine::InfoDisplay display_;
    engine::Engine engine_{world_, display_};
    wire::TcpServer server_;
    simulator::Window window_;
    simulator::BitmapFont font_;
    simulator::GlCanvas canvas_{font_};
    simulator::Camera camera_;
};

}  // namespace ORVEX::bench
