#include "apps/simulator/GlCanvas.h"

#include <GL/gl.h>

namespace ORVEX::simulator {

namespace {

GLenum glPrimitive(scene::Primitive primitive) {
    switch (primitive) {
        case scene::Primitive::Lines:
            return GL_LINES;
        case scene::Primitive::Points:
            return GL_POINTS;
        case scene::Primitive::Quads:
            return GL_QUADS;
    }
    return GL_POINTS;
}

// Vertices a block of the kind uses in whole primitives (a trailing part is not drawn, as in
// immediate mode).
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
    glLineWidth(width);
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
    // Drop an incomplete primitive at the block's end so that the next block's vertices do
    // not pair with it.
    const size_t count = positions_.size() / 3 - blockStart_;
    const size_t used = usedVertices(primitive_, count);
    positions_.resize((blockStart_ + used) * 3);
    colors_.resize((blockStart_ + used) * 4);
}

void GlCanvas::vertex(float x, float y) {
    if (!open_) {
        return;  // a vertex outside a block draws nothing
    }
    positions_.insert(positions_.end(), {x, y, 0.0f});
    colors_.insert(colors_.end(), color_, color_ + 4);
}

void GlCanvas::flush() {
    if (open_) {
        end();
    }
    if (!positions_.empty()) {
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        glVertexPointer(3, GL_FLOAT, 0, positions_.data());
        glColorPointer(4, GL_FLOAT, 0, colors_.data());
        glDrawArrays(glPrimitive(primitive_), 0, static_cast<GLsizei>(positions_.size() / 3));
        glDisableClientState(GL_COLOR_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
        positions_.clear();
        colors_.clear();
        colorSent_ = false;  // the current colour is undefined after drawing a colour array
    }
    if (!colorSent_) {
        glColor4f(color_[0], color_[1], color_[2], color_[3]);
        colorSent_ = true;
    }
}

void GlCanvas::text(float x, float y, const std::string& text) {
    flush();
    glRasterPos3f(x, y, 0.0f);
    font_.draw(text);
}

void GlCanvas::screenText(int column, int row, const std::string& text) {
    flush();
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // Rows count down from the top edge, as on the screen.
    glOrtho(0, viewport[2], viewport[3], 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glRasterPos2i(column, row);
    font_.draw(text);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

}  // namespace ORVEX::simulator
