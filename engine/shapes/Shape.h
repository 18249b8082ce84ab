#pragma once

namespace ORVEX::engine {

// The probe that collision and sensing tests hand to a shape. World units.
struct Disc {
    float x = 0;
    float y = 0;
    float radius = 0;
};

// The concrete kind of a shape, for code that treats each kind in its own way (the scene's
// drawing). Other: a kind that only reports contact and is never drawn.
enum class ShapeKind { Line, BoldLine, Circle, Triangle, Other };

// A plane figure of a track or of a robot outline. Only the two segment kinds report
// contact; `solid` separates walls (which stop robots and infra-red rays) from floor
// markings (which line sensors look for).
class Shape {
  public:
    // Virtual so that a list of owning base pointers deletes each shape correctly.
    virtual ~Shape() = default;

    // True when the probe disc touches the shape.
    virtual bool intersects(const Disc& disc) const = 0;
    // Which concrete class this is: a shape of kind K is an object of the class named K.
    virtual ShapeKind kind() const = 0;

    bool solid = true;

  protected:
    Shape() = default;
    explicit Shape(bool isSolid) : solid(isSolid) {}
};

}  // namespace ORVEX::engine
