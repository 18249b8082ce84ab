/*
 * Steps an item between alive and waiting to respawn, timing each state.
 */
#include "engine/Entity.h"

namespace ORVEX::engine {

void advanceEntity(Entity& entity, const Clock& clock) {
    entity.shown = false;
    if (!entity.alive) {
        if (!entity.respawnTimer.expired(clock)) {
            return;
        }
        entity.alive = true;
        // Restarted before the check below, or the old deadline would end the new life at once.
        entity.lifeTimer.start(clock);
    }
    if (entity.lifeTimer.expired(clock) && entity.lifetime > 0) {
        entity.alive = false;
        entity.respawnTimer.start(clock);
        return;
    }
    entity.shown = true;
}

}  // namespace ORVEX::engine
