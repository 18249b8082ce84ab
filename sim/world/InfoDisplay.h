#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ORVEX::world {

// A text placed over the scene by a controller, shown until its expiry second.
struct ScreenMessage {
    std::string text;
    int64_t expiresAt = 0;  // calendar seconds
    float x = 0;            // world position of the text
    float y = 0;
};

// The simulator's display record: the frame-rate counter the simulation step scales motion
// by, the constant speed factor, and the on-screen messages. The programs use the one
// instance(); tests build their own and set framesPerSecond as they need.
class InfoDisplay {
  public:
    // Starts counting: the first take of the frame count happens one calendar second from now.
    InfoDisplay();

    // The process-wide record, created on first use.
    static InfoDisplay& instance();

    // Counts one frame; when the calendar time `now` (seconds since the epoch) is at or past
    // nextSecond, framesPerSecond takes the count and a new second begins.
    void countFrame();
    void countFrame(int64_t now);

    // Appends a copy of `text` at world position (x, y), expiring 5 calendar seconds after
    // `now` (seconds since the epoch; the first form uses the current time).
    void addMessage(const std::string& text, float x, float y);
    void addMessage(const std::string& text, float x, float y, int64_t now);
    // The same, taking over the text's storage.
    void addMessage(std::string&& text, float x, float y);

    int64_t nextSecond = 0;       // calendar second of the next take of the frame count
    int32_t framesPerSecond = 1;  // frames counted in the last completed second
    int32_t framesThisSecond = 1;
    float speedFactor = 0.5f;             // constant scale for robot motion
    std::vector<ScreenMessage> messages;  // in the order they were added
};

}  // namespace ORVEX::world
