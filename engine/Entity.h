#pragma once

#include "util/Clock.h"
#include "util/DeadlineTimer.h"

namespace ORVEX::engine {

// A collectable item: a 0.1 x 0.1 square whose lower-left corner (x, y) is also the point
// a robot must come near to collect it. Its value travels to the collector as the event code.
struct Entity {
    float x = 0;
    float y = 0;
    int value = 0;
    bool alive = true;
    // Alive after the latest life-cycle advance, before robots collected in that frame: what
    // the drawing of the frame shows.
    bool shown = false;
    int lifetime = 0;            // ms alive before vanishing by itself; 0 or less: until collected
    DeadlineTimer lifeTimer;     // interval = lifetime
    DeadlineTimer respawnTimer;  // interval = respawn delay, ms
};

// Advances the entity's life cycle by one frame on `clock`: respawn when its respawn timer
// has run out, vanish when its life timer has run out and it has a lifetime. Sets `shown`.
void advanceEntity(Entity& entity, const Clock& clock);

}  // namespace ORVEX::engine
