#pragma once

#include <string>

namespace ORVEX::simulator {

// The message font: one OpenGL display list per character code 0 .. 255, each drawing its
// 8 x 13 glyph with glBitmap and advancing the raster position by 8 pixels. The glyphs come
// from the committed table in GlyphTable8x13.cpp. Needs the window's context current for
// `create`, `draw` and `destroy`.
class BitmapFont {
  public:
    BitmapFont() = default;
    BitmapFont(const BitmapFont&) = delete;
    BitmapFont& operator=(const BitmapFont&) = delete;

    // Builds the display lists. Returns false when OpenGL has no lists to give.
    bool create();
    // Deletes the display lists; safe to call when none were built.
    void destroy();
    // Draws `text` as one line at the current raster position, baseline at the raster
    // position, in the current colour. Draws nothing before `create`.
    void draw(const std::string& text) const;

  private:
    unsigned base_ = 0;  // first display list, 0 when none
};

}  // namespace ORVEX::simulator
