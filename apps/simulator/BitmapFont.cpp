#include "apps/simulator/BitmapFont.h"

#include <GL/gl.h>

#include "scene/GlyphTable8x13.h"

namespace ORVEX::host {

bool BitmapFont::create() {
    destroy();
    const GLuint base = glGenLists(256);
    if (base == 0) {
        return false;
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (int code = 0; code < 256; ++code) {
        // glBitmap takes the rows bottom first.
        GLubyte rows[kGlyphHeight];
        for (int r = 0; r < kGlyphHeight; ++r) {
            rows[r] = kGlyphTable8x13[code][kGlyphHeight - 1 - r];
        }
        glNewList(base + static_cast<GLuint>(code), GL_COMPILE);
        glBitmap(kGlyphWidth, kGlyphHeight, 0.0f, static_cast<GLfloat>(kGlyphDescent),
                 static_cast<GLfloat>(kGlyphWidth), 0.0f, rows);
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
    glPushAttrib(GL_LIST_BIT);
    glListBase(base_);
    glCallLists(static_cast<GLsizei>(text.size()), GL_UNSIGNED_BYTE, text.data());
    glPopAttrib();
}

}  // namespace ORVEX::host
