#pragma once

#include <string>
#include <vector>

#include "scene/Canvas.h"

namespace ORVEX::scene {

// A canvas that records every call, for tests that check what was drawn.
class RecordingCanvas final : public Canvas {
  public:
    enum class Op { Color, LineWidth, Begin, End, Vertex, Text, ScreenText };

    struct Call {
        Op op;
        float v[4];           // colour components, width, or x, y
        Primitive primitive;  // for Begin
        std::string text;     // for Text and ScreenText (whose v holds column, row)
    };

    struct Color {
        float r, g, b, a;
        bool operator==(const Color& o) const {
            return r == o.r && g == o.g && b == o.b && a == o.a;
        }
    };

    void setColor(float r, float g, float b, float a) override;
    void setLineWidth(float width) override;
    void begin(Primitive primitive) override;
    void end() override;
    void vertex(float x, float y) override;
    void text(float x, float y, const std::string& text) override;
    void screenText(int column, int row, const std::string& text) override;

    const std::vector<Call>& calls() const { return calls_; }
    void clear();

    // Number of blocks opened with `primitive`.
    int blockCount(Primitive primitive) const;
    // Vertices of all blocks, in order, as (x, y) pairs flattened.
    std::vector<float> vertices() const;
    // The colour in effect after the last call (white before any colour call).
    Color currentColor() const { return color_; }
    // The line width in effect after the last call (1 before any width call).
    float currentLineWidth() const { return lineWidth_; }

  private:
    std::vector<Call> calls_;
    Color color_{1, 1, 1, 1};
    float lineWidth_ = 1;
};

}  // namespace ORVEX::scene
