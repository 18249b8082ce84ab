// Frames per second of the simulator's real frame (clear, scene passes, simulation step with
// drawing, frame count, message pass, controller service, buffer swap) in a real window, with
// 0, 10 and 50 moving robots on the shipped track. Needs an X server; run it under Xvfb:
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bin/host_frame_rate [seconds] [data folder]
//
// `seconds` is the measuring time per figure (default 3); the data folder holds
// Data/Track/track1.txt and data/Robot/ (default: the shipped assets/).

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "net/TcpServer.h"
#include "sim/host/BitmapFont.h"
#include "sim/host/GlCanvas.h"
#include "sim/host/ScenePasses.h"
#include "sim/host/Window.h"
#include "sim/protocol/ControllerService.h"
#include "sim/world/InfoDisplay.h"
#include "sim/world/Simulation.h"
#include "sim/world/TrackFile.h"
#include "sim/world/World.h"
#include "sim/world/sensors/IR.h"
#include "sim/world/sensors/IR360.h"
#include "sim/world/sensors/LineSensor.h"
#include "sim/world/sensors/ProximitySensor.h"

namespace {

using namespace ORVEX;

class IgnoringListener final : public host::WindowListener {
  public:
    void keyDown(int) override {}
    void keyUp(int) override {}
    void leftButtonDown() override {}
    void leftButtonUp() override {}
    void rightButtonDown() override {}
    void wheel(double) override {}
    void activeChanged(bool) override {}
    void closeRequested() override {}
};

// N robots of types 0 .. 3 in turn, each with two IR rays, a sweeping IR360, a proximity
// sensor and a line sensor, driving forward or turning.
void populate(world::World& world, int count) {
    world.removeAllRobots();
    for (int i = 0; i < count; ++i) {
        world::Robot& robot = *world.findRobot(world.createRobot(i % 4));
        robot.addSensor(std::make_unique<robot::IR>(30.0f, 0.5f));
        robot.addSensor(std::make_unique<robot::IR>(-30.0f, 0.5f));
        robot.addSensor(std::make_unique<robot::IR360>(0.0f, 0.75f, true));
        robot.addSensor(std::make_unique<robot::ProximitySensor>(1.0f, 4));
        robot.addSensor(std::make_unique<robot::LineSensor>(0.1f, 0.0f));
        world::setMoveCommand(robot, i % 3 == 2 ? world::kTurnLeft : world::kMoveForward, 0);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
    const std::string assets = argc > 2 ? argv[2] : std::string(ORVEX_SOURCE_DIR) + "/assets";
    if (chdir(assets.c_str()) != 0) {
        std::fprintf(stderr, "cannot enter %s\n", assets.c_str());
        return 1;
    }
    Random random(12345);
    world::World world(random);
    world::InfoDisplay display;
    net::TcpServer server;
    server.logConnections = false;
    if (!server.start(0)) {
        std::fprintf(stderr, "cannot start the server\n");
        return 1;
    }
    IgnoringListener listener;
    host::Window window;
    if (!window.create(listener)) {
        return 1;
    }
    host::BitmapFont font;
    font.create();
    host::GlCanvas canvas(font);
    if (!world::loadTrack(world, "Data/Track/track1.txt")) {
        std::fprintf(stderr, "cannot read %s/Data/Track/track1.txt\n", assets.c_str());
        return 1;
    }
    const host::Camera camera;
    std::printf("%-8s %12s\n", "robots", "frames/s");
    for (int count : {0, 10, 50}) {
        populate(world, count);
        // Settle the frame-rate counter on this load before measuring.
        const auto warmUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(1200);
        auto start = std::chrono::steady_clock::now();
        long frames = 0;
        bool measuring = false;
        for (;;) {
            window.pollEvents();
            window.beginFrame(camera);
            host::drawScene(world, display, canvas, false,
                            static_cast<int64_t>(std::time(nullptr)));
            protocol::serveControllers(world, server, display);
            window.swapBuffers();
            const auto now = std::chrono::steady_clock::now();
            if (!measuring && now >= warmUp) {
                measuring = true;
                start = now;
                frames = 0;
            } else if (measuring) {
                ++frames;
                const double elapsed = std::chrono::duration<double>(now - start).count();
                if (elapsed >= seconds) {
                    std::printf("%-8d %12.0f\n", count, static_cast<double>(frames) / elapsed);
                    std::fflush(stdout);
                    break;
                }
            }
        }
    }
    font.destroy();
    window.destroy();
    return 0;
}
