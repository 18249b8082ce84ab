#pragma once

#include <cstdint>

#include "sim/world/InfoDisplay.h"
#include "sim/world/World.h"

namespace ORVEX::graphics {
class Canvas;
}

namespace ORVEX::host {

// The scene drawing of one frame around the simulation step. Every pass starts and ends with
// the colour white (1, 1, 1, 1).

// Advances and draws every entity of the world, in array order.
void entityPass(world::World& world, graphics::Canvas& canvas);

// Lights (sixteen rings each), then the track shapes in file order, then the pulses. The first
// pulse whose time is up is removed and ends the pass, so at most one pulse is retired per
// frame and the pulses behind it are drawn again from the next frame on.
void worldPass(world::World& world, graphics::Canvas& canvas);

// Draws each message as one line of bitmap text at its position. The first message whose
// expiry second `now` (calendar seconds) has reached is removed after being drawn and ends the
// pass: at most one message is retired per frame.
void messagePass(world::InfoDisplay& display, graphics::Canvas& canvas, int64_t now);

// Writes each robot's id in yellow beside it, to the right of its rim, so robots can be told
// apart on screen. White afterwards.
void labelPass(const world::World& world, graphics::Canvas& canvas);

// The glow of one light displaced by (dx, dy): sixteen concentric circles, innermost first,
// grey from 0.5 down to 0.001, radius from 0.01 up to the light's radius. White afterwards.
void drawLight(graphics::Canvas& canvas, const world::Light& light, float dx, float dy);

// One pulse as a circle in its colour that grows from radius 0.01 to its final radius over its
// timer's interval. Returns true when the timer has expired. White afterwards.
bool drawPulse(graphics::Canvas& canvas, const world::Pulse& pulse);

}  // namespace ORVEX::host

namespace ORVEX::host {

// The text shown at the origin in place of the simulation step while the simulation is paused.
inline constexpr const char* kPausedText = "Press SPACE to run simulation";

// The drawing and stepping part of one frame, after the camera translation: entityPass,
// worldPass, the simulation step (or, when `paused`, kPausedText at the origin), the robot
// labels when `labels` is set, the frame count and messagePass, in that order. `now` is the
// calendar time in seconds.
void drawScene(world::World& world, world::InfoDisplay& display, graphics::Canvas& canvas,
               bool paused, int64_t now, bool labels = false);

}  // namespace ORVEX::host
