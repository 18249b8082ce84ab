#pragma once

#include <vector>

#include "apps/simulator/BitmapFont.h"
#include "scene/Canvas.h"

namespace ORVEX::simulator {

// The drawing interface implemented with OpenGL 1.1 vertex arrays, in the plane z = 0 of the
// current model-view matrix. Needs the window's context current; text needs a font that was
// created in that context.
//
// Vertices are not sent one call each: they collect, with the colour current when each was
// given, in arrays that go out in one glDrawArrays while the primitive kind stays the same.
// Lines, points and quads are independent primitives, so joining the blocks of one kind that
// follow each other draws the same pixels in the same order. The arrays go out before a
// change of primitive kind or line width, before text, and at flush(), which the frame calls
// before the buffers are swapped.
class GlCanvas final : public scene::Canvas {
  public:
    explicit GlCanvas(const BitmapFont& font) : font_(font) {}

    void setColor(float r, float g, float b, float a) override;
    void setLineWidth(float width) override;
    void begin(scene::Primitive primitive) override;
    void end() override;
    void vertex(float x, float y) override;
    void text(float x, float y, const std::string& text) override;
    // Under a pixel projection of the current viewport; both matrices are restored after.
    void screenText(int column, int row, const std::string& text) override;
    // Draws what has collected; GL state is as if every vertex had been sent as it came.
    void flush() override;

  private:
    const BitmapFont& font_;
    float color_[4] = {1, 1, 1, 1};
    bool colorSent_ = false;  // color_ is GL's current colour
    scene::Primitive primitive_ = scene::Primitive::Lines;
    std::vector<float> positions_;  // x, y, 0 per vertex
    std::vector<float> colors_;     // r, g, b, a per vertex
    size_t blockStart_ = 0;         // vertices before the open block
    bool open_ = false;             // between begin and end
};

}  // namespace ORVEX::simulator
