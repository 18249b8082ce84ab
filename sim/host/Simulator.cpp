/*
 * Runs the simulator from start-up to exit code. run() starts the server, opens the window and
 * loads the track, then loops over polling events, drawing a frame and swapping buffers until
 * something asks it to stop. Window events arrive as listener calls during polling; they change
 * the input state or the active_ and quit_ flags, which the same pass of the loop then reads.
 */
#include "sim/host/Simulator.h"

#include <cstdio>
#include <ctime>
#include <string>

#include "net/TcpServer.h"
#include "sim/host/GlCanvas.h"
#include "sim/host/ScenePasses.h"
#include "sim/host/StopSignal.h"

namespace ORVEX::host {

// The references are kept, and the same objects go to driver_, so they must outlive the simulator.
Simulator::Simulator(world::World& world, world::InfoDisplay& display, net::TcpServer& server,
                     const SimulatorOptions& options)
    : world_(world),
      display_(display),
      server_(server),
      driver_(world, display, server, options),
      labels_(options.labels) {}

int Simulator::run() {
    std::string error;
    if (!driver_.startServer(error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    if (!window_.create(*this)) {
        return 1;  // the window has reported why
    }
    // Without display lists the messages are not drawn; everything else works.
    font_.create();
    // The window and font already exist here, so a failed load has to release both before
    // returning.
    if (!driver_.loadTrack(error)) {
        font_.destroy();
        window_.destroy();
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    GlCanvas canvas(font_);
    for (;;) {
        window_.pollEvents();
        // Tested straight after polling, so a close click ends the loop without another frame.
        if (quit_ || stopRequested()) {
            break;
        }
        // While the window is minimised no frame is drawn and no controller is served, but polling
        // goes on, so restoring the window is still noticed.
        if (active_ && !drawFrame(canvas)) {
            break;
        }
        // Tested after drawing: the frame in which Escape is seen is drawn but not shown.
        if (input_.escapeRequested()) {
            break;
        }
        window_.swapBuffers();
        if (driver_.finished()) {
            break;
        }
    }
    // The font goes first because its display lists belong to the window's GL context.
    font_.destroy();
    window_.destroy();
    if (!driver_.writeState(error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}

bool Simulator::drawFrame(graphics::Canvas& canvas) {
    if (input_.takeResetChord()) {
        world_.removeAllRobots();
    }
    input_.followDrag(window_.cursorPosition());
    // Asked once and reused below, so stepping, serving and pacing either all happen in a frame or
    // all stay out.
    const bool advance = driver_.frameMayAdvance();
    if (advance) {
        driver_.advanceFrame(input_.paused);
    }
    window_.beginFrame(input_.camera);
    // Has to follow beginFrame, since viewArea() reads the camera translation back from the
    // modelview matrix.
    canvas.setView(window_.viewArea());
    drawScene(canvas, world_, display_, input_.paused, labels_);
    display_.countFrame(static_cast<int64_t>(std::time(nullptr)));
    // Last: requests received now act in the next frame's step. Served while paused too.
    if (advance) {
        driver_.serve();
        driver_.pace();
    }
    return true;
}

void Simulator::keyDown(int virtualKey) {
    input_.keyDown(world_, virtualKey);
}

void Simulator::keyUp(int virtualKey) {
    input_.keyUp(virtualKey);
}

void Simulator::leftButtonDown() {
    input_.leftButtonDown(world_, window_.cursorPosition());
}

void Simulator::leftButtonUp() {
    input_.leftButtonUp();
}

void Simulator::rightButtonDown() {
    input_.rightButtonDown(world_, window_.cursorPosition());
}

void Simulator::wheel(double delta) {
    input_.wheel(delta);
}

void Simulator::activeChanged(bool active) {
    active_ = active;
}

void Simulator::closeRequested() {
    quit_ = true;
}

}  // namespace ORVEX::host
