#pragma once

#include <cstdint>

namespace ORVEX::wire {

// The application message types: the value of byte 0 of every message between a controller
// and the simulator. Type 0 is reserved for the library's own control messages.
enum class MessageType : int8_t {
    CreateRobot = 1,  // controller request; the simulator's answer has the same type
    AddSensor = 2,    // answer: same type, or NotFound
    NotFound = 3,     // simulator only: the request named an unknown robot or sensor
    Move = 10,
    PollSensors = 11,  // answer: same type (sensor report), or NotFound
    SetSensorTarget = 12,
    StoreLists = 13,
    Signal = 14,
    SetDrive = 15,
    Say = 20,
    PollEvents = 21,        // answer: same type (event report), or NotFound
    EventQueueStatus = 22,  // answer: same type (queued and dropped events), or NotFound
    EnableScanner = 50,
    StartScan = 51,
    GetScanCells = 52,  // answer: same type (cell report), or NotFound
    ChooseDirection = 53,
    GetScanStatus = 54,  // answer: same type (status report), or NotFound
    GetClock = 60,       // answer: same type (the simulated time); no robot involved
};

// The value of `type` as returned by Connection::nextMessage, for comparisons and switches.
constexpr int toInt(MessageType type) {
    return static_cast<int>(type);
}

}  // namespace ORVEX::wire
