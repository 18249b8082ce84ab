// How serveControllers takes requests off the slots and what it answers, byte for byte.

#include <functional>

#include "ServiceFixture.h"
#include "engine/Scanner.h"
#include "engine/sensors/IR.h"

namespace ORVEX::service::testing {
namespace {

using wire::MessageType;

// The suite adds nothing of its own: the world, the display, the server and the client in slot 0
// come from ServiceFixture.
class Serving : public ServiceFixture {};

// A cell report: the cells highest index first, their count, then the byte 1.
Bytes cellReport(const std::vector<int>& cells) {
    // Messages are read from the back, so what is pushed last is read first. The reader meets the
    // byte 1, then the count, then cell 0, cell 1 and so on. For the cells {4, 7} the pushes are
    // 7, 4, 2 and the byte 1.
    wire::NetMessage m = request(MessageType::GetScanCells);
    // The index is unsigned, so it is tested before it is decremented. An empty list ends the loop
    // at once instead of wrapping round to a huge index.
    for (size_t k = cells.size(); k-- > 0;) {
        m.pushInt(cells[k]);
    }
    m.pushInt(static_cast<int32_t>(cells.size()));
    m.pushByte(1);
    return finish(m);
}

// Each case prepares a world, sends one request and compares the whole answer as hex text. A
// change in field order, byte order or length therefore fails here even when a reader and writer
// changed together would still agree.
TEST_F(Serving, AnswersByteExactly) {
    struct Case {
        const char* name;
        std::function<void(engine::World&)> setUp;
        Bytes request;
        Bytes answer;
    };
    // The values are chosen to be recognisable in the sensor report: 1.5 is 00 00 C0 3F, -1 is 00
    // 00 80 BF and 90 is 00 00 B4 42, low byte first. The id is 0 because the loop below resets
    // the counter before the set-up runs.
    auto oneRobot = [](engine::World& w) {
        engine::Robot& robot = *w.findRobot(w.createRobot(0));
        robot.x = 1.5f;
        robot.y = -1.0f;
        robot.heading = 90.0f;
        robot.trackCollision = true;
    };
    // A message is a type byte, a four-byte length with the high byte first, the fields and the
    // tail byte 2. The length counts the whole message: the sensor report has 5 header bytes, 3
    // for the sensor count and the two flags, 12 for three floats, 4 for the echoed number and 1
    // for the tail, which is 25 or hex 19. Integers go high byte first, unlike the floats.
    const Case cases[] = {
        {"first CreateRobot of a fresh world", [](engine::World&) {}, hex("01 00 00 00 07 00 02"),
         hex("01 00 00 00 0A 00 00 00 00 02")},
        {"unknown robot", [](engine::World&) {}, robotRequest(MessageType::GetScanStatus, 7),
         hex("03 00 00 00 07 01 02")},
        {"sensor report without sensors", oneRobot,
         hex("0B 00 00 00 0E 00 00 00 00 00 00 00 07 02"),
         hex("0B 00 00 00 19 00 01 00 00 00 C0 3F 00 00 80 BF 00 00 B4 42 00 00 00 07 02")},
        {"empty event report", oneRobot, hex("15 00 00 00 0E 00 00 00 00 12 34 56 78 02"),
         hex("15 00 00 00 0E 00 00 00 00 12 34 56 78 02")},
        {"status of a scanner that never ran", oneRobot,
         robotRequest(MessageType::GetScanStatus, 0), hex("36 00 00 00 08 00 01 02")},
        {"cells while the scan is busy",
         [&](engine::World& w) {
             oneRobot(w);
             engine::startScan(*w.findRobot(0));  // not enabled: waits busy in its start state
         },
         robotRequest(MessageType::GetScanCells, 0), hex("34 00 00 00 07 00 02")},
        {"cells before the first sweep: all blocked", oneRobot,
         robotRequest(MessageType::GetScanCells, 0), cellReport({0, 0, 0, 0, 0, 0, 0, 0, 0})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world.removeAllRobots();
        // Removing the robots does not turn the id counter back, so without this line a later case
        // would create its robot under a higher id and its request for robot 0 would be answered
        // NotFound.
        world.nextRobotId = 0;  // every case starts as a fresh simulator
        c.setUp(world);
        serve(c.request);
        EXPECT_EQ(toHex(bytesOf(receive())), toHex(c.answer));
    }
}

// The sensor report writes each sensor's reading, then its id, and leaves the flags cleared.
TEST_F(Serving, SensorReportCarriesEveryReadingAndClearsTheFlags) {
    // The robot faces along +y, so the sensor at angle 0 looks up from (1.5, -1) and the one at
    // 180 looks down. The obstacle is a second robot centred 0.5 further up with radius 0.125: its
    // near side is 0.375 from the first robot's centre, well inside the range of 1.
    engine::Robot& robot = addRobot(1.5f, -1.0f, 90.0f);
    robot.trackCollision = true;
    robot.robotCollision = true;
    // A wall across the first ray and nothing in front of the second.
    const int blockedId = robot.addSensor(std::make_unique<engine::IR>(0.0f, 1.0f));
    const int freeId = robot.addSensor(std::make_unique<engine::IR>(180.0f, 0.5f));
    world.robots.push_back(std::make_unique<engine::Robot>());
    world.robots.back()->id = 50;
    world.robots.back()->x = 1.5f;
    world.robots.back()->y = -0.5f;
    world.robots.back()->radius = 0.125f;

    // Builds the expected report in wire order. Each sensor puts its reading before its id, 1 for
    // blocked and 0 for free, and the count 2 follows the pairs because the reader works from the
    // back. Only the two flags differ between the polls, so they are the parameters.
    const auto report = [&](uint8_t track, uint8_t other) {
        Bytes expected = finish([&] {
            wire::NetMessage m = request(MessageType::PollSensors);
            m.pushInt(1);
            m.pushInt(blockedId);
            m.pushInt(0);
            m.pushInt(freeId);
            m.pushByte(2);
            m.pushByte(track);
            m.pushByte(other);
            m.pushFloat(1.5f);
            m.pushFloat(-1.0f);
            m.pushFloat(90.0f);
            m.pushInt(-5);
            return m;
        }());
        return toHex(expected);
    };
    // The number -5 must come back unchanged, which also shows that a negative value survives the
    // trip.
    serve(pollRequest(MessageType::PollSensors, 0, -5));
    EXPECT_EQ(toHex(bytesOf(receive())), report(1, 1));
    // Nothing touches the world between the polls, so the flags can only have dropped to 0 because
    // the first report cleared them. The readings and the position must stay as they were.
    serve(pollRequest(MessageType::PollSensors, 0, -5));
    EXPECT_EQ(toHex(bytesOf(receive())), report(0, 0));
}

// One read may bring in more than one request, but a slot gets one request served per frame. The
// 14 bytes sent here hold two messages of 7 bytes. The first frame answers one of them and keeps
// the other 7 bytes, and the next frame serves those without the client sending again.
TEST_F(Serving, TwoRequestsInOneReadAreServedInTwoFrames) {
    Bytes both = hex("01 00 00 00 07 00 02");
    const Bytes second = hex("01 00 00 00 07 03 02");
    both.insert(both.end(), second.begin(), second.end());
    serve(both);
    // toHex writes a blank after each byte, the last one included, so literals compared with it
    // directly end in a blank.
    EXPECT_EQ(toHex(bytesOf(receive())), "01 00 00 00 0A 00 00 00 00 02 ");
    EXPECT_EQ(world.robots.size(), 1u);
    EXPECT_EQ(server.clients[0].buffered, 7) << "the second request waits in the slot";

    serveFrame();
    EXPECT_EQ(toHex(bytesOf(receive())), "01 00 00 00 0A 00 00 00 01 02 ");
    EXPECT_EQ(world.robots.size(), 2u);
}

// New robots get rising ids, so the ids in the answers reveal the order of service: slot 0 must
// receive id 0 and slot 1 id 1, although slot 1 sent first.
TEST_F(Serving, SlotsAreServedInSlotOrder) {
    wire::Connection second;
    connectClient(second, 1);
    // The controller in slot 1 sends first, yet slot 0 is served first in the frame.
    sendBytes(second, hex("01 00 00 00 07 00 02"));
    sendBytes(client, hex("01 00 00 00 07 00 02"));
    // Both requests must have arrived before the frame runs. Otherwise a late one would be missed
    // in this frame, and the test would depend on network timing instead of slot order. poll
    // returns 1 for a readable socket and 0 when the wait runs out.
    pollfd fds[2] = {{server.clients[0].socket, POLLIN, 0}, {server.clients[1].socket, POLLIN, 0}};
    for (pollfd& fd : fds) {
        ASSERT_EQ(::poll(&fd, 1, kWaitMs), 1);
    }
    serveFrame();
    EXPECT_EQ(toHex(bytesOf(receive(client))), "01 00 00 00 0A 00 00 00 00 02 ");
    EXPECT_EQ(toHex(bytesOf(receive(second))), "01 00 00 00 0A 00 00 00 01 02 ");
}

// Every request about a robot gets NotFound code 1 for an id no robot has, and nothing of it
// takes effect.
TEST_F(Serving, UnknownRobotIsAnsweredNotFoundForEveryRequest) {
    // One robot exists, so NotFound comes from the id in the request and not from an empty world.
    addRobot();
    const int32_t unknown = 99;
    // The robot id is pushed after the other fields, so it is the first field read once the tail
    // is off, whatever else the request carries.
    auto withFields = [&](MessageType type, const std::function<void(wire::NetMessage&)>& fields) {
        wire::NetMessage m = request(type);
        fields(m);
        m.pushInt(unknown);
        return finish(m);
    };
    const Bytes requests[] = {
        withFields(MessageType::AddSensor,
                   [](wire::NetMessage& m) {
                       m.pushFloat(90);
                       m.pushFloat(2);
                       m.pushByte(1);
                   }),
        withFields(MessageType::Move,
                   [](wire::NetMessage& m) {
                       m.pushByte(1);
                       m.pushByte(0);
                   }),
        pollRequest(MessageType::PollSensors, unknown, 1),
        withFields(MessageType::SetSensorTarget,
                   [](wire::NetMessage& m) {
                       m.pushFloat(1);
                       m.pushFloat(0);
                       m.pushInt(1);
                   }),
        withFields(MessageType::StoreLists,
                   [](wire::NetMessage& m) {
                       m.pushInt(0);
                       m.pushInt(0);
                   }),
        withFields(MessageType::Signal,
                   [](wire::NetMessage& m) {
                       m.pushFloat(1);
                       m.pushFloat(1);
                       m.pushFloat(1);
                       m.pushInt(1);
                       m.pushFloat(-1);
                       m.pushByte(0);
                   }),
        withFields(MessageType::SetDrive,
                   [](wire::NetMessage& m) {
                       m.pushFloat(1);
                       m.pushFloat(1);
                   }),
        withFields(MessageType::Say, [](wire::NetMessage& m) { m.pushString("abc"); }),
        pollRequest(MessageType::PollEvents, unknown, 1),
        pollRequest(MessageType::EventQueueStatus, unknown, 1),
        robotRequest(MessageType::EnableScanner, unknown),
        robotRequest(MessageType::StartScan, unknown),
        robotRequest(MessageType::GetScanCells, unknown),
        withFields(MessageType::ChooseDirection, [](wire::NetMessage& m) { m.pushInt(4); }),
        robotRequest(MessageType::GetScanStatus, unknown),
    };
    // The answer is the same for each type, including Move, which gets no answer when its robot
    // exists.
    for (const Bytes& bytes : requests) {
        SCOPED_TRACE(toHex(bytes));
        serve(bytes);
        EXPECT_EQ(toHex(bytesOf(receive())), "03 00 00 00 07 01 02 ");
    }
    // Signal would have added a pulse and Say a message, so two empty lists show that the lookup
    // fails before either takes effect.
    EXPECT_TRUE(world.pulses.empty());
    EXPECT_TRUE(display.messages.empty());
    EXPECT_EQ(world.robots.size(), 1u);
}

// Requests the simulator does not carry out get no answer: the next message the controller
// receives is the answer to its following request.
TEST_F(Serving, IgnoresMalformedAndUnknownMessages) {
    engine::Robot& robot = addRobot();
    struct Case {
        const char* name;
        Bytes bytes;
    };
    // The length field of each case matches the bytes sent, so the server can drop exactly one
    // message and stay in step with the stream. The header-only case has length 5 and no room for
    // a tail. Type 200 would be negative in a signed byte. The two sensor cases are complete
    // 19-byte AddSensor messages in which only the kind byte is out of range.
    const Case cases[] = {
        {"tail byte not 2", hex("01 00 00 00 07 00 03")},
        {"header only", hex("01 00 00 00 05")},
        {"type not in the catalogue", hex("63 00 00 00 0A 00 00 00 00 02")},
        {"NotFound sent by a controller", hex("03 00 00 00 07 01 02")},
        {"type byte 200", hex("C8 00 00 00 0A 00 00 00 00 02")},
        {"sensor kind 6", hex("02 00 00 00 13 00 00 B4 42 00 00 00 40 06 00 00 00 00 02")},
        {"sensor kind 0", hex("02 00 00 00 13 00 00 B4 42 00 00 00 40 00 00 00 00 00 02")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        serve(c.bytes);
        // Silence cannot be proved by waiting, so the check sends a request about the existing
        // robot and expects its answer to be the next message.
        expectNoAnswer(robot.id);
    }
    // The first case is a CreateRobot with a wrong tail, so a robot count of 1 shows it was
    // dropped. The empty sensor list does the same for the two AddSensor cases.
    EXPECT_EQ(world.robots.size(), 1u);
    EXPECT_TRUE(robot.sensors.empty());
}

// A fire-and-forget request for an unknown robot leaves its NotFound waiting ahead of the
// answer to the controller's next request.
TEST_F(Serving, NotFoundOfAnUnansweredRequestComesBeforeTheNextAnswer) {
    addRobot();
    wire::NetMessage move = request(MessageType::Move);
    move.pushByte(1);
    move.pushByte(0);
    move.pushInt(42);
    // A controller that sends Move expects no answer, so it must be ready to find this NotFound in
    // front of the answer it is waiting for.
    serve(finish(move));
    serve(pollRequest(MessageType::PollSensors, 0, 9));
    EXPECT_EQ(toHex(bytesOf(receive())), "03 00 00 00 07 01 02 ");
    const wire::NetMessage report = receive();
    // The second message is the report itself: type 11, and 25 bytes because the robot has no
    // sensors.
    EXPECT_EQ(report.data[0], 11);
    EXPECT_EQ(report.length, 25);
}

// Ids are not handed out again after a removal. Robots 0 and 1 are gone, and the next one created
// gets id 2, so a controller holding an old id gets NotFound instead of steering somebody else's
// robot.
TEST_F(Serving, OldIdsAreUnknownAfterAllRobotsWereRemoved) {
    serve(hex("01 00 00 00 07 00 02"));
    // The answer is taken off the socket here, or the later checks would read it in place of their
    // own.
    receive();
    serve(hex("01 00 00 00 07 00 02"));
    receive();
    world.removeAllRobots();
    for (int32_t oldId : {0, 1}) {
        serve(robotRequest(MessageType::GetScanStatus, oldId));
        EXPECT_EQ(toHex(bytesOf(receive())), "03 00 00 00 07 01 02 ");
    }
    serve(hex("01 00 00 00 07 00 02"));
    EXPECT_EQ(toHex(bytesOf(receive())), "01 00 00 00 0A 00 00 00 02 02 ");
}

}  // namespace
}  // namespace ORVEX::service::testing
