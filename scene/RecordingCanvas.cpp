/*
 * Appends each drawing call to one list in call order, and answers the counting and vertex queries
 * by walking that list. Colour and line width are also kept aside as current state, so reading
 * them needs no search.
 */
#include "scene/RecordingCanvas.h"

namespace ORVEX::scene {

void RecordingCanvas::setColor(float r, float g, float b, float a) {
    calls_.push_back({Op::Color, {r, g, b, a}, Primitive::Lines, {}});
    color_ = {r, g, b, a};
}

void RecordingCanvas::setLineWidth(float width) {
    calls_.push_back({Op::LineWidth, {width, 0, 0, 0}, Primitive::Lines, {}});
    lineWidth_ = width;
}

void RecordingCanvas::begin(Primitive primitive) {
    calls_.push_back({Op::Begin, {0, 0, 0, 0}, primitive, {}});
}

void RecordingCanvas::end() {
    calls_.push_back({Op::End, {0, 0, 0, 0}, Primitive::Lines, {}});
}

// A vertex stores no link to its block; only its place between Begin and End in the list shows
// that.
void RecordingCanvas::vertex(float x, float y) {
    calls_.push_back({Op::Vertex, {x, y, 0, 0}, Primitive::Lines, {}});
}

void RecordingCanvas::text(float x, float y, const std::string& text) {
    calls_.push_back({Op::Text, {x, y, 0, 0}, Primitive::Lines, text});
}

void RecordingCanvas::screenText(int column, int row, const std::string& text) {
    calls_.push_back({Op::ScreenText,
                      {static_cast<float>(column), static_cast<float>(row), 0, 0},
                      Primitive::Lines,
                      text});
}

// Returns colour and width to their starting values too; a view area set through the base class
// stays.
void RecordingCanvas::clear() {
    calls_.clear();
    color_ = {1, 1, 1, 1};
    lineWidth_ = 1;
}

int RecordingCanvas::blockCount(Primitive primitive) const {
    int n = 0;
    for (const Call& c : calls_) {
        if (c.op == Op::Begin && c.primitive == primitive) {
            ++n;
        }
    }
    return n;
}

// Block boundaries are lost here: two quads give sixteen floats in a row.
std::vector<float> RecordingCanvas::vertices() const {
    std::vector<float> out;
    for (const Call& c : calls_) {
        if (c.op == Op::Vertex) {
            out.push_back(c.v[0]);
            out.push_back(c.v[1]);
        }
    }
    return out;
}

}  // namespace ORVEX::scene
