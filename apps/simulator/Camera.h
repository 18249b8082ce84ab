#pragma once

namespace ORVEX::simulator {

// A point of the track plane, world units.
struct WorldPoint {
    float x = 0;
    float y = 0;
};

// A cursor position in client pixels, origin at the top left of the client area.
struct CursorPoint {
    int x = 0;
    int y = 0;
};

// The view translation the frame applies before drawing. No limits: panning and zooming change
// the values without any clamp.
struct Camera {
    float x = 0;
    float y = 0;
    float z = -5;

    // Follows the cursor at 0.01 world units per pixel: moving the cursor right or down moves
    // the track right or down. `last` is the position of the previous update and becomes
    // `cursor`.
    void pan(CursorPoint& last, CursorPoint cursor);
    // One wheel message: a delta of 0 or more (wheel turned away from the user) moves the camera
    // 0.1 towards the track, a negative delta 0.1 away.
    void wheel(double delta);
};

// The world point under a cursor position. Assumes the 640 x 480 client area of the window as
// created (320 and 240 are its half sizes) even after a resize; 2.5 and 2.0 are the half width
// and half height of the visible area at the start zoom, shrinking by 0.5 per unit of zoom.
WorldPoint cursorToWorld(const Camera& camera, CursorPoint cursor);

}  // namespace ORVEX::simulator
