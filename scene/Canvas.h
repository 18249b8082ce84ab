#pragma once

#include <string>

namespace ORVEX::scene {

// Kinds of vertex blocks a canvas draws.
enum class Primitive { Lines, Points, Quads };

// The part of the plane z = 0 a canvas shows, world units, and the size of one of its pixels
// there. Shapes use it to leave out what cannot be seen.
struct ViewArea {
    float left = 0;
    float bottom = 0;
    float right = 0;
    float top = 0;
    float pixel = 0;  // world units per pixel
};

// The small drawing interface through which everything in the simulation draws itself.
// Coordinates are world units in the plane z = 0; colours are RGBA floats 0 .. 1.
// The simulator host implements it with OpenGL immediate mode; tests record the calls;
// benchmarks use a canvas that does nothing.
class Canvas {
  public:
    virtual ~Canvas() = default;

    virtual void setColor(float r, float g, float b, float a) = 0;
    virtual void setLineWidth(float width) = 0;
    // Opens a block of vertices of one primitive kind; `end` closes it.
    virtual void begin(Primitive primitive) = 0;
    virtual void end() = 0;
    virtual void vertex(float x, float y) = 0;
    // One line of bitmap text in the current colour, starting at the raster position (x, y).
    virtual void text(float x, float y, const std::string& text) = 0;
    // One line of bitmap text at a fixed place of the window, whatever the camera shows:
    // `column` and `row` are pixels from the window's top-left corner to the text's baseline
    // start.
    virtual void screenText(int column, int row, const std::string& text) = 0;
    // Puts on screen whatever the canvas has collected so far (a canvas may hold vertices
    // back to send many at once). The frame calls it when its drawing is done.
    virtual void flush() {}

    // The area this canvas shows, or nullptr when it does not know (recording and null
    // canvases): then every shape is drawn in full. The window host sets it each frame.
    const ViewArea* view() const { return hasView_ ? &view_ : nullptr; }
    void setView(const ViewArea& area) {
        view_ = area;
        hasView_ = true;
    }
    void clearView() { hasView_ = false; }

  private:
    ViewArea view_;
    bool hasView_ = false;
};

// A canvas that draws nothing.
class NullCanvas final : public Canvas {
  public:
    void setColor(float, float, float, float) override {}
    void setLineWidth(float) override {}
    void begin(Primitive) override {}
    void end() override {}
    void vertex(float, float) override {}
    void text(float, float, const std::string&) override {}
    void screenText(int, int, const std::string&) override {}
};

}  // namespace ORVEX::scene
