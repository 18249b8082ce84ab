/*
 * Turns a glyph table into OpenGL display lists numbered by character code, so that drawing a
 * string is a single call with its bytes as list offsets. A non-zero `base_` marks the lists as
 * built, and drawing does nothing without them.
 */
#include "apps/simulator/BitmapFont.h"

#include <GL/gl.h>

#include "scene/GlyphTable8x13.h"

namespace ORVEX::simulator {

bool BitmapFont::create() {
    destroy();
    const GLuint base = glGenLists(256);
    if (base == 0) {
        return false;
    }
    // The glyph rows are packed one byte each; with the default alignment of 4, OpenGL would skip
    // three bytes after every row.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (int code = 0; code < 256; ++code) {
        // glBitmap takes the rows bottom first.
        GLubyte rows[scene::kGlyphHeight];
        for (int r = 0; r < scene::kGlyphHeight; ++r) {
            rows[r] = scene::kGlyphTable8x13[code][scene::kGlyphHeight - 1 - r];
        }
        glNewList(base + static_cast<GLuint>(code), GL_COMPILE);
        glBitmap(scene::kGlyphWidth, scene::kGlyphHeight, 0.0f,
                 static_cast<GLfloat>(scene::kGlyphDescent),
                 static_cast<GLfloat>(scene::kGlyphWidth), 0.0f, rows);
        glEndList();
    }
    base_ = base;
    return true;
}

void BitmapFont::destroy() {
    if (base_ != 0) {
        glDeleteLists(base_, 256);
        base_ = 0;
    }
}

void BitmapFont::draw(const std::string& text) const {
    if (base_ == 0 || text.empty()) {
        return;
    }
    // Saves the list base, so that other users of display lists find theirs unchanged. Byte 65
    // calls list `base_` + 65.
    glPushAttrib(GL_LIST_BIT);
    glListBase(base_);
    glCallLists(static_cast<GLsizei>(text.size()), GL_UNSIGNED_BYTE, text.data());
    glPopAttrib();
}

}  // namespace ORVEX::simulator
