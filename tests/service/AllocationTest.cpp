// Serving the repeated requests of a running controller allocates nothing. This executable
// replaces the global operator new to count allocations, so it is kept apart.

#include <atomic>
#include <cstdlib>
#include <new>

#include "ServiceFixture.h"
#include "engine/Scanner.h"
#include "engine/sensors/IR.h"
#include "engine/sensors/IR360.h"
#include "engine/sensors/LightSensor.h"
#include "engine/sensors/LineSensor.h"
#include "engine/sensors/ProximitySensor.h"
#include "tests/support/AllocationCounter.h"

namespace ORVEX::service::testing {
namespace {

using wire::MessageType;
using wire::NetMessage;

// Reads the allocation counter right before and right after the serving frame, so the memory the
// test itself takes to build, send and decode messages stays out of the result.
class RequestAllocation : public ServiceFixture {
  protected:
    // Serves `bytes` and returns the allocations made by the frames that served it; takes
    // the answer off the connection (outside the count) when there is one.
    long served(const Bytes& bytes, bool answered) {
        sendBytes(client, bytes);
        // Waiting for readable bytes first makes the measured frame find the request. Without the
        // wait it could serve an idle frame and report 0 for a request that was not handled yet.
        // Slot 0 holds the fixture's client.
        pollfd fd{server.clients[0].socket, POLLIN, 0};
        EXPECT_EQ(::poll(&fd, 1, kWaitMs), 1);
        const long before = support::allocationCount();
        serveFrame();
        const long used = support::allocationCount() - before;
        // An answer left unread would pile up on the connection while later cases are measured.
        if (answered) {
            receive();
        }
        return used;
    }
};

TEST_F(RequestAllocation, RepeatedRequestsAllocateNothing) {
    engine::Robot& robot = addRobot(0.5f, 0.2f, 30);
    robot.addSensor(std::make_unique<engine::IR>(20, 1));
    robot.addSensor(std::make_unique<engine::IR360>(0, 0.75f, false));
    robot.addSensor(std::make_unique<engine::LightSensor>(0.1f, 0));
    robot.addSensor(std::make_unique<engine::LineSensor>(0.1f, 0));
    robot.addSensor(std::make_unique<engine::ProximitySensor>(1, 4));
    addRobot(0.9f, 0.2f);
    const int32_t id = robot.id;
    const int32_t sensorId = robot.sensors[1]->id;

    // The server pops fields from the end of a message, so they are pushed in reverse of reading
    // order, with the robot id last. This Move carries code 1 and parameter 7.
    NetMessage move = request(MessageType::Move);
    move.pushByte(1);
    move.pushByte(7);
    move.pushInt(id);
    NetMessage target = request(MessageType::SetSensorTarget);
    target.pushFloat(45);
    target.pushFloat(0);
    target.pushInt(sensorId);
    target.pushInt(id);
    // Each list is its twenty bytes followed by their count, so the reader meets the count before
    // the elements it describes.
    NetMessage lists = request(MessageType::StoreLists);
    for (int list = 0; list < 2; ++list) {
        for (int i = 0; i < 20; ++i) {
            lists.pushByte(static_cast<uint8_t>(i));
        }
        lists.pushInt(20);
    }
    lists.pushInt(id);
    NetMessage drive = request(MessageType::SetDrive);
    drive.pushFloat(0.5f);
    drive.pushFloat(0.2f);
    drive.pushInt(id);
    NetMessage choose = request(MessageType::ChooseDirection);
    choose.pushInt(4);
    choose.pushInt(id);

    struct Case {
        const char* name;
        Bytes bytes;
        bool answered;
    };
    // The order matters: EnableScanner comes before the scan requests, and StartScan comes late so
    // that the GetScanCells after it meets a running scan.
    const Case cases[] = {
        {"Move", finish(move), false},
        {"PollSensors", pollRequest(MessageType::PollSensors, id, 9), true},
        {"PollSensors of an unknown robot", pollRequest(MessageType::PollSensors, 99, 9), true},
        {"SetSensorTarget", finish(target), false},
        {"StoreLists", finish(lists), false},
        {"SetDrive", finish(drive), false},
        {"PollEvents", pollRequest(MessageType::PollEvents, id, 10), true},
        {"EnableScanner", robotRequest(MessageType::EnableScanner, id), false},
        {"GetScanCells", robotRequest(MessageType::GetScanCells, id), true},
        {"GetScanStatus", robotRequest(MessageType::GetScanStatus, id), true},
        {"ChooseDirection", finish(choose), false},
        {"StartScan", robotRequest(MessageType::StartScan, id), false},
        {"GetScanCells while busy", robotRequest(MessageType::GetScanCells, id), true},
        {"an unknown type", hex("63 00 00 00 06 02"), false},
    };
    for (const Case& c : cases) {
        served(c.bytes, c.answered);  // first use may size buffers (lists, indexes)
        // The sum covers three repeats, so one allocation in any of them fails the case.
        long used = 0;
        for (int repeat = 0; repeat < 3; ++repeat) {
            used += served(c.bytes, c.answered);
        }
        EXPECT_EQ(used, 0) << c.name;
    }
    // A dropped request would allocate nothing either; the 20 stored elements prove that
    // StoreLists was carried out.
    EXPECT_EQ(robot.storedListA.size(), 20u);
    EXPECT_FALSE(engine::scanStatus(robot).idle);  // the last StartScan began a sweep
}

}  // namespace
}  // namespace ORVEX::service::testing
