// The simulator's window in a web page: the page's canvas `#scene` (640 x 480) with a WebGL 1
// context, and its keys and mouse. The page's event handlers only queue what they see;
// pollEvents hands it on, so the listener hears of it during the frame as in the native
// window. Keys are mapped to the native window's virtual-key codes by their place on the
// keyboard (apps/simulator/KeyMap.h); Escape is not handed on, as a page has no window to close.

#include <emscripten/html5.h>

#include "apps/simulator/KeyMap.h"
#include "apps/simulator/MessageBox.h"
#include "apps/simulator/Window.h"

namespace ORVEX::simulator {

namespace {

const char* const kCanvas = "#scene";

enum EventKind { kKeyDown, kKeyUp, kLeftDown, kLeftUp, kRightDown, kWheel };

}  // namespace

Window::~Window() {
    destroy();
}

std::string Window::missingDisplay() {
    return "";  // a page always has its canvas
}

bool Window::create(WindowListener& listener) {
    listener_ = &listener;
    if (emscripten_set_canvas_element_size(kCanvas, kWidth, kHeight) != EMSCRIPTEN_RESULT_SUCCESS) {
        messageBox("ERROR", "Window Creation Error.");
        return false;
    }
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.alpha = EM_FALSE;
    attributes.depth = EM_TRUE;
    attributes.stencil = EM_FALSE;
    attributes.antialias = EM_FALSE;
    // The page's tests read the canvas back between frames.
    attributes.preserveDrawingBuffer = EM_TRUE;
    attributes.majorVersion = 1;
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context =
        emscripten_webgl_create_context(kCanvas, &attributes);
    if (context <= 0) {
        messageBox("ERROR", "Can't Create A GL Rendering Context.");
        return false;
    }
    context_ = static_cast<int>(context);
    if (emscripten_webgl_make_context_current(context) != EMSCRIPTEN_RESULT_SUCCESS) {
        destroy();
        messageBox("ERROR", "Can't Activate The GL Rendering Context.");
        return false;
    }
    emscripten_set_keydown_callback(kCanvas, this, EM_TRUE, onKey);
    emscripten_set_keyup_callback(kCanvas, this, EM_TRUE, onKey);
    emscripten_set_mousedown_callback(kCanvas, this, EM_TRUE, onMouse);
    emscripten_set_mousemove_callback(kCanvas, this, EM_TRUE, onMouse);
    // A drag that ends outside the canvas ends too.
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, EM_TRUE, onMouse);
    emscripten_set_wheel_callback(kCanvas, this, EM_TRUE, onWheel);
    resize(kWidth, kHeight);
    if (!initGL()) {
        destroy();
        messageBox("ERROR", "Initialization Failed.");
        return false;
    }
    return true;
}

void Window::destroy() {
    if (context_ == 0) {
        return;
    }
    emscripten_set_keydown_callback(kCanvas, nullptr, EM_TRUE, nullptr);
    emscripten_set_keyup_callback(kCanvas, nullptr, EM_TRUE, nullptr);
    emscripten_set_mousedown_callback(kCanvas, nullptr, EM_TRUE, nullptr);
    emscripten_set_mousemove_callback(kCanvas, nullptr, EM_TRUE, nullptr);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_TRUE, nullptr);
    emscripten_set_wheel_callback(kCanvas, nullptr, EM_TRUE, nullptr);
    emscripten_webgl_destroy_context(context_);
    context_ = 0;
    events_.clear();
}

void Window::pollEvents() {
    std::vector<PageEvent> events;
    events.swap(events_);
    for (const PageEvent& event : events) {
        reported_ = event.cursor;
        switch (event.kind) {
            case kKeyDown:
                listener_->keyDown(event.code);
                break;
            case kKeyUp:
                listener_->keyUp(event.code);
                break;
            case kLeftDown:
                listener_->leftButtonDown();
                break;
            case kLeftUp:
                listener_->leftButtonUp();
                break;
            case kRightDown:
                listener_->rightButtonDown();
                break;
            case kWheel:
                listener_->wheel(event.delta);
                break;
        }
    }
    reported_ = cursor_;
}

void Window::swapBuffers() {
    // The page shows the canvas once the frame's callback returns.
}

CursorPoint Window::cursorPosition() const {
    return reported_;
}

int Window::onKey(int type, const EmscriptenKeyboardEvent* event, void* window) {
    // By the key's place on the keyboard, as the native window's keys are.
    const int code = virtualKeyFromDomCode(event->code);
    if (code <= 0 || code >= kKeyCount || code == vk::kEscape) {
        return EM_FALSE;  // the page's own (Tab, Escape, ...)
    }
    const int kind = type == EMSCRIPTEN_EVENT_KEYDOWN ? kKeyDown : kKeyUp;
    Window& self = *static_cast<Window*>(window);
    self.events_.push_back({kind, code, 0, self.cursor_});
    return EM_TRUE;  // Space and the arrows do not scroll the page
}

int Window::onMouse(int type, const EmscriptenMouseEvent* event, void* window) {
    Window& self = *static_cast<Window*>(window);
    if (type != EMSCRIPTEN_EVENT_MOUSEUP) {
        self.cursor_ = {static_cast<int>(event->targetX), static_cast<int>(event->targetY)};
    }
    if (type == EMSCRIPTEN_EVENT_MOUSEDOWN && event->button == 0) {
        self.events_.push_back({kLeftDown, 0, 0, self.cursor_});
    } else if (type == EMSCRIPTEN_EVENT_MOUSEDOWN && event->button == 2) {
        self.events_.push_back({kRightDown, 0, 0, self.cursor_});
    } else if (type == EMSCRIPTEN_EVENT_MOUSEUP && event->button == 0) {
        self.events_.push_back({kLeftUp, 0, 0, self.cursor_});
        return EM_FALSE;  // the rest of the page hears of it too
    }
    // Not taken from the page: a click must still give the canvas the keyboard focus.
    return EM_FALSE;
}

int Window::onWheel(int, const EmscriptenWheelEvent* event, void* window) {
    // The page's deltaY is negative for the wheel turned away from the user.
    if (event->deltaY != 0) {
        Window& self = *static_cast<Window*>(window);
        self.events_.push_back({kWheel, 0, event->deltaY < 0 ? 1.0 : -1.0, self.cursor_});
    }
    return EM_TRUE;
}

}  // namespace ORVEX::simulator
