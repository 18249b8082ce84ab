#include "engine/Entity.h"

#include "scene/Canvas.h"

namespace ORVEX::engine {

void advanceEntity(Entity& entity, const Clock& clock) {
    entity.shown = false;
    if (!entity.alive) {
        if (!entity.respawnTimer.expired(clock)) {
            return;
        }
        entity.alive = true;
        entity.lifeTimer.start(clock);
    }
    if (entity.lifeTimer.expired(clock) && entity.lifetime > 0) {
        entity.alive = false;
        entity.respawnTimer.start(clock);
        return;
    }
    entity.shown = true;
}

void drawEntity(scene::Canvas& canvas, const Entity& entity) {
    if (!entity.shown) {
        return;
    }
    if (entity.value > 0) {
        canvas.setColor(0, 1, 0, 1);
    } else if (entity.value < 0) {
        canvas.setColor(1, 0, 0, 1);
    } else {
        canvas.setColor(1, 1, 1, 1);
    }
    canvas.begin(scene::Primitive::Quads);
    canvas.vertex(entity.x, entity.y);
    canvas.vertex(entity.x + 0.1f, entity.y);
    canvas.vertex(entity.x + 0.1f, entity.y + 0.1f);
    canvas.vertex(entity.x, entity.y + 0.1f);
    canvas.end();
    canvas.setColor(1, 1, 1, 1);
}

}  // namespace ORVEX::engine
