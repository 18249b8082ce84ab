#include "sim/host/GlCanvas.h"

#include <GL/gl.h>

namespace ORVEX::host {

void GlCanvas::setColor(float r, float g, float b, float a) {
    glColor4f(r, g, b, a);
}

void GlCanvas::setLineWidth(float width) {
    glLineWidth(width);
}

void GlCanvas::begin(graphics::Primitive primitive) {
    switch (primitive) {
        case graphics::Primitive::Lines:
            glBegin(GL_LINES);
            break;
        case graphics::Primitive::Points:
            glBegin(GL_POINTS);
            break;
        case graphics::Primitive::Quads:
            glBegin(GL_QUADS);
            break;
    }
}

void GlCanvas::end() {
    glEnd();
}

void GlCanvas::vertex(float x, float y) {
    glVertex3f(x, y, 0.0f);
}

void GlCanvas::text(float x, float y, const std::string& text) {
    glRasterPos3f(x, y, 0.0f);
    font_.draw(text);
}

}  // namespace ORVEX::host
