#pragma once

namespace ORVEX::scene {
class Canvas;
}

namespace ORVEX::engine {

// The probe that collision and sensing tests hand to a shape. World units.
struct Disc {
    float x = 0;
    float y = 0;
    float radius = 0;
};

// A plane figure of a track or of a robot outline. Only the two segment kinds report
// contact; `solid` separates walls (which stop robots and infra-red rays) from floor
// markings (which line sensors look for).
class Shape {
  public:
    // Virtual so that a list of owning base pointers deletes each shape correctly.
    virtual ~Shape() = default;

    // True when the probe disc touches the shape.
    virtual bool intersects(const Disc& disc) const = 0;
    // Draws the shape displaced by (dx, dy); `heading` in degrees (only triangles use it).
    virtual void draw(scene::Canvas& canvas, float dx, float dy, float heading) const = 0;

    bool solid = true;

  protected:
    Shape() = default;
    explicit Shape(bool isSolid) : solid(isSolid) {}
};

}  // namespace ORVEX::engine
