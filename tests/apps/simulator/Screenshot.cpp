/*
 * Reads a dump of the root window into memory once and answers colour questions from that copy, so
 * every query sees the same moment. A call to take must succeed first: it fills the buffer and the
 * layout values that pixel uses to find and decode bytes, and near is a search built on pixel. The
 * window-closing function stands apart, with its own X connection for each call.
 */
#include "Screenshot.h"

#include <cstdint>
#include <fstream>
#include <iterator>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "tests/support/ChildProcess.h"

namespace ORVEX::simulator::testing {

namespace {

uint32_t readUint32(const std::vector<unsigned char>& d, size_t at) {
    return (uint32_t{d[at]} << 24) | (uint32_t{d[at + 1]} << 16) | (uint32_t{d[at + 2]} << 8) |
           uint32_t{d[at + 3]};
}

// Scales the bits of `value` under `mask` to 0 .. 255.
int channel(unsigned value, unsigned mask) {
    // A zero mask has no set bit for the loop below to stop at.
    if (mask == 0) {
        return 0;
    }
    int shift = 0;
    while (((mask >> shift) & 1u) == 0) {
        ++shift;
    }
    // With mask 0xF800 the shift is 11 and max is 31, so a field of 16 gives 16 * 255 / 31 = 131
    // and a full field gives exactly 255.
    const unsigned max = mask >> shift;
    return static_cast<int>(((value & mask) >> shift) * 255u / max);
}

}  // namespace

bool Screenshot::take(const std::string& directory) {
    const std::string file = directory + "/screen.xwd";
    if (support::shell("xwd -root -silent -out " + file) != 0) {
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    data_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // 25 fields of 4 bytes make 100, so the fixed offsets read below stay inside the buffer.
    if (data_.size() < 100) {
        return false;
    }
    // The header: 25 big-endian 32-bit fields, then the window name, then the colour map.
    const uint32_t headerSize = readUint32(data_, 0);
    const uint32_t format = readUint32(data_, 8);
    // The size is stored before the format check, so it means something only when take returns
    // true.
    width = static_cast<int>(readUint32(data_, 16));
    height = static_cast<int>(readUint32(data_, 20));
    msbFirst_ = readUint32(data_, 28) != 0;
    const uint32_t bitsPerPixel = readUint32(data_, 44);
    bytesPerLine_ = static_cast<int>(readUint32(data_, 48));
    masks_[0] = readUint32(data_, 56);
    masks_[1] = readUint32(data_, 60);
    masks_[2] = readUint32(data_, 64);
    const uint32_t colours = readUint32(data_, 76);
    if (format != 2 || (bitsPerPixel != 24 && bitsPerPixel != 32)) {
        return false;
    }
    bytesPerPixel_ = static_cast<int>(bitsPerPixel / 8);
    pixelsOffset_ = headerSize + colours * 12;
    return data_.size() >= pixelsOffset_ + static_cast<size_t>(bytesPerLine_) * height;
}

Screenshot::Rgb Screenshot::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) {
        return {-1, -1, -1};
    }
    // Rows advance by the stored line length, which may include padding beyond width *
    // bytesPerPixel_.
    const size_t at = pixelsOffset_ + static_cast<size_t>(y) * bytesPerLine_ +
                      static_cast<size_t>(x) * bytesPerPixel_;
    unsigned value = 0;
    for (int i = 0; i < bytesPerPixel_; ++i) {
        const unsigned byte = data_[at + i];
        // Least significant byte first, the bytes 30 20 10 00 (hex) give 0x00102030, and a red
        // mask of 0xFF0000 then picks out 0x10.
        value |= msbFirst_ ? byte << (8 * (bytesPerPixel_ - 1 - i)) : byte << (8 * i);
    }
    return {channel(value, masks_[0]), channel(value, masks_[1]), channel(value, masks_[2])};
}

bool Screenshot::near(int x, int y, int radius, Rgb c) const {
    for (int dy = -radius; dy <= radius; ++dy) {
        for (int dx = -radius; dx <= radius; ++dx) {
            if (pixel(x + dx, y + dy) == c) {
                return true;
            }
        }
    }
    return false;
}

bool requestWindowClose(const std::string& title) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return false;
    }
    const Window root = DefaultRootWindow(display);
    Window rootReturn = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    bool sent = false;
    // Only direct children of the root are looked at, so a window nested inside another is not
    // found.
    if (XQueryTree(display, root, &rootReturn, &parent, &children, &count) != 0) {
        for (unsigned i = 0; i < count && !sent; ++i) {
            char* name = nullptr;
            if (XFetchName(display, children[i], &name) != 0 && name != nullptr) {
                if (title == name) {
                    XEvent event = {};
                    event.xclient.type = ClientMessage;
                    event.xclient.window = children[i];
                    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
                    event.xclient.format = 32;
                    event.xclient.data.l[0] =
                        static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
                    event.xclient.data.l[1] = CurrentTime;
                    // With an empty event mask the message goes to the client that created the
                    // window. A true result means it was sent, not that the window has closed.
                    sent = XSendEvent(display, children[i], False, NoEventMask, &event) != 0;
                }
                XFree(name);
            }
        }
        if (children != nullptr) {
            XFree(children);
        }
    }
    XCloseDisplay(display);
    return sent;
}

}  // namespace ORVEX::simulator::testing
