#pragma once

#include "sim/host/BitmapFont.h"
#include "sim/host/Input.h"
#include "sim/host/Window.h"
#include "sim/world/InfoDisplay.h"
#include "sim/world/World.h"

namespace ORVEX::graphics {
class Canvas;
}

namespace ORVEX::net {
class TcpServer;
}

namespace ORVEX::host {

// The simulator program: start-up, the message loop and the frame. Works on the world, the
// display record and the server it is given; owns the window, the font and the input state.
class Simulator final : public WindowListener {
  public:
    static constexpr int kPort = 50010;
    static constexpr const char* kTrackFile = "Data/Track/track1.txt";

    Simulator(world::World& world, world::InfoDisplay& display, net::TcpServer& server);

    // Seeds the random generator with the calendar time, starts the server, opens the window,
    // loads the track, then produces frames until Escape or the close button. Returns the
    // process exit code, 0 in every case (also when a start-up step fails).
    int run();

    // One frame in the window's context: the F1 + F12 reset, the camera drag, clear and camera
    // translation, the scene with the simulation step, then the controllers are served.
    // Always true.
    bool drawFrame(graphics::Canvas& canvas);

    void keyDown(int virtualKey) override;
    void keyUp(int virtualKey) override;
    void leftButtonDown() override;
    void leftButtonUp() override;
    void rightButtonDown() override;
    void wheel(double delta) override;
    void activeChanged(bool active) override;
    void closeRequested() override;

  private:
    world::World& world_;
    world::InfoDisplay& display_;
    net::TcpServer& server_;
    Window window_;
    BitmapFont font_;
    Input input_;
    bool active_ = true;  // the window is not minimised; frames are produced only then
    bool quit_ = false;   // the close button was clicked
};

}  // namespace ORVEX::host
