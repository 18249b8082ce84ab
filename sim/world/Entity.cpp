/*
 * Runs one frame of an entity's life and draws it if it is visible: each change between dead and
 * alive starts the timer that will end the new state.
 */
#include "sim/world/Entity.h"

#include "sim/graphics/Canvas.h"

namespace ORVEX::world {

void refresh(Entity& entity, graphics::Canvas& canvas) {
    if (!entity.alive) {
        if (!entity.respawnTimer.expired()) {
            return;
        }
        entity.alive = true;
        entity.lifeTimer.start();
    }
    // A respawn above has just restarted lifeTimer, so the wait while dead does not count against
    // the new life.
    if (entity.lifeTimer.expired() && entity.lifetime > 0) {
        entity.alive = false;
        entity.respawnTimer.start();
        return;
    }
    if (entity.value > 0) {
        canvas.setColor(0, 1, 0, 1);
    } else if (entity.value < 0) {
        canvas.setColor(1, 0, 0, 1);
    } else {
        canvas.setColor(1, 1, 1, 1);
    }
    canvas.begin(graphics::Primitive::Quads);
    canvas.vertex(entity.x, entity.y);
    canvas.vertex(entity.x + 0.1f, entity.y);
    canvas.vertex(entity.x + 0.1f, entity.y + 0.1f);
    canvas.vertex(entity.x, entity.y + 0.1f);
    canvas.end();
    canvas.setColor(1, 1, 1, 1);
}

}  // namespace ORVEX::world
