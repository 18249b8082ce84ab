#include "apps/simulator/Input.h"

#include "engine/Simulation.h"

namespace ORVEX::simulator {

void selectRobot(engine::World& world, int n) {
    for (const auto& robot : world.robots) {
        if (!robot) {
            continue;
        }
        robot->selected = (n == 0);
        --n;
    }
}

void placeSelectedRobot(engine::World& world, WorldPoint at) {
    for (const auto& robot : world.robots) {
        if (!robot) {
            return;
        }
        if (robot->selected) {
            robot->x = at.x;
            robot->y = at.y;
            return;
        }
    }
}

void signalAtCursor(engine::World& world, WorldPoint at) {
    engine::addPulse(world, at.x, at.y, 0.25f, 1, 1, 1);
    engine::broadcastEvent(world, at.x, at.y, 0, 4, -1, 3);
}

void Input::keyDown(engine::World& world, int virtualKey) {
    if (virtualKey < 0 || virtualKey >= kKeyCount) {
        return;
    }
    const bool wasDown = keys_[virtualKey];
    keys_[virtualKey] = true;
    if (virtualKey == vk::kC) {
        engine::broadcastEvent(world, 0, 0, 1, -1, -1, 0);
    } else if (virtualKey == vk::kI) {
        engine::broadcastEvent(world, 0, 0, -1, -1, -1, 0);
    } else if (virtualKey >= vk::kDigit0 && virtualKey <= vk::kDigit0 + 9) {
        selectRobot(world, virtualKey - vk::kDigit0);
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

void Input::leftButtonDown(engine::World& world, CursorPoint cursor) {
    if (!keys_[vk::kShift]) {
        dragging = true;
        lastCursor = cursor;
    } else {
        placeSelectedRobot(world, cursorToWorld(camera, cursor));
    }
}

void Input::leftButtonUp() {
    dragging = false;
}

void Input::rightButtonDown(engine::World& world, CursorPoint cursor) {
    signalAtCursor(world, cursorToWorld(camera, cursor));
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
