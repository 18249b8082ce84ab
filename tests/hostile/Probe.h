#pragma once

#include <cstdint>

#include "net/Connection.h"

namespace ORVEX::hostile {

// A well-behaved controller on 127.0.0.1:50010 through the client end of the message
// library: the witness that the simulator still serves its other clients.
class Probe {
  public:
    // Connects, retrying for up to `timeoutMs` while nothing listens.
    bool connect(int timeoutMs);
    // CreateRobot of `type`; the new robot's id, or -1 without an answer.
    int createRobot(int type);
    // PollSensors for `robotId`; true when the report with this request's number came.
    bool poll(int32_t robotId);
    // GetScanStatus for `robotId`; true when its answer came.
    bool scanStatus(int32_t robotId);

    net::Connection connection;

  private:
    int32_t requestNumber_ = 1000;
};

}  // namespace ORVEX::hostile
