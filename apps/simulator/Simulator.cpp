/*
 * Runs the simulator window as a loop that polls the window's messages, advances and draws a frame
 * and swaps the buffers until something asks it to end. The window reports keys, mouse and closing
 * to this object, which passes them to the input state or notes them for the loop to see. A replay
 * has a loop of its own, without starting the server or loading a track. Both ways finish the
 * record and then write the end event, from a reason, an exit code and an error line gathered on
 * the way.
 */
#include "apps/simulator/Simulator.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <thread>

#include "apps/simulator/GlCanvas.h"
#include "apps/simulator/MessageBox.h"
#include "scene/ScenePasses.h"
#include "service/StopSignal.h"
#include "wire/TcpServer.h"

namespace ORVEX::simulator {

namespace {

// The end event's message when the window could not be opened; the window itself has written
// what failed.
const char* const kNoWindow = "the window could not be opened";

// After the window's own line about a window it could not open: when no display is named at
// all, one line that says so and what runs instead.
void explainMissingDisplay(const std::string& replayFile) {
    const std::string missing = Window::missingDisplay();
    // With a display named, the failure had another cause and the window's own line is enough.
    if (missing.empty()) {
        return;
    }
    const std::string instead =
        replayFile.empty()
            ? "run without a window with OrvexSimulator --headless (a script: ./orvex run "
              "--headless SCRIPT), or on a virtual screen: xvfb-run -a OrvexSimulator"
            : "a record plays only in a window: play it where there is a display, or on a "
              "virtual screen: xvfb-run -a OrvexSimulator --replay " +
                  replayFile;
    std::fprintf(stderr, "There is no display (%s): %s\n", missing.c_str(), instead.c_str());
    std::fflush(stderr);
}

}  // namespace

// The world, the display record and the status channel are kept as references and must outlive the
// simulator.
Simulator::Simulator(engine::World& world, engine::InfoDisplay& display, wire::TcpServer& server,
                     const service::SimulatorOptions& options, service::StatusChannel& status)
    : world_(world),
      display_(display),
      status_(status),
      driver_(world, display, server, options, &status),
      labels_(options.labels),
      replayFile_(options.replayFile) {}

int Simulator::run() {
    if (!replayFile_.empty()) {
        std::string reason;
        std::string error;
        const int code = runReplay(reason, error);
        driver_.finishRecord();
        status_.write(service::StatusEvent::end(reason, code, error));
        return code;
    }
    // endSimulation follows a failed start too: it then skips the window and the final state but
    // still writes the end event.
    if (beginSimulation()) {
        while (simulationFrame()) {
        }
    }
    return endSimulation();
}

std::string Simulator::stopReason() const {
    // An ending option wins over a signal that arrives in the same pass.
    if (driver_.finished()) {
        return driver_.endReason();
    }
    return service::stopRequested() ? "signal" : "closed";
}

bool Simulator::beginSimulation() {
    // Failure is the outcome until endSimulation finds the window open, so the early returns below
    // need only fill in error_.
    reason_ = "error";
    code_ = 1;
    if (!driver_.startServer(error_)) {
        startupFailure(error_);
        return false;
    }
    if (!window_.create(*this)) {
        error_ = kNoWindow;  // the window has reported the details
        explainMissingDisplay("");
        return false;
    }
    windowOpen_ = true;
    // Without display lists the messages are not drawn; everything else works.
    font_.create();
    if (!driver_.loadTrack(error_)) {
        // The font goes first, while the context it was created in still exists. Clearing
        // windowOpen_ keeps endSimulation from closing the window again and from reporting this
        // failed start as a run that ended with code 0.
        font_.destroy();
        window_.destroy();
        windowOpen_ = false;
        startupFailure(error_);
        return false;
    }
    return true;
}

bool Simulator::simulationFrame() {
    window_.pollEvents();
    // Tested right after polling, so a close click or a signal ends the loop without another step
    // of the world.
    if (quit_ || service::stopRequested()) {
        return false;
    }
    // While the window is minimised drawFrame is skipped, so the world stands still and the
    // controllers are not served.
    if (active_ && !drawFrame(canvas_)) {
        return false;
    }
    if (input_.escapeRequested()) {
        return false;
    }
    window_.swapBuffers();
    // Tested after the swap, so the last frame still reaches the screen.
    return !driver_.finished();
}

int Simulator::endSimulation() {
    // An open window also means that start-up went through; otherwise the outcome stays as
    // beginSimulation left it.
    if (windowOpen_) {
        font_.destroy();
        window_.destroy();
        windowOpen_ = false;
        reason_ = stopReason();
        code_ = 0;
        // A state that cannot be written turns a normal end into a failure, replacing the reason
        // and code set above.
        if (!driver_.writeState(error_)) {
            std::fprintf(stderr, "%s\n", error_.c_str());
            reason_ = "error";
            code_ = 1;
        }
    }
    driver_.finishRecord();
    status_.write(service::StatusEvent::end(reason_, code_, error_));
    return code_;
}

int Simulator::runReplay(std::string& reason, std::string& error) {
    reason = "error";
    replay_ = std::make_unique<ReplayPlayer>();
    // Read before the window opens, so an unreadable record fails without one.
    if (!replay_->open(replayFile_, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    if (!window_.create(*this)) {
        error = kNoWindow;
        explainMissingDisplay(replayFile_);
        return 1;
    }
    font_.create();
    GlCanvas canvas(font_);
    auto last = std::chrono::steady_clock::now();
    while (!quit_ && !service::stopRequested() && !input_.escapeRequested()) {
        window_.pollEvents();
        const auto now = std::chrono::steady_clock::now();
        // Outside the test of active_: the record plays on while the window is minimised, and only
        // the drawing stops.
        replay_->advance(std::chrono::duration<double>(now - last).count());
        last = now;
        if (active_) {
            input_.followDrag(window_.cursorPosition());
            window_.beginFrame(input_.camera);
            scene::drawScene(canvas, replay_->world(), display_, false, labels_);
            canvas.setColor(1, 1, 0.4f, 1);
            canvas.screenText(scene::kPausedTextColumn, scene::kPausedTextRow, replay_->status());
            canvas.setColor(1, 1, 1, 1);
            window_.swapBuffers();
        } else {
            // Without drawing the loop would spin at full speed; the sleep holds it to about 50
            // passes a second.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    font_.destroy();
    window_.destroy();
    reason = service::stopRequested() ? "signal" : "closed";
    return 0;
}

bool Simulator::drawFrame(scene::Canvas& canvas) {
    // Before the advance, so removed robots take no part in this frame's step.
    if (input_.takeResetChord()) {
        driver_.engine().removeAllRobots();
    }
    input_.followDrag(window_.cursorPosition());
    // Asked once and kept, so the frame that advances is also the one that serves and paces.
    const bool advance = driver_.frameMayAdvance();
    if (advance) {
        driver_.advanceFrame(input_.paused);
    }
    window_.beginFrame(input_.camera);
    canvas.setView(window_.viewArea());
    scene::drawScene(canvas, world_, display_, input_.paused, labels_);
    display_.countFrame(static_cast<int64_t>(std::time(nullptr)));
    // Last: requests received now act in the next frame's step. Served while paused too.
    if (advance) {
        driver_.serve();
        driver_.pace();
    }
    return true;
}

void Simulator::keyDown(int virtualKey) {
    // The player sees a key first, and one it uses never enters the key table: Space then pauses
    // the replay and leaves input_.paused alone.
    if (replay_ && replay_->keyDown(virtualKey)) {
        return;
    }
    input_.keyDown(driver_.engine(), virtualKey);
}

void Simulator::keyUp(int virtualKey) {
    input_.keyUp(virtualKey);
}

void Simulator::leftButtonDown() {
    input_.leftButtonDown(driver_.engine(), window_.cursorPosition());
}

void Simulator::leftButtonUp() {
    input_.leftButtonUp();
}

void Simulator::rightButtonDown() {
    input_.rightButtonDown(driver_.engine(), window_.cursorPosition());
}

void Simulator::wheel(double delta) {
    input_.wheel(delta);
}

void Simulator::activeChanged(bool active) {
    active_ = active;
}

void Simulator::closeRequested() {
    // Only noted here; the window is destroyed once the loop has seen the flag, not inside its own
    // callback.
    quit_ = true;
}

}  // namespace ORVEX::simulator
