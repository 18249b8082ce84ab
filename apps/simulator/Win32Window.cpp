// The simulator window on Windows: a window class "OpenGL" with its own device context, a
// WGL rendering context on a double-buffered pixel format, and the window procedure that
// hands keys (as virtual-key codes), mouse buttons, the wheel, minimising and closing to the
// listener.

#include <windows.h>

#include <GL/gl.h>

#include <cstring>

#include "apps/simulator/MessageBox.h"
#include "apps/simulator/Window.h"

namespace ORVEX::simulator {

namespace {

constexpr const char* kClassName = "OpenGL";
constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
constexpr DWORD kExtendedStyle = WS_EX_APPWINDOW | WS_EX_WINDOWEDGE;

void creationError(const char* text) {
    messageBox("ERROR", text);
}

void shutdownError(const char* text) {
    messageBox("SHUTDOWN ERROR", text);
}

// The window procedure of the class: messages of a Window go to its handleMessage, the rest
// (and those it leaves) to the default procedure. The Window comes with WM_NCCREATE and is
// kept in the window's user data.
LRESULT CALLBACK windowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        ::SetWindowLongPtrA(hwnd, GWLP_USERDATA,
                            reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* window = reinterpret_cast<Window*>(::GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    std::intptr_t result = 0;
    if (window != nullptr && window->handleMessage(message, wParam, lParam, result)) {
        return result;
    }
    return ::DefWindowProcA(hwnd, message, wParam, lParam);
}

// Frames as fast as the machine allows: no waiting for the display's refresh, where the
// driver lets the program choose.
void disableSwapWait() {
    using SwapInterval = BOOL(WINAPI*)(int);
    const PROC address = ::wglGetProcAddress("wglSwapIntervalEXT");
    if (address != nullptr) {
        SwapInterval setInterval = nullptr;
        static_assert(sizeof setInterval == sizeof address);
        std::memcpy(&setInterval, &address, sizeof setInterval);
        setInterval(0);
    }
}

}  // namespace

Window::~Window() {
    destroy();
}

std::string Window::missingDisplay() {
    return "";  // a desktop always has its display
}

bool Window::create(WindowListener& listener) {
    listener_ = &listener;
    RECT rect{0, 0, kWidth, kHeight};
    HINSTANCE instance = ::GetModuleHandleA(nullptr);
    instance_ = instance;

    WNDCLASSA windowClass{};
    windowClass.style = CS_HREDRAW | CS_VREDRAW | CS_OWNDC;
    windowClass.lpfnWndProc = windowProcedure;
    windowClass.hInstance = instance;
    windowClass.hIcon = ::LoadIcon(nullptr, IDI_WINLOGO);
    windowClass.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kClassName;
    if (::RegisterClassA(&windowClass) == 0) {
        creationError("Failed To Register The Window Class.");
        return false;
    }
    classRegistered_ = true;

    ::AdjustWindowRectEx(&rect, kStyle, FALSE, kExtendedStyle);
    HWND hwnd =
        ::CreateWindowExA(kExtendedStyle, kClassName, "Orvex", kStyle, 0, 0, rect.right - rect.left,
                          rect.bottom - rect.top, nullptr, nullptr, instance, this);
    if (hwnd == nullptr) {
        destroy();
        creationError("Window Creation Error.");
        return false;
    }
    window_ = hwnd;

    HDC dc = ::GetDC(hwnd);
    if (dc == nullptr) {
        destroy();
        creationError("Can't Create A GL Device Context.");
        return false;
    }
    deviceContext_ = dc;

    PIXELFORMATDESCRIPTOR format{};
    format.nSize = sizeof format;
    format.nVersion = 1;
    format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    format.iPixelType = PFD_TYPE_RGBA;
    format.cColorBits = 16;
    format.cDepthBits = 16;
    format.iLayerType = PFD_MAIN_PLANE;
    const int chosen = ::ChoosePixelFormat(dc, &format);
    if (chosen == 0) {
        destroy();
        creationError("Can't Find A Suitable PixelFormat.");
        return false;
    }
    if (!::SetPixelFormat(dc, chosen, &format)) {
        destroy();
        creationError("Can't Set The PixelFormat.");
        return false;
    }
    HGLRC context = ::wglCreateContext(dc);
    if (context == nullptr) {
        destroy();
        creationError("Can't Create A GL Rendering Context.");
        return false;
    }
    renderingContext_ = context;
    if (!::wglMakeCurrent(dc, context)) {
        destroy();
        creationError("Can't Activate The GL Rendering Context.");
        return false;
    }
    disableSwapWait();

    ::ShowWindow(hwnd, SW_SHOW);
    ::SetForegroundWindow(hwnd);
    ::SetFocus(hwnd);
    resize(kWidth, kHeight);
    if (!initGL()) {
        destroy();
        creationError("Initialization Failed.");
        return false;
    }
    return true;
}

void Window::destroy() {
    if (renderingContext_ != nullptr) {
        if (!::wglMakeCurrent(nullptr, nullptr)) {
            shutdownError("Release Of DC And RC Failed.");
        }
        if (!::wglDeleteContext(static_cast<HGLRC>(renderingContext_))) {
            shutdownError("Release Rendering Context Failed.");
        }
        renderingContext_ = nullptr;
    }
    if (deviceContext_ != nullptr) {
        if (::ReleaseDC(static_cast<HWND>(window_), static_cast<HDC>(deviceContext_)) == 0) {
            shutdownError("Release Device Context Failed.");
        }
        deviceContext_ = nullptr;
    }
    if (window_ != nullptr) {
        if (!::DestroyWindow(static_cast<HWND>(window_))) {
            shutdownError("Could Not Release hWnd.");
        }
        window_ = nullptr;
    }
    if (classRegistered_) {
        if (!::UnregisterClassA(kClassName, static_cast<HINSTANCE>(instance_))) {
            shutdownError("Could Not Unregister Class.");
        }
        classRegistered_ = false;
    }
}

void Window::pollEvents() {
    MSG message{};
    while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            listener_->closeRequested();
            return;
        }
        ::TranslateMessage(&message);
        ::DispatchMessageA(&message);
    }
}

void Window::swapBuffers() {
    ::SwapBuffers(static_cast<HDC>(deviceContext_));
}

CursorPoint Window::cursorPosition() const {
    POINT point{};
    ::GetCursorPos(&point);
    ::ScreenToClient(static_cast<HWND>(window_), &point);
    return {static_cast<int>(point.x), static_cast<int>(point.y)};
}

bool Window::handleMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam,
                           std::intptr_t& result) {
    result = 0;
    switch (message) {
        case WM_ACTIVATE:
            // The high word is non-zero while the window is minimised.
            listener_->activeChanged(HIWORD(wParam) == 0);
            return true;
        case WM_SYSCOMMAND:
            // Neither the screen saver nor the monitor's power saving while the simulator
            // has the focus.
            return (wParam & 0xFFF0) == SC_SCREENSAVE || (wParam & 0xFFF0) == SC_MONITORPOWER;
        case WM_CLOSE:
            ::PostQuitMessage(0);
            return true;
        case WM_SIZE:
            // Sizes also arrive while the window is being made, before there is a context.
            if (renderingContext_ != nullptr) {
                resize(LOWORD(lParam), HIWORD(lParam));
            }
            return true;
        case WM_KEYDOWN:
            if (wParam < 256) {
                listener_->keyDown(static_cast<int>(wParam));
            }
            return true;
        case WM_KEYUP:
            if (wParam < 256) {
                listener_->keyUp(static_cast<int>(wParam));
            }
            return true;
        case WM_LBUTTONDOWN:
            listener_->leftButtonDown();
            return false;
        case WM_LBUTTONUP:
            listener_->leftButtonUp();
            return false;
        case WM_RBUTTONDOWN:
            listener_->rightButtonDown();
            return false;
        case WM_MOUSEWHEEL:
            // The first parameter read as a signed 32-bit number: 0 or more is the wheel
            // turned away from the user (its high word is the signed turn).
            listener_->wheel(static_cast<int32_t>(static_cast<uint32_t>(wParam)) >= 0 ? 1.0 : -1.0);
            return false;
        default:
            return false;
    }
}

}  // namespace ORVEX::simulator
