#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ORVEX::engine {

// A text placed over the scene by a controller, shown until its expiry time.
struct ScreenMessage {
    std::string text;
    int64_t expiresAt = 0;  // milliseconds on the world's clock
    float x = 0;            // world position of the text
    float y = 0;
    bool retiring = false;  // drawn once more, then removed by the next advanceMessages
    int robotId = -1;       // the robot it was said for; -1 for none
};

// The simulator's display record: the on-screen messages and a count of the frames the window
// drew in the last calendar second. The count scales nothing: the simulation step moves the
// robots by the FrameTime the frame driver hands it (the measured time of the frame in the
// window, 1 / --rate with a fixed step). The programs use the one instance(); tests build
// their own.
class InfoDisplay {
  public:
    // Starts counting: the first take of the frame count happens one calendar second from now.
    InfoDisplay();

    // The process-wide record, created on first use.
    static InfoDisplay& instance();

    // Counts one frame (the window host calls it once per drawn frame); when the calendar
    // time `now` (seconds since the epoch) is at or past nextSecond, framesPerSecond takes the
    // count and a new second begins.
    void countFrame();
    void countFrame(int64_t now);

    // How long a message stays on screen, milliseconds of the world's clock.
    static constexpr int64_t kMessageLifetimeMs = 5000;

    // Most messages kept, and most kept for one robot: a new message beyond either limit
    // pushes out the oldest one concerned, so a flood of Say costs a bounded drawing.
    static constexpr size_t kMaxMessages = 64;
    static constexpr size_t kMaxMessagesPerRobot = 4;

    // Appends `text` at world position (x, y), said for robot `robotId` (-1: none), expiring
    // kMessageLifetimeMs after `nowMs` (the world's clock), within the limits above.
    void addMessage(std::string text, float x, float y, int64_t nowMs, int robotId = -1);
    // One frame of the messages at `nowMs`: removes the message retired by the previous call
    // and marks the first whose expiry has come as retiring, so at most one message is retired
    // per frame and the drawing shows the messages up to it (messagesShown).
    void advanceMessages(int64_t nowMs);

    int64_t nextSecond = 0;       // calendar second of the next take of the frame count
    int32_t framesPerSecond = 1;  // frames counted in the last completed second
    int32_t framesThisSecond = 1;
    std::vector<ScreenMessage> messages;  // in the order they were added
    size_t messagesShown = 0;             // how many messages, from the front, are drawn
};

}  // namespace ORVEX::engine
