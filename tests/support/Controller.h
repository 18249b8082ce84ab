#pragma once

#include <cstdint>
#include <vector>

#include "wire/Connection.h"
#include "wire/MessageType.h"

namespace ORVEX::support {

// A well-behaved controller of the simulator on 127.0.0.1:50010, speaking the message
// catalogue through the client end of the message library. Each answer is awaited for up to
// connection.replyWaitMs.
class Controller {
  public:
    struct Pose {
        float x = 0;
        float y = 0;
        float heading = 0;  // degrees
    };
    struct Event {
        float x = 0;
        float y = 0;
        int code = 0;
        int creator = 0;
        int bearing = 0;
    };

    // Connects, retrying for up to `timeoutMs` while nothing listens (0: one attempt). False
    // when nothing accepted.
    bool connect(int timeoutMs);
    // The same against a simulator on `port` of 127.0.0.1.
    bool connect(int timeoutMs, int port);
    // CreateRobot of `type`; the new robot's id, or -1 without an answer.
    int createRobot(int type);
    // PollSensors: the robot's pose into `pose`; false without the report of this request.
    bool pollPose(int robotId, Pose& pose);
    // PollSensors where only the answer matters.
    bool pollPose(int robotId);
    // The two halves of pollPose: sends the request and returns its request number (-1 when
    // the send failed); waits for the report with that number. Reports of this controller's
    // earlier requests (that timed out) are skipped; any other report gives false.
    int sendPollSensors(int robotId);
    bool awaitPose(int32_t requestNumber, Pose& pose);
    // PollEvents; false without a matching answer. Appends the events, oldest first.
    bool pollEvents(int robotId, std::vector<Event>& events);
    // GetScanStatus; true when its answer came.
    bool scanStatus(int robotId);

    wire::Connection connection;

  private:
    // Sends a request of `type` for `robotId` with the next request number; returns that
    // number, or -1 when the send failed.
    int32_t sendRequest(wire::MessageType type, int robotId);

    int32_t requestNumber_ = 100;
};

}  // namespace ORVEX::support
