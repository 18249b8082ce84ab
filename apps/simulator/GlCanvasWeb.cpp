// The drawing interface in a web page: the blocks of GlCanvas.cpp, collected the same way and
// drawn through WebGlView on WebGL (quads as triangles, wide lines as quads).

#include "apps/simulator/GlCanvas.h"
#include "apps/simulator/WebGlView.h"

namespace ORVEX::simulator {

namespace {

WebGlView::Mode viewMode(scene::Primitive primitive) {
    switch (primitive) {
        case scene::Primitive::Lines:
            return WebGlView::Mode::Lines;
        case scene::Primitive::Points:
            return WebGlView::Mode::Points;
        case scene::Primitive::Quads:
            return WebGlView::Mode::Quads;
    }
    return WebGlView::Mode::Points;
}

// Vertices a block of the kind uses in whole primitives (a trailing part is not drawn).
size_t usedVertices(scene::Primitive primitive, size_t count) {
    switch (primitive) {
        case scene::Primitive::Lines:
            return count - count % 2;
        case scene::Primitive::Quads:
            return count - count % 4;
        case scene::Primitive::Points:
            break;
    }
    return count;
}

}  // namespace

void GlCanvas::setColor(float r, float g, float b, float a) {
    color_[0] = r, color_[1] = g, color_[2] = b, color_[3] = a;
    colorSent_ = false;
}

void GlCanvas::setLineWidth(float width) {
    flush();
    WebGlView::instance().setLineWidth(width);
}

void GlCanvas::begin(scene::Primitive primitive) {
    if (primitive != primitive_) {
        flush();
        primitive_ = primitive;
    }
    open_ = true;
    blockStart_ = positions_.size() / 3;
}

void GlCanvas::end() {
    if (!open_) {
        return;
    }
    open_ = false;
    const size_t count = positions_.size() / 3 - blockStart_;
    const size_t used = usedVertices(primitive_, count);
    positions_.resize((blockStart_ + used) * 3);
    colors_.resize((blockStart_ + used) * 4);
}

void GlCanvas::vertex(float x, float y) {
    if (!open_) {
        return;
    }
    positions_.insert(positions_.end(), {x, y, 0.0f});
    colors_.insert(colors_.end(), color_, color_ + 4);
}

void GlCanvas::flush() {
    if (open_) {
        end();
    }
    if (!positions_.empty()) {
        WebGlView::instance().draw(viewMode(primitive_), positions_.data(), colors_.data(),
                                   positions_.size() / 3);
        positions_.clear();
        colors_.clear();
    }
    colorSent_ = true;
}

void GlCanvas::text(float x, float y, const std::string& text) {
    flush();
    WebGlView::instance().setRasterPosition(x, y, 0.0f, false, color_);
    font_.draw(text);
}

void GlCanvas::screenText(int column, int row, const std::string& text) {
    flush();
    // Rows count down from the top edge, as on the screen.
    WebGlView& view = WebGlView::instance();
    view.setRasterPosition(static_cast<float>(column), static_cast<float>(view.height() - row),
                           0.0f, true, color_);
    font_.draw(text);
}

}  // namespace ORVEX::simulator
