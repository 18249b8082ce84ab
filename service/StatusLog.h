#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "service/StatusEvent.h"

namespace ORVEX::service {

// What a program that started a simulator has read of its status channel, fed with the bytes
// as they come (in pieces of any size). Keeps the events in order, up to kKeptEvents of them;
// the port, the counts and the end event stay right however many come.
class StatusLog {
  public:
    // Enough for every event of a run a person follows; a controller that connects again and
    // again only adds to the counts after that.
    static constexpr size_t kKeptEvents = 4096;

    // Adds bytes read from the channel. Every line completed by them is read as an event; a
    // line that is none is kept in unreadable() (at most kKeptEvents of them).
    void add(const std::string& bytes);

    // The events read so far, oldest first (at most kKeptEvents).
    const std::vector<StatusEvent>& events() const { return events_; }
    // Lines that were no status event.
    const std::vector<std::string>& unreadable() const { return unreadable_; }
    // The port of the listening event; 0 before it.
    int port() const { return port_; }
    // Whether the ready event has come.
    bool ready() const { return ready_; }
    // How many connected and disconnected events have come.
    size_t connections() const { return connections_; }
    size_t disconnections() const { return disconnections_; }
    // How many quiet events have come: lockstep frames that went ahead without a controller.
    size_t quietPeriods() const { return quietPeriods_; }
    // Whether the end event has come; end() is that event (an empty event before it).
    bool ended() const { return ended_; }
    const StatusEvent& end() const { return end_; }

  private:
    void addLine(const std::string& line);

    std::string partial_;  // the start of a line not yet complete
    std::vector<StatusEvent> events_;
    std::vector<std::string> unreadable_;
    int port_ = 0;
    bool ready_ = false;
    size_t connections_ = 0;
    size_t disconnections_ = 0;
    size_t quietPeriods_ = 0;
    bool ended_ = false;
    StatusEvent end_;
};

}  // namespace ORVEX::service
