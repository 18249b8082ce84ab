#pragma once

#include "sim/graphics/Canvas.h"
#include "sim/host/BitmapFont.h"

namespace ORVEX::host {

// The drawing interface implemented with OpenGL immediate mode, in the plane z = 0 of the
// current model-view matrix. Needs the window's context current; text needs a font that was
// created in that context.
class GlCanvas final : public graphics::Canvas {
  public:
    explicit GlCanvas(const BitmapFont& font) : font_(font) {}

    void setColor(float r, float g, float b, float a) override;
    void setLineWidth(float width) override;
    void begin(graphics::Primitive primitive) override;
    void end() override;
    void vertex(float x, float y) override;
    void text(float x, float y, const std::string& text) override;
    // Under a pixel projection of the current viewport; both matrices are restored after.
    void screenText(int column, int row, const std::string& text) override;

  private:
    const BitmapFont& font_;
};

}  // namespace ORVEX::host
