/*
 * Keeps the on-screen messages and the frame count, two records that share no state. Messages stay
 * in the order added, so the front one is the oldest, and both the eviction and the retiring rely
 * on that.
 */
#include "engine/InfoDisplay.h"

#include <ctime>

namespace ORVEX::engine {

namespace {
int64_t calendarSeconds() {
    return static_cast<int64_t>(std::time(nullptr));
}
}  // namespace

InfoDisplay::InfoDisplay() : nextSecond(calendarSeconds() + 1) {}

InfoDisplay& InfoDisplay::instance() {
    static InfoDisplay display;
    return display;
}

void InfoDisplay::countFrame() {
    countFrame(calendarSeconds());
}

void InfoDisplay::countFrame(int64_t now) {
    ++framesThisSecond;
    // The frame that crosses the boundary still counts for the old second. After a gap, counting
    // resumes from `now`: with nextSecond 101 and now 103, it becomes 104.
    if (now >= nextSecond) {
        framesPerSecond = framesThisSecond;
        nextSecond = now + 1;
        framesThisSecond = 0;
    }
}

void InfoDisplay::addMessage(std::string text, float x, float y, int64_t nowMs, int robotId) {
    if (robotId >= 0) {
        size_t own = 0;
        auto oldest = messages.end();
        for (auto it = messages.begin(); it != messages.end(); ++it) {
            if (it->robotId == robotId) {
                oldest = own == 0 ? it : oldest;
                ++own;
            }
        }
        // Runs before the total limit, so a robot at its own limit frees the slot itself and costs
        // no other robot a message.
        if (own >= kMaxMessagesPerRobot) {
            messages.erase(oldest);
        }
    }
    if (messages.size() >= kMaxMessages) {
        messages.erase(messages.begin());
    }
    ScreenMessage message{std::move(text), nowMs + kMessageLifetimeMs, x, y};
    message.robotId = robotId;
    messages.push_back(std::move(message));
}

void InfoDisplay::advanceMessages(int64_t nowMs) {
    for (auto it = messages.begin(); it != messages.end(); ++it) {
        if (it->retiring) {
            messages.erase(it);
            break;
        }
    }
    messagesShown = messages.size();
    for (size_t i = 0; i < messages.size(); ++i) {
        if (nowMs >= messages[i].expiresAt) {
            messages[i].retiring = true;
            // Later messages stay hidden for this frame: if the first of three expires, one is
            // shown.
            messagesShown = i + 1;
            break;
        }
    }
}

}  // namespace ORVEX::engine
