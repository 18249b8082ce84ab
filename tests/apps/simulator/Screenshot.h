#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace ORVEX::simulator::testing {

// A screenshot of the whole X screen, taken with xwd, as 8-bit RGB.
class Screenshot {
  public:
    struct Rgb {
        int r = 0, g = 0, b = 0;
        bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
    };

    // Takes the screenshot into a file of `directory`; false when xwd fails or the file is
    // not a ZPixmap dump of 24 or 32 bits per pixel.
    bool take(const std::string& directory);
    // The colour at (x, y) from the top left; {-1, -1, -1} outside the screen.
    Rgb pixel(int x, int y) const;
    // True when some pixel within `radius` pixels (a square) of (x, y) has colour `c`.
    bool near(int x, int y, int radius, Rgb c) const;

    int width = 0;
    int height = 0;

  private:
    std::vector<unsigned char> data_;
    size_t pixelsOffset_ = 0;
    int bytesPerLine_ = 0;
    int bytesPerPixel_ = 0;
    bool msbFirst_ = false;
    unsigned masks_[3] = {};
};

// Asks the top-level window titled `title` to close, as a window manager's close button
// does (a WM_DELETE_WINDOW client message). False when there is no such window.
bool requestWindowClose(const std::string& title);

}  // namespace ORVEX::simulator::testing
