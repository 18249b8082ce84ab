#include "engine/shapes/Circle.h"

#include <algorithm>
#include <cmath>

#include "scene/Canvas.h"

namespace ORVEX::engine {

namespace {

// Distances from (x, y) to the nearest point of `area` (0 inside it) and to its farthest
// corner.
void distancesTo(const scene::ViewArea& area, double x, double y, double& nearest,
                 double& farthest) {
    const double nx = std::max({static_cast<double>(area.left) - x, 0.0, x - area.right});
    const double ny = std::max({static_cast<double>(area.bottom) - y, 0.0, y - area.top});
    nearest = std::hypot(nx, ny);
    const double fx = std::max(std::fabs(x - area.left), std::fabs(x - area.right));
    const double fy = std::max(std::fabs(y - area.bottom), std::fabs(y - area.top));
    farthest = std::hypot(fx, fy);
}

// True when the segment from (x1, y1) to (x2, y2) passes through `area` grown by `margin`
// on every side (clipping the segment's parameter range against each side in turn).
bool segmentMeets(const scene::ViewArea& area, double margin, double x1, double y1, double x2,
                  double y2) {
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    double low = 0;
    double high = 1;
    const double towards[4] = {-dx, dx, -dy, dy};
    const double room[4] = {x1 - (area.left - margin), (area.right + margin) - x1,
                            y1 - (area.bottom - margin), (area.top + margin) - y1};
    for (int side = 0; side < 4; ++side) {
        if (towards[side] == 0) {
            if (room[side] < 0) {
                return false;
            }
            continue;
        }
        const double t = room[side] / towards[side];
        if (towards[side] < 0) {
            low = std::max(low, t);
        } else {
            high = std::min(high, t);
        }
        if (low > high) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool Circle::intersects(const Disc&) const {
    return false;
}

void Circle::draw(scene::Canvas& canvas, float dx, float dy, float) const {
    const float wanted = radius * 10.0f;
    int n = 10;
    if (wanted > 10.0f) {
        n = wanted < static_cast<float>(kMaxSegments) ? static_cast<int>(wanted) : kMaxSegments;
    }
    const float cx = x + dx;
    const float cy = y + dy;
    const float step = 6.2832f / static_cast<float>(n);
    auto pointAt = [&](int k, float& px, float& py) {
        const float a = static_cast<float>(k) * step;
        px = cx + radius * std::cos(a);
        py = cy + radius * std::sin(a);
    };

    // With a known view, a circle none of whose outline can be seen costs nothing, and one
    // reaching beyond the view is drawn only where its segments cross it.
    bool clip = false;
    double margin = 0;
    if (const scene::ViewArea* view = canvas.view()) {
        double nearest = 0;
        double farthest = 0;
        distancesTo(*view, cx, cy, nearest, farthest);
        margin = view->pixel;
        const double r = radius;
        const double inner = r * std::cos(3.1416 / n);  // the polygon lies between inner and r
        if (!(r + margin >= nearest && inner - margin <= farthest)) {
            return;
        }
        clip = cx - r < view->left || cx + r > view->right || cy - r < view->bottom ||
               cy + r > view->top;
    }
    auto segment = [&](int from, int to) {
        float x1 = 0;
        float y1 = 0;
        float x2 = 0;
        float y2 = 0;
        pointAt(from, x1, y1);
        pointAt(to, x2, y2);
        if (clip && !segmentMeets(*canvas.view(), margin, x1, y1, x2, y2)) {
            return;
        }
        canvas.begin(scene::Primitive::Lines);
        canvas.vertex(x1, y1);
        canvas.vertex(x2, y2);
        canvas.end();
    };
    for (int k = 1; k < n; ++k) {
        segment(k, k - 1);
    }
    segment(0, n - 1);
}

}  // namespace ORVEX::engine
