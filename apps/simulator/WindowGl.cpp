// The OpenGL side of the window that does not depend on the windowing system: the frame's
// start, the projection and the fixed state. Shared by the GLFW and the Win32 window.

#ifdef _WIN32
#include <windows.h>
#endif
#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>

#include "apps/simulator/Window.h"

namespace ORVEX::simulator {

void Window::beginFrame(const Camera& camera) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    glTranslatef(camera.x, camera.y, camera.z);
}

void Window::resize(int width, int height) {
    if (height == 0) {
        height = 1;
    }
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45.0, static_cast<double>(width) / static_cast<double>(height), 0.1, 100.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

scene::ViewArea Window::viewArea() const {
    GLdouble model[16];
    GLdouble projection[16];
    GLint viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, model);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    // Each corner of the viewport is a ray from the near to the far plane; where it meets
    // z = 0 is a corner of what can be seen there.
    double left = 1e30;
    double right = -1e30;
    double bottom = 1e30;
    double top = -1e30;
    const double xs[2] = {static_cast<double>(viewport[0]),
                          static_cast<double>(viewport[0] + viewport[2])};
    const double ys[2] = {static_cast<double>(viewport[1]),
                          static_cast<double>(viewport[1] + viewport[3])};
    for (double wx : xs) {
        for (double wy : ys) {
            double nearPoint[3];
            double farPoint[3];
            gluUnProject(wx, wy, 0, model, projection, viewport, &nearPoint[0], &nearPoint[1],
                         &nearPoint[2]);
            gluUnProject(wx, wy, 1, model, projection, viewport, &farPoint[0], &farPoint[1],
                         &farPoint[2]);
            const double dz = farPoint[2] - nearPoint[2];
            const double t = dz != 0 ? -nearPoint[2] / dz : 0;
            const double x = nearPoint[0] + t * (farPoint[0] - nearPoint[0]);
            const double y = nearPoint[1] + t * (farPoint[1] - nearPoint[1]);
            left = std::min(left, x);
            right = std::max(right, x);
            bottom = std::min(bottom, y);
            top = std::max(top, y);
        }
    }
    scene::ViewArea area;
    area.left = static_cast<float>(left);
    area.right = static_cast<float>(right);
    area.bottom = static_cast<float>(bottom);
    area.top = static_cast<float>(top);
    area.pixel = static_cast<float>((right - left) / std::max(1, static_cast<int>(viewport[2])));
    return area;
}

bool Window::initGL() {
    glShadeModel(GL_SMOOTH);
    glClearColor(0.0f, 0.0f, 0.0f, 0.5f);
    glClearDepth(1.0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    return true;
}

}  // namespace ORVEX::simulator
