#include "service/StatusLog.h"

namespace ORVEX::service {

namespace {

// The longest line kept while it is incomplete: a status line is short, so a longer one is
// no status line and need not be held whole.
constexpr size_t kLongestLine = 64 * 1024;

}  // namespace

void StatusLog::add(const std::string& bytes) {
    size_t start = 0;
    for (size_t end = bytes.find('\n'); end != std::string::npos;
         start = end + 1, end = bytes.find('\n', start)) {
        partial_.append(bytes, start, end - start);
        addLine(partial_);
        partial_.clear();
    }
    partial_.append(bytes, start, std::string::npos);
    if (partial_.size() > kLongestLine) {
        partial_.resize(kLongestLine);
    }
}

void StatusLog::addLine(const std::string& line) {
    StatusEvent event;
    if (!StatusEvent::parse(line, event)) {
        if (unreadable_.size() < kKeptEvents) {
            unreadable_.push_back(line);
        }
        return;
    }
    if (event.event == "listening" && port_ == 0 && event.port > 0) {
        port_ = event.port;
    } else if (event.event == "ready") {
        ready_ = true;
    } else if (event.event == "connected") {
        ++connections_;
    } else if (event.event == "disconnected") {
        ++disconnections_;
    } else if (event.event == "quiet") {
        ++quietPeriods_;
    } else if (event.event == "end" && !ended_) {
        ended_ = true;
        end_ = event;
    }
    if (events_.size() < kKeptEvents) {
        events_.push_back(std::move(event));
    }
}

}  // namespace ORVEX::service
