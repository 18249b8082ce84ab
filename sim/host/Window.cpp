/*
 * Opens one OpenGL window through GLFW, passes its events to a WindowListener and holds the GL
 * state a frame starts from. create() must succeed before the other calls are of use; it stores
 * the listener and puts this object in the GLFW window's user pointer, from which the static
 * callbacks find their way back. The callbacks run inside pollEvents(). Failures are noticed
 * through lastGlfwError and shown in message boxes, and destroy() undoes whatever part of create()
 * was reached.
 */
#include "sim/host/Window.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <GLFW/glfw3.h>

#include <algorithm>
#include <cmath>

#include "sim/host/KeyMap.h"
#include "sim/host/MessageBox.h"

namespace ORVEX::host {

namespace {

// The code of the latest GLFW error; GLFW reports errors only through its callback.
int lastGlfwError = GLFW_NO_ERROR;

// Only the code is kept; a caller that wants to know whether one particular call failed resets
// lastGlfwError just before it.
void onGlfwError(int code, const char*) {
    lastGlfwError = code;
}

// Creation failures, by the GLFW error that caused them.
const char* creationFailureText(int glfwError) {
    // Any code not listed, such as GLFW_PLATFORM_ERROR, gets the general text.
    switch (glfwError) {
        case GLFW_FORMAT_UNAVAILABLE:
            return "Can't Find A Suitable PixelFormat.";
        case GLFW_API_UNAVAILABLE:
        case GLFW_VERSION_UNAVAILABLE:
            return "Can't Create A GL Rendering Context.";
        default:
            return "Window Creation Error.";
    }
}

void creationError(const char* text) {
    messageBox("ERROR", text);
}

void shutdownError(const char* text) {
    messageBox("SHUTDOWN ERROR", text);
}

}  // namespace

// Harmless after an explicit destroy(), which leaves nothing for a second call to release.
Window::~Window() {
    destroy();
}

// Each failure after glfwInit() calls destroy() before reporting, so false means that nothing is
// left open. The listener is kept as a pointer and must live as long as events can arrive.
bool Window::create(WindowListener& listener) {
    listener_ = &listener;
    glfwSetErrorCallback(onGlfwError);
    if (glfwInit() != GLFW_TRUE) {
        // No display: the windowing system cannot even be set up.
        creationError("Failed To Register The Window Class.");
        return false;
    }
    // Set before the window exists, so that destroy() still terminates GLFW when window creation
    // fails.
    initialised_ = true;

    glfwDefaultWindowHints();
    // The window stays hidden until its context and callbacks are in place; glfwShowWindow below
    // reveals it.
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    glfwWindowHint(GLFW_DOUBLEBUFFER, GLFW_TRUE);
    // Without explicit depth and stencil sizes GLFW asks for a 24/8 format.
    glfwWindowHint(GLFW_DEPTH_BITS, 16);
    glfwWindowHint(GLFW_STENCIL_BITS, 0);
    // Leaves the colour depth to the system, so no particular channel size steers the choice of
    // format.
    glfwWindowHint(GLFW_RED_BITS, GLFW_DONT_CARE);
    glfwWindowHint(GLFW_GREEN_BITS, GLFW_DONT_CARE);
    glfwWindowHint(GLFW_BLUE_BITS, GLFW_DONT_CARE);
    glfwWindowHint(GLFW_ALPHA_BITS, GLFW_DONT_CARE);
    // Immediate-mode drawing needs a compatibility context: ask for 1.1 and no profile.
    glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_API);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 1);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 1);

    lastGlfwError = GLFW_NO_ERROR;
    window_ = glfwCreateWindow(kWidth, kHeight, "Orvex", nullptr, nullptr);
    if (window_ == nullptr) {
        // Copied before the teardown, because destroy() makes further GLFW calls that could
        // overwrite the code.
        const int error = lastGlfwError;
        destroy();
        creationError(creationFailureText(error));
        return false;
    }
    // Has to come before the callbacks are registered: from() reads this pointer and the callbacks
    // use the result without a null check.
    glfwSetWindowUserPointer(window_, this);
    glfwSetWindowPos(window_, 0, 0);

    glfwMakeContextCurrent(window_);
    // glfwMakeContextCurrent returns nothing, so success is checked by asking which context is
    // current now.
    if (glfwGetCurrentContext() != window_) {
        destroy();
        creationError("Can't Activate The GL Rendering Context.");
        return false;
    }
    // No frame limiter: frames are produced as fast as the machine allows.
    glfwSwapInterval(0);

    glfwSetKeyCallback(window_, onKey);
    glfwSetMouseButtonCallback(window_, onMouseButton);
    glfwSetScrollCallback(window_, onScroll);
    glfwSetWindowIconifyCallback(window_, onIconify);
    glfwSetWindowCloseCallback(window_, onClose);
    glfwSetFramebufferSizeCallback(window_, onFramebufferSize);

    glfwShowWindow(window_);
    glfwFocusWindow(window_);

    // The size callback reports only later changes, so the first viewport and projection are set
    // by hand.
    resize(kWidth, kHeight);
    if (!initGL()) {
        destroy();
        creationError("Initialization Failed.");
        return false;
    }
    return true;
}

// Can be called at any stage and more than once. The window and the library are tracked
// separately, by window_ and initialised_, so a half-finished create() is undone as far as it got.
// A failed release is reported but does not stop the remaining steps.
void Window::destroy() {
    if (window_ != nullptr) {
        lastGlfwError = GLFW_NO_ERROR;
        // The context is detached before its window is destroyed, and lastGlfwError is reset for
        // each step so that each failure gets its own message.
        glfwMakeContextCurrent(nullptr);
        if (lastGlfwError != GLFW_NO_ERROR) {
            shutdownError("Release Of DC And RC Failed.");
        }
        lastGlfwError = GLFW_NO_ERROR;
        glfwDestroyWindow(window_);
        if (lastGlfwError != GLFW_NO_ERROR) {
            shutdownError("Could Not Release hWnd.");
        }
        window_ = nullptr;
    }
    if (initialised_) {
        glfwTerminate();
        initialised_ = false;
    }
}

// Relies on the modelview matrix being the current one, as resize() leaves it. The translation
// moves the world, not the eye: camera.z = -5 puts the plane z = 0 five units in front of the
// viewer.
void Window::beginFrame(const Camera& camera) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    glTranslatef(camera.x, camera.y, camera.z);
}

// Works from the matrices and viewport in force at the call, so the camera must already have been
// applied by beginFrame(). The result is the box around the four corner points on z = 0.
graphics::ViewArea Window::viewArea() const {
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
            double near[3];
            double far[3];
            gluUnProject(wx, wy, 0, model, projection, viewport, &near[0], &near[1], &near[2]);
            gluUnProject(wx, wy, 1, model, projection, viewport, &far[0], &far[1], &far[2]);
            const double dz = far[2] - near[2];
            // Fraction of the way from near to far at which z is 0. With camera.z = -5 the near
            // point lies at z = 4.9 and the far point at z = -95, so dz = -99.9 and t is about
            // 0.049; the top edge then comes out near y = 2.07. A ray parallel to the plane has no
            // such point and falls back to its near end.
            const double t = dz != 0 ? -near[2] / dz : 0;
            const double x = near[0] + t * (far[0] - near[0]);
            const double y = near[1] + t * (far[1] - near[1]);
            left = std::min(left, x);
            right = std::max(right, x);
            bottom = std::min(bottom, y);
            top = std::max(top, y);
        }
    }
    graphics::ViewArea area;
    area.left = static_cast<float>(left);
    area.right = static_cast<float>(right);
    area.bottom = static_cast<float>(bottom);
    area.top = static_cast<float>(top);
    // World units per pixel across the width: 8 units over 800 pixels give 0.01. The lower bound
    // of 1 avoids dividing by a zero width.
    area.pixel = static_cast<float>((right - left) / std::max(1, static_cast<int>(viewport[2])));
    return area;
}

void Window::pollEvents() {
    glfwPollEvents();
}

void Window::swapBuffers() {
    glfwSwapBuffers(window_);
}

// Rounds down rather than towards zero, so a cursor just left of the window, at -0.5, gives -1 and
// not 0.
CursorPoint Window::cursorPosition() const {
    double x = 0;
    double y = 0;
    glfwGetCursorPos(window_, &x, &y);
    // Whole client pixels, as the cursor position of the windowing system has them.
    return {static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y))};
}

void Window::resize(int width, int height) {
    // A height of 0 would divide by zero in the aspect ratio below.
    if (height == 0) {
        height = 1;
    }
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45.0, static_cast<double>(width) / static_cast<double>(height), 0.1, 100.0);
    // Leaves the modelview matrix selected; beginFrame() loads and translates whichever matrix is
    // current.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

bool Window::initGL() {
    glShadeModel(GL_SMOOTH);
    glClearColor(0.0f, 0.0f, 0.0f, 0.5f);
    glClearDepth(1.0);
    glEnable(GL_DEPTH_TEST);
    // Fragments of equal depth pass, so a shape drawn later in the same plane covers an earlier
    // one.
    glDepthFunc(GL_LEQUAL);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    return true;
}

Window* Window::from(GLFWwindow* window) {
    return static_cast<Window*>(glfwGetWindowUserPointer(window));
}

void Window::onKey(GLFWwindow* window, int key, int, int action, int) {
    const int code = virtualKeyFromGlfw(key);
    // Keys without a virtual key code are dropped, and the listener never sees a negative code.
    if (code < 0) {
        return;
    }
    // Auto-repeat counts as another press, so a held key can produce many keyDown calls before its
    // one keyUp.
    if (action == GLFW_PRESS || action == GLFW_REPEAT) {
        from(window)->listener_->keyDown(code);
    } else if (action == GLFW_RELEASE) {
        from(window)->listener_->keyUp(code);
    }
}

// Both edges of the left button are passed on, since a drag needs its end; for the right button
// only the press is.
void Window::onMouseButton(GLFWwindow* window, int button, int action, int) {
    WindowListener& listener = *from(window)->listener_;
    if (button == GLFW_MOUSE_BUTTON_LEFT) {
        if (action == GLFW_PRESS) {
            listener.leftButtonDown();
        } else {
            listener.leftButtonUp();
        }
    } else if (button == GLFW_MOUSE_BUTTON_RIGHT && action == GLFW_PRESS) {
        listener.rightButtonDown();
    }
}

void Window::onScroll(GLFWwindow* window, double, double yoffset) {
    // A sideways scroll is no wheel message.
    if (yoffset != 0) {
        from(window)->listener_->wheel(yoffset);
    }
}

// GLFW reports minimising, the listener wants the opposite: a restored window gives true.
void Window::onIconify(GLFWwindow* window, int iconified) {
    from(window)->listener_->activeChanged(iconified == GLFW_FALSE);
}

void Window::onClose(GLFWwindow* window) {
    // The loop decides when to close; GLFW's own flag stays unused.
    glfwSetWindowShouldClose(window, GLFW_FALSE);
    from(window)->listener_->closeRequested();
}

void Window::onFramebufferSize(GLFWwindow*, int width, int height) {
    resize(width, height);
}

}  // namespace ORVEX::host
