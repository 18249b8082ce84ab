/*
 * Draws one frame as a fixed series of passes, later ones over earlier ones. Stepping the robots
 * is part of drawing: drawScene() does it between the world and the labels, and shows the paused
 * text instead while paused. The passes also tidy up, taking out at most one expired pulse and one
 * expired message per frame.
 */
#include "sim/host/ScenePasses.h"

#include <string>

#include "sim/graphics/Canvas.h"
#include "sim/graphics/Circle.h"
#include "sim/world/Simulation.h"

namespace ORVEX::host {

void entityPass(world::World& world, graphics::Canvas& canvas) {
    for (world::Entity& entity : world.entities) {
        world::refresh(entity, canvas);
    }
}

void worldPass(world::World& world, graphics::Canvas& canvas) {
    for (const world::Light& light : world.lights) {
        drawLight(canvas, light, 0, 0);
    }
    for (const auto& shape : world.shapes) {
        if (shape) {
            shape->draw(canvas, 0, 0, 0);
        }
    }
    for (auto it = world.pulses.begin(); it != world.pulses.end(); ++it) {
        if (drawPulse(canvas, *it)) {
            // Erasing can invalidate the iterator, so the pass ends here; pulses behind this one
            // are next drawn in the following frame.
            world.pulses.erase(it);
            return;
        }
    }
}

void messagePass(world::InfoDisplay& display, graphics::Canvas& canvas, int64_t now) {
    for (auto it = display.messages.begin(); it != display.messages.end(); ++it) {
        canvas.text(it->x, it->y, it->text);
        // Checked after drawing, so an expired message is still shown in the frame that removes
        // it.
        if (now >= it->expiresAt) {
            display.messages.erase(it);
            return;
        }
    }
}

void labelPass(const world::World& world, graphics::Canvas& canvas) {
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

void drawLight(graphics::Canvas& canvas, const world::Light& light, float dx, float dy) {
    // Sixteen rings have 15 gaps: a light of radius 1.51 gets a step of 0.1, with rings from 0.01
    // out to 1.51.
    const float ringStep = (light.radius - 0.01f) / 15.0f;
    for (int i = 0; i < 16; ++i) {
        const float fi = static_cast<float>(i);
        // 0.033266667 is 0.499 / 15: ring 0 is grey 0.5, ring 15 grey 0.001.
        const float grey = 0.5f - fi * 0.033266667f;
        canvas.setColor(grey, grey, grey, 1);
        const graphics::Circle ring(light.x, light.y, fi * ringStep + 0.01f);
        ring.draw(canvas, dx, dy, 0);
    }
    canvas.setColor(1, 1, 1, 1);
}

bool drawPulse(graphics::Canvas& canvas, const world::Pulse& pulse) {
    const float p = pulse.timer.progress();
    canvas.setColor(pulse.red, pulse.green, pulse.blue, 1);
    // Grows from 0.01 at progress 0 to the full radius at progress 1; radius 2.01 at progress 0.5
    // gives 1.01.
    const graphics::Circle ring(pulse.x, pulse.y, p * (pulse.radius - 0.01f) + 0.01f);
    ring.draw(canvas, 0, 0, 0);
    canvas.setColor(1, 1, 1, 1);
    // Tells worldPass() to remove the pulse, which has by then been drawn one last time.
    return pulse.timer.expired();
}

void drawScene(world::World& world, world::InfoDisplay& display, graphics::Canvas& canvas,
               bool paused, int64_t now, bool labels) {
    entityPass(world, canvas);
    worldPass(world, canvas);
    if (paused) {
        canvas.text(0, 0, kPausedText);
    } else {
        world::stepAllRobots(world, canvas, display);
    }
    if (labels) {
        labelPass(world, canvas);
    }
    // After the step, so the step of a frame uses the rate of the last completed second.
    display.countFrame(now);
    messagePass(display, canvas, now);
}

}  // namespace ORVEX::host
