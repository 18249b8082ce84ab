/*
 * Turns mouse input into view shifts and maps cursor pixels back to track points by undoing those
 * shifts.
 */
#include "apps/simulator/Camera.h"

namespace ORVEX::simulator {

void Camera::pan(CursorPoint& last, CursorPoint cursor) {
    const int dx = last.x - cursor.x;
    const int dy = last.y - cursor.y;
    last = cursor;
    x -= static_cast<float>(dx) * 0.01f;
    y += static_cast<float>(dy) * 0.01f;
}

void Camera::wheel(double delta) {
    if (delta >= 0) {
        z += 0.1f;
    } else {
        z -= 0.1f;
    }
}

WorldPoint cursorToWorld(const Camera& camera, CursorPoint cursor) {
    // At z = -5, k is 0 and cursor x 640 gives 2.5 before the pan is subtracted; at z = -4, k is
    // 0.5 and it gives 2.0.
    const float k = (camera.z + 5.0f) * 0.5f;
    const float cx = static_cast<float>(cursor.x);
    const float cy = static_cast<float>(cursor.y);
    WorldPoint p;
    p.x = ((cx - 320.0f) / 320.0f) * (2.5f - k) - camera.x;
    p.y = -((cy - 240.0f) / 240.0f) * (2.0f - k) - camera.y;
    return p;
}

}  // namespace ORVEX::simulator
