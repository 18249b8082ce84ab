#pragma once

#include <string>

namespace ORVEX::service {

// One line of the simulator's status channel (docs/robots.md, "The status channel"): an event
// name and the members that event carries. Both ends use this type: the simulator formats
// its events with line(), the programs that start a simulator read them back with parse().
struct StatusEvent {
    std::string event;    // "listening", "ready", "connected", "disconnected", "quiet", "end"
    int port = -1;        // listening: the TCP port controllers connect to
    int slot = -1;        // connected, disconnected: the controller's slot, 0 .. 9
    std::string track;    // ready: the track file that was loaded
    std::string reason;   // end: why the run ended
    int code = -1;        // end: the exit code the process ends with
    std::string message;  // end with reason "error": the line written on standard error
    int limitMs = -1;     // quiet: the limit the controller's quiet time passed, milliseconds

    static StatusEvent listening(int port);
    static StatusEvent ready(const std::string& track);
    static StatusEvent connected(int slot);
    static StatusEvent disconnected(int slot);
    // A lockstep frame went ahead without the controller in `slot`, quiet past `limitMs`.
    static StatusEvent quiet(int slot, int limitMs);
    // `message` is left out of the line when empty.
    static StatusEvent end(const std::string& reason, int code, const std::string& message = "");

    // The event as one JSON object on one line, '\n' included: "event" first, then the members
    // this event has (port, slot, limit_ms, track, reason, code, message in that order; a number
    // below 0 or an empty text counts as absent). No blanks between the tokens.
    std::string line() const;

    // Reads one line (a trailing "\n" or "\r\n" allowed) into `out`. True when it is one JSON
    // object with a text member "event"; members this type does not know, and values of a
    // type a known member does not take, are skipped, so that a reader keeps working when
    // events grow new members. False for anything else, `out` then undefined.
    static bool parse(const std::string& line, StatusEvent& out);
};

}  // namespace ORVEX::service
