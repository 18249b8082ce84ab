/*
 * Paints one entity as a single quad block whose colour follows the sign of its value, then puts
 * the colour back to white, because later drawing may set no colour itself.
 */
#include "scene/EntityDrawing.h"

#include "scene/Canvas.h"

namespace ORVEX::scene {

void drawEntity(Canvas& canvas, const engine::Entity& entity) {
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
    canvas.begin(Primitive::Quads);
    canvas.vertex(entity.x, entity.y);
    canvas.vertex(entity.x + 0.1f, entity.y);
    canvas.vertex(entity.x + 0.1f, entity.y + 0.1f);
    canvas.vertex(entity.x, entity.y + 0.1f);
    canvas.end();
    canvas.setColor(1, 1, 1, 1);
}

}  // namespace ORVEX::scene
