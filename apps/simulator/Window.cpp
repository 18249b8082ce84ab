#include "apps/simulator/Window.h"

#include <GL/gl.h>
#include <GLFW/glfw3.h>

#include <cmath>
#include <cstdlib>

#include "apps/simulator/KeyMap.h"
#include "apps/simulator/MessageBox.h"

namespace ORVEX::simulator {

namespace {

// The code of the latest GLFW error; GLFW reports errors only through its callback.
int lastGlfwError = GLFW_NO_ERROR;

void onGlfwError(int code, const char*) {
    lastGlfwError = code;
}

// Creation failures, by the GLFW error that caused them.
const char* creationFailureText(int glfwError) {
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

std::string Window::missingDisplay() {
    // GLFW opens an X11 or a Wayland display; each is named by its variable.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            return "";
        }
    }
    return "neither DISPLAY nor WAYLAND_DISPLAY is set";
}

Window::~Window() {
    destroy();
}

bool Window::create(WindowListener& listener) {
    listener_ = &listener;
    glfwSetErrorCallback(onGlfwError);
    if (glfwInit() != GLFW_TRUE) {
        // No display: the windowing system cannot even be set up.
        creationError("Failed To Register The Window Class.");
        return false;
    }
    initialised_ = true;

    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    glfwWindowHint(GLFW_DOUBLEBUFFER, GLFW_TRUE);
    // Without explicit depth and stencil sizes GLFW asks for a 24/8 format.
    glfwWindowHint(GLFW_DEPTH_BITS, 16);
    glfwWindowHint(GLFW_STENCIL_BITS, 0);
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
        const int error = lastGlfwError;
        destroy();
        creationError(creationFailureText(error));
        return false;
    }
    glfwSetWindowUserPointer(window_, this);
    glfwSetWindowPos(window_, 0, 0);

    glfwMakeContextCurrent(window_);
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

    resize(kWidth, kHeight);
    if (!initGL()) {
        destroy();
        creationError("Initialization Failed.");
        return false;
    }
    return true;
}

void Window::destroy() {
    if (window_ != nullptr) {
        lastGlfwError = GLFW_NO_ERROR;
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

void Window::pollEvents() {
    glfwPollEvents();
}

void Window::swapBuffers() {
    glfwSwapBuffers(window_);
}

CursorPoint Window::cursorPosition() const {
    double x = 0;
    double y = 0;
    glfwGetCursorPos(window_, &x, &y);
    // Whole client pixels, as the cursor position of the windowing system has them.
    return {static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y))};
}

Window* Window::from(GLFWwindow* window) {
    return static_cast<Window*>(glfwGetWindowUserPointer(window));
}

void Window::onKey(GLFWwindow* window, int key, int, int action, int) {
    const int code = virtualKeyFromGlfw(key);
    if (code < 0) {
        return;
    }
    if (action == GLFW_PRESS || action == GLFW_REPEAT) {
        from(window)->listener_->keyDown(code);
    } else if (action == GLFW_RELEASE) {
        from(window)->listener_->keyUp(code);
    }
}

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

}  // namespace ORVEX::simulator
