#pragma once

#include "apps/simulator/BitmapFont.h"
#include "apps/simulator/GlCanvas.h"
#include "apps/simulator/Input.h"
#include "apps/simulator/ReplayPlayer.h"
#include "apps/simulator/Window.h"
#include "engine/InfoDisplay.h"
#include "engine/World.h"
#include "service/FrameDriver.h"
#include "service/SimulatorOptions.h"
#include "service/StatusChannel.h"

namespace ORVEX::scene {
class Canvas;
}

namespace ORVEX::wire {
class TcpServer;
}

namespace ORVEX::simulator {

// The simulator program in a window: start-up, the message loop and the frame. Works on the
// world, the display record, the server and the status channel it is given; owns the window,
// the font, the input state and the frame driver it shares with the headless host.
class Simulator final : public WindowListener {
  public:
    // `options` and `status` must outlive the simulator.
    Simulator(engine::World& world, engine::InfoDisplay& display, wire::TcpServer& server,
              const service::SimulatorOptions& options, service::StatusChannel& status);

    // Seeds the random generator, starts the server, opens the window, loads the track, then
    // produces frames until Escape, the close button, SIGINT/SIGTERM or an ending option.
    // Returns the process exit code: 0 when the run ended, 1 (with one line on standard
    // error) when a start-up step failed or the final state could not be written. The end
    // event, with that code, is the last line on the status channel.
    int run();

    // run() in steps, for a host that owns the loop (a web page's animation frames):
    // beginSimulation starts the server, opens the window and loads the track, and is false
    // when a step failed; while it was true, simulationFrame runs one pass of the loop (the
    // window's messages, the frame, the swap) and is false once the loop should end. Then
    // endSimulation closes the window, writes the final state, the record and the end event
    // and returns the exit code, as run() would have.
    bool beginSimulation();
    bool simulationFrame();
    int endSimulation();

    // One frame in the window's context: the F1 + F12 reset, the camera drag, the advance
    // (when the lockstep gate is open; robots held while paused), clear and camera
    // translation, the scene, then the controllers are served. Always true.
    bool drawFrame(scene::Canvas& canvas);
    // With --replay: opens the window and plays the record until Escape or the close button;
    // the camera works as in a simulation. 0, or 1 with one line on standard error when the
    // record cannot be read or the window not opened. Sets `reason` and `error` for the end
    // event.
    int runReplay(std::string& reason, std::string& error);

    void keyDown(int virtualKey) override;
    void keyUp(int virtualKey) override;
    void leftButtonDown() override;
    void leftButtonUp() override;
    void rightButtonDown() override;
    void wheel(double delta) override;
    void activeChanged(bool active) override;
    void closeRequested() override;

  private:
    // The end event's reason once the frame loop has stopped: an ending option's, "signal"
    // or "closed" (Escape or the close button).
    std::string stopReason() const;

    engine::World& world_;
    engine::InfoDisplay& display_;
    service::StatusChannel& status_;
    service::FrameDriver driver_;
    bool labels_;  // --labels: each robot's id is written beside it
    Window window_;
    BitmapFont font_;
    GlCanvas canvas_{font_};
    Input input_;
    bool active_ = true;  // the window is not minimised; frames are produced only then
    bool quit_ = false;   // the close button was clicked
    std::string replayFile_;
    std::unique_ptr<ReplayPlayer> replay_;  // set while a record is played
    // The simulation run's outcome so far: the end event's reason, the line of a failure and
    // the exit code; whether the window and the font are open.
    std::string reason_ = "error";
    std::string error_;
    int code_ = 1;
    bool windowOpen_ = false;
};

}  // namespace ORVEX::simulator
