// Fuzz target: the controller's side of the protocol, the robot client fed arbitrary answers.
//
// The input names a sequence of robot-client operations and then the byte stream the
// "simulator" sends. The whole stream is written to the client's socket before the first
// operation and the sending side is then closed, so every wait for an answer ends as soon as
// the stream is used up: operations see answers early, late, missing, cut short or garbled,
// never a real time-out.
//
// Input: byte 0 gives the number of operations (1 .. 16); then two bytes per operation
// (operation, argument); the rest is the answer stream. In the stream, FE FE FE k stands for
// the request number of the k-th poll from the start (so a fuzzer can echo request numbers,
// which the process-wide id counter hands out).

#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "robotlib/EventData.h"
#include "robotlib/RobotClient.h"
#include "util/NextId.h"

namespace {

using ORVEX::robotlib::RobotClient;
using ORVEX::robotlib::SensorKind;
using ORVEX::robotlib::SensorParameters;

constexpr uint8_t kPlaceholder = 0xFE;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "client target: %s\n", what);
    std::abort();
}

std::string robotName(uint8_t argument) {
    return argument & 1 ? "r1" : "r0";
}

std::string sensorName(uint8_t argument) {
    return "s" + std::to_string((argument >> 4) & 3);
}

// Replaces every FE FE FE k in `stream` with the big-endian request number firstNumber + k.
void fillRequestNumbers(std::vector<uint8_t>& stream, int32_t firstNumber) {
    for (size_t i = 0; i + 4 <= stream.size(); ++i) {
        if (stream[i] == kPlaceholder && stream[i + 1] == kPlaceholder &&
            stream[i + 2] == kPlaceholder) {
            const uint32_t number = static_cast<uint32_t>(firstNumber + stream[i + 3]);
            stream[i] = static_cast<uint8_t>(number >> 24);
            stream[i + 1] = static_cast<uint8_t>(number >> 16);
            stream[i + 2] = static_cast<uint8_t>(number >> 8);
            stream[i + 3] = static_cast<uint8_t>(number);
            i += 3;
        }
    }
}

void runOperation(RobotClient& client, uint8_t operation, uint8_t argument) {
    const std::string robot = robotName(argument);
    switch (operation % 9) {
        case 0:
            client.addRobot(robot, static_cast<int8_t>(argument));
            break;
        case 1: {
            static const SensorKind kKinds[] = {SensorKind::IR, SensorKind::IR360,
                                                SensorKind::Proximity};
            SensorParameters parameters;
            parameters.range = 1.0f;
            parameters.angle = 10.0f * static_cast<float>(argument);
            parameters.sweeping = (argument & 2) != 0;
            parameters.sector = argument;
            client.addSensor(robot, kKinds[(argument >> 2) % 3], sensorName(argument), parameters);
            break;
        }
        case 2:
            client.pollSensors(robot);
            break;
        case 3:
            client.pollEvents(robot);
            break;
        case 4:
            client.sendMove(robot, static_cast<int8_t>(argument));
            break;
        case 5:
            client.sendSignal(robot, 0.5f, static_cast<int8_t>(argument), argument, 1, 0, 0);
            break;
        case 6:
            for (const char* name :
                 {"s0", "s1", "s2", "s3", "trackCollision", "robotCollision", "collision"}) {
                client.sensorValue(robot, name);
            }
            break;
        case 7: {
            // Every fetched event can be taken, and taking them empties the queue.
            const size_t queued =
                client.findEntry(robot) ? client.findEntry(robot)->events.size() : 0;
            ORVEX::robotlib::EventData event;
            for (size_t i = 0; i < queued; ++i) {
                if (!client.hasEvents(robot)) {
                    fail("an event fetched earlier is gone");
                }
                client.takeEvent(robot, event);
            }
            if (client.hasEvents(robot)) {
                fail("events remain after taking all of them");
            }
            break;
        }
        default:
            client.disconnect();
            break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ORVEX::fuzz::FuzzInput input(data, size);
    const int count = input.byte() % 16 + 1;
    std::vector<uint8_t> operations;
    for (int i = 0; i < 2 * count; ++i) {
        operations.push_back(input.byte());
    }
    size_t length = 0;
    const uint8_t* answers = input.rest(length);
    std::vector<uint8_t> stream(answers, answers + length);
    // The polls draw their request numbers from the id counter, one each, in order.
    fillRequestNumbers(stream, ORVEX::nextId() + 1);

    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
        fail("no socket pair");
    }
    if (!stream.empty() && ::send(fds[1], stream.data(), stream.size(), MSG_NOSIGNAL) !=
                               static_cast<ssize_t>(stream.size())) {
        fail("the answer stream did not fit the socket");
    }
    ::shutdown(fds[1], SHUT_WR);
    {
        RobotClient client;
        client.connection().socket = fds[0];  // the client closes it
        for (int i = 0; i < count; ++i) {
            runOperation(client, operations[2 * i], operations[2 * i + 1]);
        }
    }
    ::close(fds[1]);
    return 0;
}
