#pragma once

#include "engine/InfoDisplay.h"
#include "engine/World.h"

namespace ORVEX::scene {
class Canvas;
}

namespace ORVEX::scene {

// The scene drawing of one frame, after the world has advanced (engine::advanceWorld). Every
// pass only reads the world and starts and ends with the colour white (1, 1, 1, 1).

// Draws every entity that the latest advance showed, in array order.
void entityPass(scene::Canvas& canvas, const engine::World& world);

// Lights (sixteen rings each), then the track shapes in file order, then the pulses up to and
// including the one the latest advance retired (world.pulsesShown).
void worldPass(scene::Canvas& canvas, const engine::World& world);

// Draws each shown message (display.messagesShown) as one line of bitmap text at its position.
void messagePass(scene::Canvas& canvas, const engine::InfoDisplay& display);

// Writes each robot's id in yellow beside it, to the right of its rim, so robots can be told
// apart on screen. White afterwards.
void labelPass(scene::Canvas& canvas, const engine::World& world);

// The glow of one light displaced by (dx, dy): sixteen concentric circles, innermost first,
// grey from 0.5 down to 0.001, radius from 0.01 up to the light's radius. White afterwards.
void drawLight(scene::Canvas& canvas, const engine::Light& light, float dx, float dy);

// One pulse as a circle in its colour, grown from radius 0.01 towards its final radius by the
// progress its latest advance took. White afterwards.
void drawPulse(scene::Canvas& canvas, const engine::Pulse& pulse);

// The text shown while the simulation is paused, and where: pixels from the window's top-left
// corner, clear of the robots in the middle of the view.
inline constexpr const char* kPausedText = "Press SPACE to run simulation";
inline constexpr int kPausedTextColumn = 8;
inline constexpr int kPausedTextRow = 20;

// Everything of one frame after the camera translation: entityPass, worldPass, the robots with
// their sensors and scan maps (drawRobots), labelPass when `labels` is set, kPausedText when
// `paused`, and messagePass, in that order.
void drawScene(scene::Canvas& canvas, const engine::World& world,
               const engine::InfoDisplay& display, bool paused, bool labels = false);

}  // namespace ORVEX::scene
