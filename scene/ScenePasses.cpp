/*
 * Draws one frame as a fixed sequence of passes over a world they only read. Each pass hands its
 * items to a drawing helper or straight to the canvas, and the passes share the canvas colour:
 * whoever changes it sets it back to white, since text drawn later relies on that. What the canvas
 * has held back goes out once, at the end of the frame.
 */
#include "scene/ScenePasses.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/shapes/Circle.h"
#include "scene/Canvas.h"
#include "scene/EntityDrawing.h"
#include "scene/RobotDrawing.h"
#include "scene/ShapeDrawing.h"

namespace ORVEX::scene {

void entityPass(scene::Canvas& canvas, const engine::World& world) {
    for (const engine::Entity& entity : world.entities) {
        drawEntity(canvas, entity);
    }
}

void worldPass(scene::Canvas& canvas, const engine::World& world) {
    for (const engine::Light& light : world.lights) {
        drawLight(canvas, light, 0, 0);
    }
    for (const auto& shape : world.shapes) {
        if (shape) {
            drawShape(canvas, *shape, 0, 0, 0);
        }
    }
    // The count is capped by the list size, so the loop stays in bounds even if the list is now
    // shorter than the count.
    const size_t shown = std::min(world.pulsesShown, world.pulses.size());
    for (size_t i = 0; i < shown; ++i) {
        drawPulse(canvas, world.pulses[i]);
    }
}

// Sets no colour, so messages appear in the one left by the passes before.
void messagePass(scene::Canvas& canvas, const engine::InfoDisplay& display) {
    const size_t shown = std::min(display.messagesShown, display.messages.size());
    for (size_t i = 0; i < shown; ++i) {
        const engine::ScreenMessage& message = display.messages[i];
        canvas.text(message.x, message.y, message.text);
    }
}

void labelPass(scene::Canvas& canvas, const engine::World& world) {
    if (world.robots.empty()) {
        return;
    }
    canvas.setColor(1, 1, 0, 1);
    for (const auto& robot : world.robots) {
        // The text's baseline a little below the centre puts the 13-pixel glyphs about level
        // with the robot at the start view.
        canvas.text(robot->x + robot->radius + 0.04f, robot->y - 0.04f, std::to_string(robot->id));
    }
    canvas.setColor(1, 1, 1, 1);
}

void drawLight(scene::Canvas& canvas, const engine::Light& light, float dx, float dy) {
    // Fifteen steps separate the sixteen rings: radius 1.51 gives a step of 0.1, so ring 0 has
    // radius 0.01 and ring 15 has 1.51.
    const float ringStep = (light.radius - 0.01f) / 15.0f;
    int first = 0;
    if (const scene::ViewArea* view = canvas.view()) {
        // With a known view, a light wholly outside it costs nothing, and one whose rings all
        // fall within one pixel is drawn as its last ring, which covers the others there.
        const float reach = std::max(std::fabs(light.radius), 0.01f);
        const float cx = light.x + dx;
        const float cy = light.y + dy;
        // Written as a negated overlap test so that a NaN position or radius, which fails every
        // comparison, also counts as outside.
        if (!(cx + reach >= view->left && cx - reach <= view->right && cy + reach >= view->bottom &&
              cy - reach <= view->top)) {
            return;
        }
        // Fifteen steps are the gap between first and last ring. With a pixel of 0.05, radius 0.04
        // leaves a gap of 0.03, so only ring 15 is drawn.
        if (std::fabs(15.0f * ringStep) < view->pixel) {
            first = 15;
        }
    }
    for (int i = first; i < 16; ++i) {
        const float fi = static_cast<float>(i);
        // 0.033266667 is 0.499 / 15: ring 0 is grey 0.5, ring 15 grey 0.001.
        const float grey = 0.5f - fi * 0.033266667f;
        canvas.setColor(grey, grey, grey, 1);
        drawCircle(canvas, engine::Circle(light.x, light.y, fi * ringStep + 0.01f), dx, dy);
    }
    canvas.setColor(1, 1, 1, 1);
}

void drawPulse(scene::Canvas& canvas, const engine::Pulse& pulse) {
    canvas.setColor(pulse.red, pulse.green, pulse.blue, 1);
    // Progress 0 gives radius 0.01 and progress 1 the full radius; halfway, a pulse of radius 1.01
    // is drawn at 0.51.
    const engine::Circle ring(pulse.x, pulse.y, pulse.progress * (pulse.radius - 0.01f) + 0.01f);
    drawCircle(canvas, ring, 0, 0);
    canvas.setColor(1, 1, 1, 1);
}

void drawScene(scene::Canvas& canvas, const engine::World& world,
               const engine::InfoDisplay& display, bool paused, bool labels) {
    entityPass(canvas, world);
    worldPass(canvas, world);
    drawRobots(canvas, world);
    if (labels) {
        labelPass(canvas, world);
    }
    if (paused) {
        canvas.screenText(kPausedTextColumn, kPausedTextRow, kPausedText);
    }
    messagePass(canvas, display);
    // Must stay last: a canvas may still be holding vertices from any pass above.
    canvas.flush();
}

}  // namespace ORVEX::scene
