#pragma once

#include "util/DeadlineTimer.h"

namespace ORVEX::graphics {
class Canvas;
}

namespace ORVEX::world {

// A collectable item: a 0.1 x 0.1 square whose lower-left corner (x, y) is also the point
// a robot must come near to collect it. Its value travels to the collector as the event code.
struct Entity {
    float x = 0;
    float y = 0;
    int value = 0;
    bool alive = true;
    int lifetime = 0;            // ms alive before vanishing by itself; 0 or less: until collected
    DeadlineTimer lifeTimer;     // interval = lifetime
    DeadlineTimer respawnTimer;  // interval = respawn delay, ms
};

// Advances the entity's life cycle by one frame (respawn when its respawn timer has run
// out, vanish when its life timer has run out and it has a lifetime) and, when it is
// visible afterwards, draws it as a filled square: green for a positive value, red for a
// negative one, white for zero. The colour is white afterwards.
void refresh(Entity& entity, graphics::Canvas& canvas);

}  // namespace ORVEX::world
