#pragma once

#include "apps/simulator/Camera.h"
#include "apps/simulator/KeyMap.h"
#include "engine/Engine.h"

namespace ORVEX::simulator {

// Selects the robot at position n (0 .. 9) among the existing robots, in array order, and
// deselects every other; a number at or beyond the robot count deselects all.
void selectRobot(engine::Engine& engine, int n);

// Moves the first selected robot to `at`, keeping its heading and everything else. Does nothing
// without a selected robot.
void placeSelectedRobot(engine::Engine& engine, WorldPoint at);

// A signal at `at`: a white pulse of radius 0.25 there, and an event with code 0 and creator 3
// for every robot up to 2 units away (reach 4 against the squared distance).
void signalAtCursor(engine::Engine& engine, WorldPoint at);

// The keyboard, mouse and camera state of the simulator window, and what the window's key and
// mouse messages do to it and, through the engine, to the world. Cursor positions are client
// pixels.
class Input {
  public:
    // Enters the key into the key table, then acts on it: C and I send an event to every robot
    // (codes 1 and -1, creator 0), digits select a robot, a fresh press of Space toggles
    // `paused`. Called for auto-repeat too, so holding C sends one event per repeat.
    void keyDown(engine::Engine& engine, int virtualKey);
    void keyUp(int virtualKey);
    // Without Shift a drag starts at `cursor`; with Shift the selected robot is placed there.
    void leftButtonDown(engine::Engine& engine, CursorPoint cursor);
    void leftButtonUp();
    void rightButtonDown(engine::Engine& engine, CursorPoint cursor);
    void wheel(double delta) { camera.wheel(delta); }

    // True once when F1 and F12 are both down; clears both entries, so holding the pair
    // resets once per press.
    bool takeResetChord();
    // Frame step 2: while dragging, the camera follows the cursor since the last update.
    void followDrag(CursorPoint cursor);

    bool isDown(int virtualKey) const;
    // True when Escape is down or was pressed since the program started: a tap whose press and
    // release arrive between two frames still ends the program.
    bool escapeRequested() const { return keys_[vk::kEscape] || escapePressed_; }

    Camera camera;
    bool dragging = false;
    CursorPoint lastCursor;
    // The simulation step is skipped while set; the simulator starts running.
    bool paused = false;

  private:
    bool keys_[kKeyCount] = {};
    bool escapePressed_ = false;
};

}  // namespace ORVEX::simulator
