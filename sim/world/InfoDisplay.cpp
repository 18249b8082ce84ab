/*
 * Counts frames per calendar second and stores messages with their expiry time, with overloads
 * that take the time from the clock or from the caller.
 */
#include "sim/world/InfoDisplay.h"

#include <ctime>

namespace ORVEX::world {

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
    // The frame that reaches the boundary still belongs to the count it closes. With nextSecond at
    // 100, a first frame at 103 publishes the count and moves nextSecond to 104.
    if (now >= nextSecond) {
        framesPerSecond = framesThisSecond;
        nextSecond = now + 1;
        framesThisSecond = 0;
    }
}

void InfoDisplay::addMessage(const std::string& text, float x, float y) {
    addMessage(text, x, y, calendarSeconds());
}

void InfoDisplay::addMessage(const std::string& text, float x, float y, int64_t now) {
    messages.push_back({text, now + 5, x, y});
}

void InfoDisplay::addMessage(std::string&& text, float x, float y) {
    messages.push_back({std::move(text), calendarSeconds() + 5, x, y});
}

}  // namespace ORVEX::world
