/*
 * Passes canvas calls on to OpenGL immediate mode, where vertices count only between begin() and
 * end(); text is drawn by the font at the raster position set just before.
 */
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

void GlCanvas::screenText(int column, int row, const std::string& text) {
    // Entries 2 and 3 are the viewport's width and height, so one unit of the projection below is
    // one pixel.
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
    // The raster position is transformed by the matrices current at this call, so both must be set
    // up by now.
    glRasterPos2i(column, row);
    font_.draw(text);
    // A pop acts on the stack of the current matrix mode, hence model-view first, then projection.
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

}  // namespace ORVEX::host
