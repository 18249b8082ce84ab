// The drawing side of the window in a web page, on WebGL through WebGlView: the frame's start,
// the projection and the view area. The page's counterpart of WindowGl.cpp.

#include <algorithm>
#include <cmath>

#include "apps/simulator/WebGlView.h"
#include "apps/simulator/Window.h"

namespace ORVEX::simulator {

void Window::beginFrame(const Camera& camera) {
    WebGlView::instance().beginFrame(camera.x, camera.y, camera.z);
}

void Window::resize(int width, int height) {
    WebGlView::instance().resize(width, height);
}

scene::ViewArea Window::viewArea() const {
    // The projection is a symmetric perspective and the model-view matrix a translation, so
    // the plane z = 0 is seen as a rectangle around the point under the camera, as far away
    // as the camera stands in front of it.
    const WebGlView& view = WebGlView::instance();
    const float* t = view.translation();
    const double distance = std::max(-static_cast<double>(t[2]), 1e-6);
    const double halfHeight = distance * std::tan(WebGlView::kFieldOfView / 2 * M_PI / 180);
    const double halfWidth = halfHeight * view.width() / view.height();
    scene::ViewArea area;
    area.left = static_cast<float>(-t[0] - halfWidth);
    area.right = static_cast<float>(-t[0] + halfWidth);
    area.bottom = static_cast<float>(-t[1] - halfHeight);
    area.top = static_cast<float>(-t[1] + halfHeight);
    area.pixel = static_cast<float>(2 * halfWidth / std::max(1, view.width()));
    return area;
}

bool Window::initGL() {
    return WebGlView::instance().create();
}

}  // namespace ORVEX::simulator
