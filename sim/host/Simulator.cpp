#include "sim/host/Simulator.h"

#include <ctime>

#include "net/TcpServer.h"
#include "sim/host/GlCanvas.h"
#include "sim/host/ScenePasses.h"
#include "sim/protocol/ControllerService.h"
#include "sim/world/TrackFile.h"
#include "util/Random.h"

namespace ORVEX::host {

Simulator::Simulator(world::World& world, world::InfoDisplay& display, net::TcpServer& server)
    : world_(world), display_(display), server_(server) {}

int Simulator::run() {
    world_.random.seed(static_cast<uint32_t>(std::time(nullptr)));
    if (!server_.start(kPort)) {
        return 0;
    }
    if (!window_.create(*this)) {
        return 0;
    }
    // Without display lists the messages are not drawn; everything else works.
    font_.create();
    if (!world::loadTrack(world_, kTrackFile)) {
        font_.destroy();
        window_.destroy();
        return 0;
    }
    GlCanvas canvas(font_);
    for (;;) {
        window_.pollEvents();
        if (quit_) {
            break;
        }
        if (active_ && !drawFrame(canvas)) {
            break;
        }
        if (input_.escapeRequested()) {
            break;
        }
        window_.swapBuffers();
    }
    font_.destroy();
    window_.destroy();
    return 0;
}

bool Simulator::drawFrame(graphics::Canvas& canvas) {
    if (input_.takeResetChord()) {
        world_.removeAllRobots();
    }
    input_.followDrag(window_.cursorPosition());
    window_.beginFrame(input_.camera);
    drawScene(world_, display_, canvas, input_.paused, static_cast<int64_t>(std::time(nullptr)));
    // Last: requests received now act in the next frame's step. Served while paused too.
    protocol::serveControllers(world_, server_, display_);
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
