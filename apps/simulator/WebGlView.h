#pragma once

#include <string>
#include <vector>

namespace ORVEX::simulator {

// The page's stand-in for the OpenGL 1.1 state the window host draws with, on WebGL 1: the
// projection and model-view matrices, the viewport, the line width, the raster position of
// bitmap text and one small shader program that draws coloured vertices and glyphs. The web
// files of the window host (WindowGlWeb.cpp, GlCanvasWeb.cpp, BitmapFontWeb.cpp) share it as
// the native ones share the OpenGL context. Needs the canvas's WebGL context current.
class WebGlView {
  public:
    // What a block of coloured vertices is drawn as. Quads become two triangles each.
    enum class Mode { Lines, Points, Quads };

    // The one view of the program.
    static WebGlView& instance();

    // Compiles the shader program and makes its buffer. False (with one line on standard
    // error) when WebGL refuses the program.
    bool create();

    // Viewport of width x height pixels (height 0 taken as 1) and the perspective projection
    // of 45 degrees vertically, near plane 0.1, far plane 100, as the native window has.
    void resize(int width, int height);
    // Clears the frame to the clear colour and sets the model-view matrix to a translation.
    void beginFrame(float x, float y, float z);
    int width() const { return width_; }
    int height() const { return height_; }
    // The model-view translation and the vertical field of view (degrees) of the frame.
    const float* translation() const { return translation_; }
    static constexpr double kFieldOfView = 45.0;

    // Draws `count` vertices (x, y, z at `positions`, r, g, b, a at `colors`) as `mode` under
    // the current matrices, lines `lineWidth` pixels wide.
    void draw(Mode mode, const float* positions, const float* colors, size_t count);
    void setLineWidth(float width) { lineWidth_ = width; }

    // Sets the raster position to the point (x, y, z) under the current matrices, or to the
    // window pixel (x, y) counted from the bottom left when `window`; a point outside the view
    // makes it invalid, and text at an invalid position draws nothing. The colour of the text
    // drawn there is `rgba`, the current colour when the position was set.
    void setRasterPosition(float x, float y, float z, bool window, const float rgba[4]);
    // The glyph texture of the message font (8 x 13 glyphs of codes 0 .. 255); 0 on failure.
    unsigned createGlyphTexture();
    void deleteTexture(unsigned texture);
    // Draws `text` with glyph texture `texture` at the raster position, each glyph's baseline
    // there, and advances the position by 8 pixels a glyph.
    void drawText(unsigned texture, const std::string& text);

  private:
    WebGlView() = default;
    // Uploads `vertices` (x, y, z, r, g, b, a, s, t each) and draws them as `glMode` under
    // `matrix`, textured with `texture` when it is not 0.
    void submit(unsigned glMode, const std::vector<float>& vertices, const float* matrix,
                unsigned texture);
    // The current model-view-projection matrix (column-major).
    void modelViewProjection(float out[16]) const;
    // The matrix that maps window pixels (origin bottom left) to clip space.
    void windowMatrix(float out[16]) const;
    // Where the point lands in window pixels; false when it lies outside the clip volume.
    bool toWindow(const float mvp[16], float x, float y, float z, float& wx, float& wy) const;

    unsigned program_ = 0;
    unsigned buffer_ = 0;
    int matrixUniform_ = -1;
    int texturedUniform_ = -1;
    int width_ = 1;
    int height_ = 1;
    float projection_[16] = {};
    float translation_[3] = {0, 0, 0};
    float lineWidth_ = 1;
    bool rasterValid_ = false;
    float raster_[2] = {0, 0};
    float rasterColor_[4] = {1, 1, 1, 1};
    std::vector<float> scratch_;
};

}  // namespace ORVEX::simulator
