#pragma once

namespace ORVEX::scene {

// Glyph size of the message font, pixels.
constexpr int kGlyphWidth = 8;
constexpr int kGlyphHeight = 13;
// Rows of a glyph below its baseline.
constexpr int kGlyphDescent = 2;

// The message font: one glyph per character code 0 .. 255, thirteen rows from top to bottom;
// bit 7 of a row is the leftmost pixel. Codes without a glyph are blank.
extern const unsigned char kGlyphTable8x13[256][13];

}  // namespace ORVEX::scene
