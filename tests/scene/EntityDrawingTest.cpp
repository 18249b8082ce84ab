#include <gtest/gtest.h>

#include <vector>

#include "engine/Entity.h"
#include "scene/EntityDrawing.h"
#include "scene/RecordingCanvas.h"

namespace ORVEX::scene {
namespace {

// A shown entity is a filled 0.1 square from its corner in its value's colour, then white, even
// when a robot collected it after the advance that showed it; one the latest life-cycle
// advance did not show draws nothing, not even a colour.
TEST(EntityDrawing, ShownEntitiesAreSquaresColouredByValue) {
    struct Case {
        int value;
        bool shown;
        bool alive;
        RecordingCanvas::Color colour;
    };
    const Case cases[] = {{-1, true, true, {1, 0, 0, 1}},
                          {0, true, true, {1, 1, 1, 1}},
                          {7, true, true, {0, 1, 0, 1}},
                          {7, true, false, {0, 1, 0, 1}},  // collected in this frame
                          {7, false, true, {}}};
    for (const Case& c : cases) {
        engine::Entity e;
        e.x = 1;
        e.y = 2;
        e.value = c.value;
        e.shown = c.shown;
        e.alive = c.alive;
        RecordingCanvas canvas;
        drawEntity(canvas, e);
        if (!c.shown) {
            EXPECT_TRUE(canvas.calls().empty());
            continue;
        }
        EXPECT_EQ(canvas.blockCount(Primitive::Quads), 1) << c.value;
        EXPECT_EQ(canvas.vertices(), (std::vector<float>{1, 2, 1.1f, 2, 1.1f, 2.1f, 1, 2.1f}));
        const auto& first = canvas.calls().front();
        EXPECT_EQ((RecordingCanvas::Color{first.v[0], first.v[1], first.v[2], first.v[3]}),
                  c.colour)
            << c.value;
        EXPECT_EQ(canvas.currentColor(), (RecordingCanvas::Color{1, 1, 1, 1}));
    }
}

}  // namespace
}  // namespace ORVEX::scene
