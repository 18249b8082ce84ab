#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "scene/Canvas.h"

namespace ORVEX::grader {

// A canvas that draws into an RGB image in memory, with no window and no OpenGL: the world
// plane shown by an orthographic view (world point `centre` in the image's middle, `scale`
// pixels per world unit, y up), lines of the set width, points, filled quads and the
// message font. Colours with an alpha below 1 are blended over what is there. Everything
// outside the image is clipped.
class RasterCanvas final : public scene::Canvas {
  public:
    RasterCanvas(int width, int height);

    // The view: world point (centreX, centreY) in the image's middle, `scale` pixels per unit.
    void setView(float centreX, float centreY, float scale);
    // Fills the whole image with a colour (0 .. 1 each).
    void clear(float r, float g, float b);

    void setColor(float r, float g, float b, float a) override;
    void setLineWidth(float width) override;
    void begin(scene::Primitive primitive) override;
    void end() override;
    void vertex(float x, float y) override;
    void text(float x, float y, const std::string& text) override;
    void screenText(int column, int row, const std::string& text) override;

    // Pixel coordinates of a world point (column from the left, row from the top).
    void toPixel(float x, float y, float& column, float& row) const;
    // A straight line between two pixel positions in the current colour and width.
    void pixelLine(float c0, float r0, float c1, float r1);
    // A filled disc of `radius` pixels around a pixel position, in the current colour.
    void pixelDisc(float column, float row, float radius);

    int width() const { return width_; }
    int height() const { return height_; }
    // Rows top to bottom, three bytes (R, G, B) per pixel.
    const std::vector<uint8_t>& pixels() const { return pixels_; }

  private:
    void blend(int column, int row);
    void fillQuad(const float* columns, const float* rows);

    int width_;
    int height_;
    std::vector<uint8_t> pixels_;
    float centreX_ = 0;
    float centreY_ = 0;
    float scale_ = 100;
    float color_[4] = {1, 1, 1, 1};
    float lineWidth_ = 1;
    scene::Primitive primitive_ = scene::Primitive::Lines;
    bool open_ = false;
    std::vector<float> vertices_;  // pixel positions of the open block, column then row
};

}  // namespace ORVEX::grader
