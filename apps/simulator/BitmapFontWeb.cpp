// The message font in a web page: one WebGL texture holding every glyph (WebGL has neither
// display lists nor glBitmap). The page's counterpart of BitmapFont.cpp; `base_` holds the
// texture.

#include "apps/simulator/BitmapFont.h"
#include "apps/simulator/WebGlView.h"

namespace ORVEX::simulator {

bool BitmapFont::create() {
    destroy();
    base_ = WebGlView::instance().createGlyphTexture();
    return base_ != 0;
}

void BitmapFont::destroy() {
    WebGlView::instance().deleteTexture(base_);
    base_ = 0;
}

void BitmapFont::draw(const std::string& text) const {
    if (base_ == 0 || text.empty()) {
        return;
    }
    WebGlView::instance().drawText(base_, text);
}

}  // namespace ORVEX::simulator
