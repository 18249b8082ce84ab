#pragma once

#include "engine/Entity.h"

namespace ORVEX::scene {

class Canvas;

// Draws the entity when its latest life-cycle advance showed it (Entity::shown), as a filled
// 0.1 x 0.1 square from its corner: green for a positive value, red for a negative one, white
// for zero. The colour is white afterwards; an entity not shown draws nothing at all.
void drawEntity(Canvas& canvas, const engine::Entity& entity);

}  // namespace ORVEX::scene
