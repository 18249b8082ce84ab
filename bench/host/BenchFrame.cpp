/*
 * Sets up a window, server and track once, then produces whole frames back to back and counts them
 * against the steady clock. open() must succeed before run() is called, because each frame draws
 * into that window and serves that server. Input events are pumped but dropped, so nothing typed
 * or clicked changes the measured load.
 */
#include "bench/host/BenchFrame.h"

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <ctime>

#include "formats/TrackFile.h"
#include "scene/ScenePasses.h"
#include "service/ControllerService.h"

namespace ORVEX::bench {

namespace {

using Clock = std::chrono::steady_clock;

class IgnoringListener final : public simulator::WindowListener {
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

IgnoringListener ignoring;

}  // namespace

BenchFrame::BenchFrame() {
    server_.logConnections = false;
}

BenchFrame::~BenchFrame() {
    font_.destroy();
    window_.destroy();
}

bool BenchFrame::open(const std::string& dataFolder, std::string& why) {
    // Comes first because the track path below is relative; the whole process stays in this folder
    // afterwards.
    if (chdir(dataFolder.c_str()) != 0) {
        why = "cannot enter " + dataFolder;
        return false;
    }
    if (!server_.start(0)) {
        why = "cannot start the server";
        return false;
    }
    if (!window_.create(ignoring)) {
        why = "no window (is DISPLAY set?)";
        return false;
    }
    font_.create();
    if (!formats::loadTrack(world_, "Data/Track/track1.txt")) {
        why = "cannot read " + dataFolder + "/Data/Track/track1.txt";
        return false;
    }
    engine_.trackLoaded();
    return true;
}

void BenchFrame::run() {
    window_.pollEvents();
    window_.beginFrame(camera_);
    // The step is given a fixed frame time, not the measured one, so simulated motion per frame
    // does not vary with drawing speed.
    engine_.step(engine::FrameTime::fixed(60));
    scene::drawScene(canvas_, world_, display_, false);
    service::serveControllers(engine_, server_);
    window_.swapBuffers();
}

double BenchFrame::framesPerSecond(double seconds) {
    const auto settle = Clock::now() + std::chrono::milliseconds(1200);
    while (Clock::now() < settle) {
        run();
    }
    const auto start = Clock::now();
    long frames = 0;
    double elapsed = 0;
    // `seconds` must be above 0, or no frame runs and the division has a zero divisor. The last
    // frame may overrun, hence dividing by `elapsed`: 181 frames in 3.02 s give 59.9, not 60.3.
    while (elapsed < seconds) {
        run();
        ++frames;
        elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    }
    return static_cast<double>(frames) / elapsed;
}

}  // namespace ORVEX::bench
