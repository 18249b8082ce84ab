/*
 * Key and mouse messages change the key table, the camera and the drag state here, or act on the
 * world through the engine passed in with the call. Most key presses take effect at once. Drags,
 * Escape and the F1 + F12 pair only leave state behind, which the frame loop picks up through
 * followDrag, escapeRequested and takeResetChord.
 */
#include "apps/simulator/Input.h"

namespace ORVEX::simulator {

void selectRobot(engine::Engine& engine, int n) {
    engine.selectRobot(n);
}

void placeSelectedRobot(engine::Engine& engine, WorldPoint at) {
    for (const auto& robot : engine.world().robots) {
        // The first empty slot ends the search: robots are taken to fill the array from the front.
        if (!robot) {
            return;
        }
        if (robot->selected) {
            engine.placeRobot(robot->id, at.x, at.y);
            return;
        }
    }
}

void signalAtCursor(engine::Engine& engine, WorldPoint at) {
    engine.addPulse(at.x, at.y, 0.25f, 1, 1, 1);
    engine.broadcastEvent(at.x, at.y, 0, 4, 3);
}

void Input::keyDown(engine::Engine& engine, int virtualKey) {
    // Keys without a virtual-key code arrive as -1 and must not index the table.
    if (virtualKey < 0 || virtualKey >= kKeyCount) {
        return;
    }
    // Read before the entry is overwritten: only the old value tells a fresh press from
    // auto-repeat.
    const bool wasDown = keys_[virtualKey];
    keys_[virtualKey] = true;
    if (virtualKey == vk::kC) {
        engine.broadcastEvent(0, 0, 1, -1, 0);
    } else if (virtualKey == vk::kI) {
        engine.broadcastEvent(0, 0, -1, -1, 0);
    } else if (virtualKey >= vk::kDigit0 && virtualKey <= vk::kDigit0 + 9) {
        // Key code 0x33 gives 0x33 - 0x30 = 3, the robot at position 3.
        selectRobot(engine, virtualKey - vk::kDigit0);
    } else if (virtualKey == vk::kEscape) {
        escapePressed_ = true;
    } else if (virtualKey == vk::kSpace && !wasDown) {
        // Auto-repeat must not flip the state back and forth while Space is held.
        paused = !paused;
    }
}

void Input::keyUp(int virtualKey) {
    if (virtualKey >= 0 && virtualKey < kKeyCount) {
        keys_[virtualKey] = false;
    }
}

void Input::leftButtonDown(engine::Engine& engine, CursorPoint cursor) {
    if (!keys_[vk::kShift]) {
        dragging = true;
        lastCursor = cursor;
    } else {
        placeSelectedRobot(engine, cursorToWorld(camera, cursor));
    }
}

void Input::leftButtonUp() {
    dragging = false;
}

void Input::rightButtonDown(engine::Engine& engine, CursorPoint cursor) {
    signalAtCursor(engine, cursorToWorld(camera, cursor));
}

bool Input::takeResetChord() {
    if (keys_[vk::kF1] && keys_[vk::kF12]) {
        keys_[vk::kF1] = false;
        keys_[vk::kF12] = false;
        return true;
    }
    return false;
}

void Input::followDrag(CursorPoint cursor) {
    if (dragging) {
        camera.pan(lastCursor, cursor);
    }
}

bool Input::isDown(int virtualKey) const {
    return virtualKey >= 0 && virtualKey < kKeyCount && keys_[virtualKey];
}

}  // namespace ORVEX::simulator
