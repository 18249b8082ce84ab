#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "apps/simulator/Camera.h"
#include "scene/Canvas.h"

struct GLFWwindow;
struct EmscriptenKeyboardEvent;
struct EmscriptenMouseEvent;
struct EmscriptenWheelEvent;

namespace ORVEX::simulator {

// What the window hands on from the windowing system, on the program's single thread while
// `pollEvents` runs. Keys arrive as virtual-key codes (see KeyMap.h); auto-repeat arrives as
// further key-down calls.
class WindowListener {
  public:
    virtual ~WindowListener() = default;

    virtual void keyDown(int virtualKey) = 0;
    virtual void keyUp(int virtualKey) = 0;
    virtual void leftButtonDown() = 0;
    virtual void leftButtonUp() = 0;
    virtual void rightButtonDown() = 0;
    // One wheel message; `delta` > 0 is the wheel turned away from the user.
    virtual void wheel(double delta) = 0;
    // The window was minimised (false) or restored (true).
    virtual void activeChanged(bool active) = 0;
    // The close button was clicked: the message loop should end.
    virtual void closeRequested() = 0;
};

// The simulator's one window with its OpenGL context: title "Orvex", a 640 x 480 client area at
// (0, 0), double buffered, 16 depth bits, a compatibility context for immediate-mode drawing.
// All windowing-system and OpenGL context calls of the simulator live behind this class:
// GLFW in Window.cpp, Win32 and WGL in Win32Window.cpp; the OpenGL state both set up is in
// WindowGl.cpp. In a web page the window is the page's canvas `#scene` with a WebGL context
// (WebWindow.cpp, WindowGlWeb.cpp).
class Window {
  public:
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 480;

    Window() = default;
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Opens the window, makes its context current, shows and focuses it, sets the projection
    // for 640 x 480 and the fixed OpenGL state. On failure it has released what it created,
    // reported the failure with a message box and returns false. `listener` must outlive the
    // window.
    bool create(WindowListener& listener);
    // Where windows need a display named in the environment and none is named, the few words
    // that say so ("neither DISPLAY nor WAYLAND_DISPLAY is set"), for the line that follows
    // a failed create; empty otherwise (and always on Windows).
    static std::string missingDisplay();
    // Releases the context, the window and the windowing system, reporting failures with
    // "SHUTDOWN ERROR" message boxes and going on. Safe to call when nothing was created.
    void destroy();

    // Starts a frame: clears the colour and depth buffers and loads the model-view matrix
    // translated by the camera.
    void beginFrame(const Camera& camera);
    // The part of the plane z = 0 the current matrices and viewport show (after beginFrame),
    // and the size of one pixel there; a canvas told it draws only what can be seen.
    scene::ViewArea viewArea() const;
    // Takes every waiting window message and hands it to the listener; never waits.
    void pollEvents();
    void swapBuffers();
    // The cursor position in client pixels (may lie outside the client area).
    CursorPoint cursorPosition() const;

    // Viewport and projection for a client area of width x height pixels; a height of 0 is
    // taken as 1. Needs the context current.
    static void resize(int width, int height);
    // The fixed OpenGL state: smooth shading, clear colour (0, 0, 0, 0.5), clear depth 1,
    // depth test with less-or-equal, nicest perspective hint. Always true.
    static bool initGL();

#ifdef _WIN32
    // The window procedure's part for one message of this window. Returns true with the
    // message's result in `result` when the message is done; false when the default
    // procedure must handle it (too).
    bool handleMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam,
                       std::intptr_t& result);

  private:
    void* instance_ = nullptr;          // HINSTANCE of the program
    void* window_ = nullptr;            // HWND
    void* deviceContext_ = nullptr;     // HDC, the window's own
    void* renderingContext_ = nullptr;  // HGLRC
    bool classRegistered_ = false;
    WindowListener* listener_ = nullptr;
#elif defined(__EMSCRIPTEN__)
  private:
    // A key, button or wheel message of the page, held until pollEvents hands it on, with
    // where the pointer was then.
    struct PageEvent {
        int kind = 0;
        int code = 0;
        double delta = 0;
        CursorPoint cursor;
    };

    int context_ = 0;  // the canvas's WebGL context; 0 when none
    WindowListener* listener_ = nullptr;
    CursorPoint cursor_;  // where the pointer is now
    // What cursorPosition says: while pollEvents hands on an event, where the pointer was when
    // it happened (a drag starts where the button went down), else where it is now.
    CursorPoint reported_;
    std::vector<PageEvent> events_;

    static int onKey(int type, const EmscriptenKeyboardEvent* event, void* window);
    static int onMouse(int type, const EmscriptenMouseEvent* event, void* window);
    static int onWheel(int type, const EmscriptenWheelEvent* event, void* window);
#else
  private:
    GLFWwindow* window_ = nullptr;
    bool initialised_ = false;
    WindowListener* listener_ = nullptr;

    static Window* from(GLFWwindow* window);
    static void onKey(GLFWwindow* window, int key, int scancode, int action, int mods);
    static void onMouseButton(GLFWwindow* window, int button, int action, int mods);
    static void onScroll(GLFWwindow* window, double xoffset, double yoffset);
    static void onIconify(GLFWwindow* window, int iconified);
    static void onClose(GLFWwindow* window);
    static void onFramebufferSize(GLFWwindow* window, int width, int height);
#endif
};

}  // namespace ORVEX::simulator
