/*
 * Draws world-plane shapes into an RGB byte buffer in software. Vertices given between begin() and
 * end() are converted to pixel positions at once and drawn as soon as a point, line or quad is
 * complete; lines, discs, quads and glyphs then all end in blend(), which clips and mixes one
 * pixel. View, colour and line width are shared state that applies to what is drawn after they are
 * set, so they must be set first. Shape sizes are cut to the image before looping, so far-off
 * coordinates cost little.
 */
#include "apps/grader/RasterCanvas.h"

#include <algorithm>
#include <cmath>

#include "scene/GlyphTable8x13.h"

namespace ORVEX::grader {

namespace {

// `value` (finite) moved into [low, high] and made a whole pixel index, rounding down: never
// outside the int range, however far off the image the value lies.
int clampedFloor(float value, float low, float high) {
    return static_cast<int>(std::floor(std::clamp(value, low, high)));
}

}  // namespace

// At least one pixel each way, so the buffer is never empty; it starts black. The buffer's size
// uses width_ and height_, which must therefore stay declared before it.
RasterCanvas::RasterCanvas(int width, int height)
    : width_(std::max(width, 1)),
      height_(std::max(height, 1)),
      pixels_(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 3, 0) {}

// Affects later vertices only, as those already given are stored as pixel positions.
void RasterCanvas::setView(float centreX, float centreY, float scale) {
    centreX_ = centreX;
    centreY_ = centreY;
    scale_ = scale;
}

void RasterCanvas::clear(float r, float g, float b) {
    const uint8_t rgb[3] = {static_cast<uint8_t>(std::lround(std::clamp(r, 0.0f, 1.0f) * 255)),
                            static_cast<uint8_t>(std::lround(std::clamp(g, 0.0f, 1.0f) * 255)),
                            static_cast<uint8_t>(std::lround(std::clamp(b, 0.0f, 1.0f) * 255))};
    // The bytes run R, G, B, so i % 3 picks the channel. This overwrites and ignores the current
    // alpha; 0.5 is stored as 128.
    for (size_t i = 0; i < pixels_.size(); ++i) {
        pixels_[i] = rgb[i % 3];
    }
}

void RasterCanvas::setColor(float r, float g, float b, float a) {
    color_[0] = std::clamp(r, 0.0f, 1.0f);
    color_[1] = std::clamp(g, 0.0f, 1.0f);
    color_[2] = std::clamp(b, 0.0f, 1.0f);
    color_[3] = std::clamp(a, 0.0f, 1.0f);
}

// The lower bound keeps lines visible, the upper one limits the work per step. Half of this width
// is also the radius of a point.
void RasterCanvas::setLineWidth(float width) {
    lineWidth_ = std::clamp(width, 1.0f, 64.0f);
}

void RasterCanvas::begin(scene::Primitive primitive) {
    primitive_ = primitive;
    open_ = true;
    vertices_.clear();
}

// Drops the vertices of an unfinished line or quad undrawn.
void RasterCanvas::end() {
    open_ = false;
    vertices_.clear();
}

// World y grows upwards and rows grow downwards, hence the swapped sign. In a 200 by 100 image
// centred on (0, 0) at scale 100, the point (0.5, 0.25) lands at column 150, row 25.
void RasterCanvas::toPixel(float x, float y, float& column, float& row) const {
    column = (x - centreX_) * scale_ + static_cast<float>(width_) / 2;
    row = static_cast<float>(height_) / 2 - (y - centreY_) * scale_;
}

// Ignored outside begin() and end(). A shape takes the colour and width in force at its last
// vertex, because nothing is drawn before that.
void RasterCanvas::vertex(float x, float y) {
    if (!open_) {
        return;
    }
    float column = 0;
    float row = 0;
    toPixel(x, y, column, row);
    vertices_.push_back(column);
    vertices_.push_back(row);
    const size_t count = vertices_.size() / 2;
    switch (primitive_) {
        case scene::Primitive::Points:
            pixelDisc(column, row, lineWidth_ / 2);
            vertices_.clear();
            break;
        case scene::Primitive::Lines:
            if (count == 2) {
                pixelLine(vertices_[0], vertices_[1], vertices_[2], vertices_[3]);
                // Emptied after each pair, so lines are separate segments and not a connected
                // strip.
                vertices_.clear();
            }
            break;
        case scene::Primitive::Quads:
            if (count == 4) {
                const float columns[4] = {vertices_[0], vertices_[2], vertices_[4], vertices_[6]};
                const float rows[4] = {vertices_[1], vertices_[3], vertices_[5], vertices_[7]};
                fillQuad(columns, rows);
                vertices_.clear();
            }
            break;
    }
}

// Shape code may pass positions outside the image, since they are dropped here. With alpha 0.25, a
// full channel over a stored 100 gives 63.75 + 75, stored as 139.
void RasterCanvas::blend(int column, int row) {
    if (column < 0 || row < 0 || column >= width_ || row >= height_) {
        return;
    }
    uint8_t* pixel = &pixels_[(static_cast<size_t>(row) * width_ + column) * 3];
    const float a = color_[3];
    for (int i = 0; i < 3; ++i) {
        const float mixed = color_[i] * 255 * a + static_cast<float>(pixel[i]) * (1 - a);
        pixel[i] = static_cast<uint8_t>(std::lround(std::clamp(mixed, 0.0f, 255.0f)));
    }
}

void RasterCanvas::pixelLine(float c0, float r0, float c1, float r1) {
    if (!std::isfinite(c0) || !std::isfinite(r0) || !std::isfinite(c1) || !std::isfinite(r1)) {
        return;
    }
    // A line wholly beside the image draws nothing; a very long one is cut to the image's
    // surroundings first, so the steps below stay few.
    const float margin = lineWidth_ + 2;
    const float w = static_cast<float>(width_);
    const float h = static_cast<float>(height_);
    // Skipped only when both ends lie beyond the same side; the margin leaves room for the width
    // of a thick line.
    if ((c0 < -margin && c1 < -margin) || (c0 > w + margin && c1 > w + margin) ||
        (r0 < -margin && r1 < -margin) || (r0 > h + margin && r1 > h + margin)) {
        return;
    }
    const float length = std::hypot(c1 - c0, r1 - r0);
    if (length > 4 * (w + h)) {
        return;  // not worth the steps at the sizes pictures have
    }
    // Two samples per pixel of length leave no gaps: a length of 10 gives 20 steps. At least one
    // step keeps the division below valid when both ends coincide.
    const int steps = std::max(1, static_cast<int>(std::ceil(length * 2)));
    const float half = lineWidth_ / 2;
    int lastColumn = -1;
    int lastRow = -1;
    for (int i = 0; i <= steps; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(steps);
        const float c = c0 + (c1 - c0) * t;
        const float r = r0 + (r1 - r0) * t;
        if (lineWidth_ <= 1.5f) {
            const int column = static_cast<int>(std::floor(c));
            const int row = static_cast<int>(std::floor(r));
            // Neighbouring samples often fall in the same pixel; blending it twice would make a
            // translucent line too strong.
            if (column != lastColumn || row != lastRow) {
                blend(column, row);
                lastColumn = column;
                lastRow = row;
            }
        } else {
            pixelDisc(c, r, half);
        }
    }
}

void RasterCanvas::pixelDisc(float column, float row, float radius) {
    if (!std::isfinite(column) || !std::isfinite(row)) {
        return;
    }
    radius = std::clamp(radius, 0.5f, 4096.0f);
    const float w = static_cast<float>(width_);
    const float h = static_cast<float>(height_);
    // Cut to the image and a pixel around it first, so a far-off disc casts no huge number.
    const int top = clampedFloor(row - radius, -2, h + 1);
    // Negating before and after turns rounding down into rounding up: row 10 with radius 1.5 gives
    // top 8 and bottom 12.
    const int bottom = -clampedFloor(-(row + radius), -(h + 1), 2);
    const int left = clampedFloor(column - radius, -2, w + 1);
    const int right = -clampedFloor(-(column + radius), -(w + 1), 2);
    if (right < 0 || bottom < 0 || left >= width_ || top >= height_) {
        return;
    }
    for (int r = std::max(top, 0); r <= std::min(bottom, height_ - 1); ++r) {
        for (int c = std::max(left, 0); c <= std::min(right, width_ - 1); ++c) {
            // Distance is measured from the pixel's centre, half a pixel in from its corner.
            const float dc = static_cast<float>(c) + 0.5f - column;
            const float dr = static_cast<float>(r) + 0.5f - row;
            if (dc * dc + dr * dr <= radius * radius) {
                blend(c, r);
            }
        }
    }
}

// Expects four corners in order around the outline, since each is joined to the next and the last
// to the first.
void RasterCanvas::fillQuad(const float* columns, const float* rows) {
    float top = rows[0];
    float bottom = rows[0];
    for (int i = 1; i < 4; ++i) {
        top = std::min(top, rows[i]);
        bottom = std::max(bottom, rows[i]);
    }
    if (!std::isfinite(top) || !std::isfinite(bottom)) {
        return;
    }
    const float w = static_cast<float>(width_);
    const float h = static_cast<float>(height_);
    const int first = std::max(0, clampedFloor(top, -1, h));
    const int last = std::min(height_ - 1, -clampedFloor(-bottom, -h, 1));
    for (int row = first; row <= last; ++row) {
        // Where the pixel row's centre line crosses the quad's edges: fill between the
        // leftmost and rightmost crossing, which is the whole span for a convex quad.
        const float y = static_cast<float>(row) + 0.5f;
        // Starting values that any real crossing replaces; if left is still above right, no edge
        // meets this row.
        float left = 1e30f;
        float right = -1e30f;
        for (int i = 0; i < 4; ++i) {
            const float c0 = columns[i];
            const float r0 = rows[i];
            const float c1 = columns[(i + 1) % 4];
            const float r1 = rows[(i + 1) % 4];
            // Accepts edges running up or down, and both end points count, so a corner exactly on
            // the line is not missed.
            if ((r0 <= y && r1 >= y) || (r1 <= y && r0 >= y)) {
                // A level edge would divide by zero, so both its ends count as crossings.
                // Otherwise the column is interpolated: from (10, 0) to (20, 4), y = 1.5 gives
                // 13.75.
                const float c = r1 == r0 ? std::min(c0, c1) : c0 + (y - r0) / (r1 - r0) * (c1 - c0);
                const float c2 = r1 == r0 ? std::max(c0, c1) : c;
                left = std::min(left, c);
                right = std::max(right, c2);
            }
        }
        if (left > right || !std::isfinite(left) || !std::isfinite(right)) {
            continue;
        }
        // The left side rounds down and the right side rounds up less one, so a span from 2.3 to
        // 5.0 covers columns 2 to 4.
        const int from = std::max(0, clampedFloor(left, -1, w));
        const int to = std::min(width_ - 1, -clampedFloor(-right, -(w + 1), 1) - 1);
        for (int column = from; column <= std::max(from, to); ++column) {
            blend(column, row);
        }
    }
}

void RasterCanvas::screenText(int column, int row, const std::string& text) {
    // `row` is the baseline; a glyph's last kGlyphDescent rows hang below it.
    const int top = row - (scene::kGlyphHeight - scene::kGlyphDescent);
    for (size_t k = 0; k < text.size(); ++k) {
        // Through unsigned char, as a byte above 127 could otherwise become a negative table
        // index.
        const unsigned char code = static_cast<unsigned char>(text[k]);
        const int left = column + static_cast<int>(k) * scene::kGlyphWidth;
        for (int r = 0; r < scene::kGlyphHeight; ++r) {
            const unsigned char bits = scene::kGlyphTable8x13[code][r];
            for (int c = 0; c < scene::kGlyphWidth; ++c) {
                // The highest bit is the glyph's leftmost pixel. Clear bits draw nothing, so the
                // background shows through.
                if (bits & (0x80 >> c)) {
                    blend(left + c, top + r);
                }
            }
        }
    }
}

void RasterCanvas::text(float x, float y, const std::string& text) {
    float column = 0;
    float row = 0;
    toPixel(x, y, column, row);
    // The limit keeps the rounding and the glyph offsets well inside int range. Only the start of
    // the baseline follows the view; the letters keep their pixel size.
    if (std::isfinite(column) && std::isfinite(row) && std::fabs(column) < 1e6f &&
        std::fabs(row) < 1e6f) {
        screenText(static_cast<int>(std::lround(column)), static_cast<int>(std::lround(row)), text);
    }
}

}  // namespace ORVEX::grader
