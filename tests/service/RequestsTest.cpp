// What each request does to the world, driven through a real connection.

#include <cmath>
#include <ctime>
#include <functional>

#include "ServiceFixture.h"
#include "engine/Scanner.h"
#include "engine/Simulation.h"
#include "engine/sensors/IR.h"
#include "engine/sensors/IR360.h"
#include "engine/sensors/LightSensor.h"
#include "engine/sensors/LineSensor.h"
#include "engine/sensors/ProximitySensor.h"

namespace ORVEX::service::testing {
namespace {

using wire::MessageType;

// Messages in these tests start with one type byte and a four-byte big-endian length that counts
// the whole message, header included; then come the fields and a closing byte 2. So 02 00 00 00 13
// opens a type 2 message of 19 bytes. Integers are big-endian, floats little-endian. Fields are
// popped from the end, so an answer is taken apart in the reverse of its writing order.
class Requests : public ServiceFixture {
  protected:
    // One event as the controller reads it back.
    struct ReportedEvent {
        float x, y;
        // The creator travels as one byte, while the other four are full integers. The bearing is
        // in degrees, measured counter-clockwise from the robot's heading.
        int code, lastMove, lastMoveParam, creator, bearing;
        std::vector<std::pair<int, int>> pairs;  // (sensor id, reading), in sensor order
    };
    struct EventReport {
        int length = 0;
        std::vector<ReportedEvent> events;  // oldest first
    };

    // Sends a PollEvents for `robotId` and takes the report apart from its end, as a
    // controller does.
    EventReport pollEvents(int32_t robotId) {
        // 77 is an arbitrary request number; the report must echo it, which ties the answer to
        // this poll.
        serve(pollRequest(MessageType::PollEvents, robotId, 77));
        wire::NetMessage m = receive();
        EventReport report;
        // Has to be saved before the first pop, because popping shrinks m.length down towards the
        // header.
        report.length = m.length;
        EXPECT_EQ(m.data[0], 21);
        EXPECT_EQ(m.popByte(), 2);
        EXPECT_EQ(m.popInt(), 77);
        const int count = m.popInt();
        // The fields of an event come off in the reverse of their order on the wire: the pair
        // count is popped before the pairs, and x last of all. Swapping two pops would shift each
        // later field without an error at that point.
        for (int i = 0; i < count; ++i) {
            ReportedEvent e;
            const int pairs = m.popByte();
            e.pairs.resize(pairs);
            // The last pair is popped first, so the vector is sized beforehand and filled from its
            // end. Within a pair the reading was written after the sensor id and therefore comes
            // off before it.
            for (int p = pairs - 1; p >= 0; --p) {
                e.pairs[p].second = m.popInt();
                e.pairs[p].first = m.popInt();
            }
            e.bearing = m.popInt();
            // The cast restores the sign of the byte: 0xFE becomes -2 instead of 254.
            e.creator = static_cast<int8_t>(m.popByte());
            e.lastMoveParam = m.popInt();
            e.lastMove = m.popInt();
            e.code = m.popInt();
            e.y = m.popFloat();
            e.x = m.popFloat();
            // The newest event sits last in the message and is popped first. Inserting at the
            // front turns that round, so events[0] is the oldest.
            report.events.insert(report.events.begin(), e);
        }
        // Popping the right fields leaves just the five header bytes. Any other remainder means
        // that this reader and the service disagree about the layout.
        EXPECT_EQ(m.length, wire::NetMessage::kHeaderSize) << "bytes left over in the report";
        return report;
    }

    std::vector<int> codes(const EventReport& report) {
        std::vector<int> result;
        for (const ReportedEvent& e : report.events) {
            result.push_back(e.code);
        }
        return result;
    }
};

// The parameters of each kind are taken off in the reverse of their writing order.
TEST_F(Requests, AddSensorBuildsEachKindFromItsFields) {
    // The requests written as hex name robot 0 in the four bytes before the closing 2. That works
    // because ids start at 0 and this is the first robot in the world.
    engine::Robot& robot = addRobot();
    // Kind 1 written with angle 90 and range 2, byte for byte.
    serve(hex("02 00 00 00 13 00 00 B4 42 00 00 00 40 01 00 00 00 00 02"));
    wire::NetMessage answer = receive();
    // Ten bytes are the header (5), the new sensor's id (4) and the closing byte (1).
    ASSERT_EQ(answer.length, 10);
    EXPECT_EQ(toHex(Bytes(answer.data, answer.data + 5)), "02 00 00 00 0A ");
    // Drops the closing byte, so that the next pop yields the sensor id.
    answer.popByte();
    ASSERT_EQ(robot.sensors.size(), 1u);
    EXPECT_EQ(answer.popInt(), robot.sensors[0]->id);
    auto* ir = dynamic_cast<engine::IR*>(robot.sensors[0].get());
    ASSERT_NE(ir, nullptr);
    EXPECT_EQ(ir->angle, 90.0f);
    EXPECT_EQ(ir->range, 2.0f);

    // The other kinds, from the examples of the protocol description.
    serve(hex("02 00 00 00 14 01 00 00 00 00 00 00 40 3F 02 00 00 00 00 02"));
    serve(hex("02 00 00 00 13 CD CC CC 3D 00 00 00 00 03 00 00 00 00 02"));
    // Kind 4 mixes both byte orders: 00 00 80 3F is the little-endian float 1.0 for the range, and
    // 00 00 00 04 the big-endian integer 4 for the sector.
    serve(hex("02 00 00 00 13 00 00 80 3F 00 00 00 04 04 00 00 00 00 02"));
    serve(hex("02 00 00 00 13 CD CC CC 3D 00 00 F0 C1 05 00 00 00 00 02"));
    // Each of the four requests has its own answer. Taking them here also makes sure that the
    // requests were handled before the sensors are looked at.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(receive().length, 10);
    }
    ASSERT_EQ(robot.sensors.size(), 5u);
    // Sensors are appended in the order of the requests, so index 1 is kind 2, index 2 is kind 3
    // and so on. The dynamic_cast proves the type that was built as well as its values.
    auto* turnable = dynamic_cast<engine::IR360*>(robot.sensors[1].get());
    ASSERT_NE(turnable, nullptr);
    EXPECT_TRUE(turnable->sweeping);
    EXPECT_EQ(turnable->angle, 0.0f);
    EXPECT_EQ(turnable->range, 0.75f);
    auto* light = dynamic_cast<engine::LightSensor*>(robot.sensors[2].get());
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->distance, 0.1f);
    EXPECT_EQ(light->angle, 0.0f);
    auto* proximity = dynamic_cast<engine::ProximitySensor*>(robot.sensors[3].get());
    ASSERT_NE(proximity, nullptr);
    EXPECT_EQ(proximity->range, 1.0f);
    EXPECT_EQ(proximity->sector, 4);
    auto* line = dynamic_cast<engine::LineSensor*>(robot.sensors[4].get());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->distance, 0.1f);
    EXPECT_EQ(line->angle, -30.0f);
}

// A robot with the most sensors a report can hold takes no more; the controller hears so at
// once, and its sensor reports stay readable.
TEST_F(Requests, AddSensorBeyondTheLimitIsAnsweredNotFound) {
    engine::Robot& robot = addRobot();
    for (size_t i = 0; i < engine::Robot::kMaxSensors; ++i) {
        robot.addSensor(std::make_unique<engine::IR>(0.0f, 1.0f));
    }
    serve(hex("02 00 00 00 13 00 00 B4 42 00 00 00 40 01 00 00 00 00 02"));
    // The refusal is a type 3 message of 7 bytes: reason 3, then the closing 2. Other reasons in
    // these tests differ only in that one byte.
    EXPECT_EQ(toHex(bytesOf(receive())), "03 00 00 00 07 03 02 ");
    EXPECT_EQ(robot.sensors.size(), engine::Robot::kMaxSensors);

    serve(pollRequest(MessageType::PollSensors, 0, 31));
    wire::NetMessage report = receive();
    // With 59 sensors at 8 bytes each and 25 bytes besides, the report has 497 bytes. One more
    // sensor would make 505, past the 500 bytes that the event reports below are held to.
    EXPECT_EQ(report.length, 25 + 8 * 59);
    EXPECT_EQ(report.popByte(), 2);
    EXPECT_EQ(report.popInt(), 31);
}

// A controller gets World::kMaxRobotsPerController robots, then NotFound 5 with nothing made
// and no id used; another controller, or the next one on the same slot, still gets its own.
// The world as a whole stops at World::kMaxRobots, which a host building a scene is not held to.
TEST_F(Requests, CreateRobotStopsAtTheControllersAndTheWorldsLimits) {
    const Bytes create = hex("01 00 00 00 07 00 02");
    const std::string refused = "03 00 00 00 07 05 02 ";
    // Gives the id of the created robot, or -1 for any other answer, such as a refusal. It works
    // on a copy because popping changes the message, and it checks type and length first so that
    // nothing is popped from a message of another shape.
    auto created = [](const wire::NetMessage& answer) {
        wire::NetMessage m = answer;
        return m.data[0] == 1 && m.length == 10 && m.popByte() == 2 ? m.popInt() : -1;
    };
    for (int i = 0; i < static_cast<int>(engine::World::kMaxRobotsPerController); ++i) {
        serve(create);
        ASSERT_EQ(created(receive()), i);
    }
    serve(create);
    EXPECT_EQ(toHex(bytesOf(receive())), refused);
    EXPECT_EQ(world.robots.size(), engine::World::kMaxRobotsPerController);
    // The refused request must not use up an id; the next robot made, by the other controller,
    // then gets 100 and not 101.
    EXPECT_EQ(world.nextRobotId, static_cast<int>(engine::World::kMaxRobotsPerController));

    wire::Connection other;
    connectClient(other, 1);
    sendBytes(other, create);
    serveWhenReadable(1);
    EXPECT_EQ(created(receive(other)), 100);

    // The first controller leaves; its robots stay, and the next controller on its slot
    // starts with none of its own.
    client.close();
    // The server notices the closed connection while it serves frames, so frames are served until
    // the slot is free. The bound of 200 rounds, with a pause of a millisecond each, keeps a slot
    // that never closes from hanging the test.
    for (int i = 0; i < 200 && server.clients[0].isOpen(); ++i) {
        serveFrame();
        ::poll(nullptr, 0, 1);
    }
    connectClient(client, 0);
    serve(create);
    EXPECT_EQ(created(receive()), 101);
    // 100 robots of the first controller, one of the second and one of the newcomer on slot 0:
    // leaving removed none.
    EXPECT_EQ(world.robots.size(), 102u);

    while (world.robots.size() < engine::World::kMaxRobots) {
        world.createRobot(0);  // a host's own robots count for the world
    }
    // Both connected controllers own a single robot at this point, far below their own limit, so
    // the refusals can come only from the limit of the world. The reason byte is 5 in both cases.
    serve(create);
    EXPECT_EQ(toHex(bytesOf(receive())), refused);
    sendBytes(other, create);
    serveWhenReadable(1);
    EXPECT_EQ(toHex(bytesOf(receive(other))), refused);
    EXPECT_EQ(world.robots.size(), engine::World::kMaxRobots);
    EXPECT_GE(world.createRobot(0), 0);  // not held to the limit
    EXPECT_EQ(world.robots.size(), engine::World::kMaxRobots + 1);
}

TEST_F(Requests, MoveSetsMotionOnlyForCodesZeroToFour) {
    struct Case {
        // Both are sent as raw bytes and recorded as signed numbers. 0x80 therefore arrives as
        // -128, which lies outside 0 to 4 and leaves the motion alone.
        uint8_t code, param;
        // The starting motion of the rows for codes 0 to 4 differs from the expected one, so a
        // Move that does nothing cannot pass. In the later rows both are equal, as the motion must
        // survive.
        float forwardBefore, turnBefore;
        float forward, turn;
        int lastMove, lastMoveParam;
    };
    const Case cases[] = {
        {0, 0, 1, 0, 0, 0, 0, 0},              // stop
        {1, 5, 0, 0, 1, 0, 1, 5},              // forward
        {2, 0, 0, 1, -1, 0, 2, 0},             // backward
        {3, 0, 1, 0, 0, 1, 3, 0},              // counter-clockwise
        {4, 0xFE, 1, 0, 0, -1, 4, -2},         // clockwise, parameter -2
        {7, 3, 1, 0, 1, 0, 7, 3},              // motion unchanged
        {0xFF, 0, 0.5f, -1, 0.5f, -1, -1, 0},  // -1 only recorded
        {0x80, 0x7F, 1, 1, 1, 1, -128, 127},
    };
    engine::Robot& robot = addRobot();
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.code));
        // One robot serves all rows, so its motion is set anew each time; otherwise a row would
        // start from the result of the one before.
        robot.forward = c.forwardBefore;
        robot.turn = c.turnBefore;
        wire::NetMessage m = request(MessageType::Move);
        m.pushByte(c.code);
        m.pushByte(c.param);
        m.pushInt(robot.id);
        serve(finish(m));
        expectNoAnswer(robot.id);
        EXPECT_EQ(robot.forward, c.forward);
        EXPECT_EQ(robot.turn, c.turn);
        EXPECT_EQ(robot.lastMove, c.lastMove);
        EXPECT_EQ(robot.lastMoveParam, c.lastMoveParam);
    }
}

TEST_F(Requests, SetDriveSetsMotionAndKeepsTheLastMove) {
    engine::Robot& robot = addRobot();
    robot.lastMove = 3;
    // The fields are forward 0.5 (00 00 00 3F), turn -1.0 (00 00 80 BF) and robot 0. Neither
    // equals the starting motion, and lastMove was set to 3 to show that only Move touches it.
    serve(hex("0F 00 00 00 12 00 00 00 3F 00 00 80 BF 00 00 00 00 02"));
    expectNoAnswer(robot.id);
    EXPECT_EQ(robot.forward, 0.5f);
    EXPECT_EQ(robot.turn, -1.0f);
    EXPECT_EQ(robot.lastMove, 3);
}

TEST_F(Requests, SetSensorTargetAimsTheNamedSensor) {
    engine::Robot& robot = addRobot();
    const int lightId = robot.addSensor(std::make_unique<engine::LightSensor>(0.1f, 0.0f));
    const int turnableId = robot.addSensor(std::make_unique<engine::IR360>(0.0f, 1.0f, false));
    // The message carries two floats before the sensor id. The second is fixed at 99, so that a
    // mix-up of the two would show as a target of 99 instead of 45.
    auto target = [&](int32_t sensorId, float first) {
        wire::NetMessage m = request(MessageType::SetSensorTarget);
        m.pushFloat(first);
        m.pushFloat(99.0f);
        m.pushInt(sensorId);
        m.pushInt(robot.id);
        return finish(m);
    };
    serve(target(turnableId, 45.0f));
    expectNoAnswer(robot.id);
    EXPECT_EQ(static_cast<engine::IR360&>(*robot.sensors[1]).targetAngle, 45.0f);

    serve(target(lightId, 45.0f));  // accepted, and ignored by the sensor
    expectNoAnswer(robot.id);
    EXPECT_EQ(robot.sensors[0]->angle, 0.0f);

    // No sensor of this robot has this id, so the answer is a refusal with reason 2, and the
    // target of 45 set earlier has to stand.
    serve(target(turnableId + 1000, 10.0f));
    EXPECT_EQ(toHex(bytesOf(receive())), "03 00 00 00 07 02 02 ");
    EXPECT_EQ(static_cast<engine::IR360&>(*robot.sensors[1]).targetAngle, 45.0f);
}

TEST_F(Requests, StoreListsReplacesBothListsAndReadsOnlyTheBytesPresent) {
    struct Case {
        const char* name;
        // Elements are single signed bytes followed by a four-byte count, list A before list B. B
        // is therefore popped first, and each list comes out from its last byte: 03 02 01 with
        // count 3 reads as 1, 2, 3. In the second row A's count is FF FF FF FF, that is -1, and
        // gives an empty list.
        Bytes bytes;
        std::vector<int> listA, listB;
    };
    const Case cases[] = {
        {"A = 1 2 3, B = -1",
         hex("0D 00 00 00 16 03 02 01 00 00 00 03 FF 00 00 00 01 00 00 00 00 02"),
         {1, 2, 3},
         {-1}},
        {"counts of 0 and less",
         hex("0D 00 00 00 12 FF FF FF FF 00 00 00 00 00 00 00 00 02"),
         {},
         {}},
        // List B claims 100 elements but only three bytes follow the header: B takes those
        // three, and nothing is left for A.
        {"count beyond the bytes present",
         hex("0D 00 00 00 11 05 06 07 00 00 00 64 00 00 00 00 02"),
         {},
         {7, 6, 5}},
        {"count of A beyond the bytes present",
         hex("0D 00 00 00 14 0A 0B 00 00 00 09 00 00 00 00 00 00 00 00 02"),
         {11, 10},
         {}},
    };
    engine::Robot& robot = addRobot();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both lists start with an element that no row expects, so an empty result proves that the
        // old content was replaced and not merely left without additions.
        robot.storedListA = {42};
        robot.storedListB = {42};
        serve(c.bytes);
        expectNoAnswer(robot.id);
        EXPECT_EQ(robot.storedListA, c.listA);
        EXPECT_EQ(robot.storedListB, c.listB);
    }
}

TEST_F(Requests, SignalReachesRobotsWithinTheSquaredReach) {
    engine::Robot& sender = addRobot(0, 0);
    engine::Robot& near = addRobot(0.49f, 0);
    engine::Robot& far = addRobot(0, -0.51f);
    // The reach is compared with the squared distance. A reach of 0.25 takes in the robot at 0.49
    // (0.2401) and leaves out the one at 0.51 (0.2601). With -1 both are reached.
    auto signal = [&](float reach) {
        wire::NetMessage m = request(MessageType::Signal);
        m.pushFloat(1.0f);
        m.pushFloat(0.5f);
        m.pushFloat(0.25f);
        m.pushInt(42);
        m.pushFloat(reach);
        m.pushByte(0xFE);  // creator -2
        m.pushInt(sender.id);
        return finish(m);
    };
    serve(signal(-1.0f));
    expectNoAnswer(sender.id);
    // The sender stands at the centre of its own signal and still gets no event from it.
    EXPECT_TRUE(sender.events.empty());
    ASSERT_EQ(near.events.size(), 1u);
    ASSERT_EQ(far.events.size(), 1u);
    EXPECT_EQ(near.events[0].code, 42);
    EXPECT_EQ(near.events[0].creator, -2);
    ASSERT_EQ(world.pulses.size(), 1u);
    EXPECT_EQ(world.pulses[0].radius, -1.0f);
    EXPECT_EQ(world.pulses[0].green, 0.5f);
    EXPECT_EQ(world.pulses[0].blue, 0.25f);

    serve(signal(0.25f));
    expectNoAnswer(sender.id);
    // The queues are not emptied between signals, so the counts add up: the second signal brings
    // near to 2 and leaves far at 1.
    EXPECT_EQ(near.events.size(), 2u);
    EXPECT_EQ(far.events.size(), 1u);
    // The pulse takes the reach value as its radius, not the square root of it: 0.25 here,
    // although the signal carries 0.5 far.
    EXPECT_EQ(world.pulses.back().radius, 0.25f);

    serve(signal(4.0f));
    expectNoAnswer(sender.id);
    EXPECT_EQ(far.events.size(), 2u);
    EXPECT_EQ(world.pulses.back().radius, 1.0f) << "the pulse is capped, the reach is not";
}

// A Say flood keeps at most kMaxMessages on screen, and at most kMaxMessagesPerRobot for
// one robot; the newest stay.
TEST_F(Requests, SayFloodsKeepABoundedNumberOfMessages) {
    engine::Robot& chatty = addRobot(0, 0);
    auto say = [&](int32_t robotId, const std::string& text) {
        wire::NetMessage m = request(MessageType::Say);
        m.pushString(text);
        m.pushInt(robotId);
        return finish(m);
    };
    for (int i = 0; i < 50; ++i) {
        serve(say(chatty.id, "c" + std::to_string(i)));
    }
    ASSERT_EQ(display.messages.size(), engine::InfoDisplay::kMaxMessagesPerRobot);
    // Of c0 to c49 the last four remain, c46 to c49, so the limit for one robot is 4 and the
    // oldest text goes first.
    EXPECT_EQ(display.messages.front().text, "c46");
    EXPECT_EQ(display.messages.back().text, "c49");
    std::vector<int> others;
    // Forty robots with three texts each send 120 messages, yet no robot passes its own limit of
    // 4. What cuts the list down here is the limit for the whole screen.
    for (int i = 0; i < 40; ++i) {
        others.push_back(addRobot(0.3f * static_cast<float>(i + 1), 0).id);
    }
    for (int round = 0; round < 3; ++round) {
        for (int id : others) {
            serve(say(id, "r" + std::to_string(round)));
        }
    }
    EXPECT_EQ(display.messages.size(), engine::InfoDisplay::kMaxMessages);
    EXPECT_EQ(display.messages.back().text, "r2");
    for (const engine::ScreenMessage& message : display.messages) {
        EXPECT_NE(message.robotId, chatty.id) << "the oldest messages went first";
    }
}

TEST_F(Requests, SayPlacesTheTextAboveTheRobotForFiveSecondsOfTheWorldClock) {
    engine::Robot& robot = addRobot(1.0f, 2.0f);
    ManualClock clock;
    clock.set(1234);
    world.setClock(clock);
    // The text is stored back to front, 63 62 61 for "abc", and followed by its length in one
    // byte, 03. Popping from the end gives the length first and then the letters in reading order.
    serve(hex("14 00 00 00 0E 63 62 61 03 00 00 00 00 02"));
    expectNoAnswer(robot.id);
    ASSERT_EQ(display.messages.size(), 1u);
    const engine::ScreenMessage& shown = display.messages[0];
    EXPECT_EQ(shown.text, "abc");
    EXPECT_EQ(shown.x, 1.0f);
    EXPECT_EQ(shown.y, 2.0f + 0.2f);
    EXPECT_EQ(shown.expiresAt, 1234 + 5000);
    // The manual clock is a local of this test and ends before the world of the fixture does, so
    // the world is handed the process clock again.
    world.setClock(ProcessClock::instance());
}

// However many signals reach a robot nobody polls, its queue keeps the newest
// kMaxQueuedEvents; the rest are counted, and EventQueueStatus tells both numbers. The event
// reports carry only events that are really there.
TEST_F(Requests, FullEventQueuesDropTheOldestAndCountThem) {
    engine::Robot& sender = addRobot(0, 0);
    engine::Robot& listener = addRobot(5, 5);
    const size_t limit = engine::Robot::kMaxQueuedEvents;
    // The codes count up from 0, so after 250 events too many the oldest one left must carry code
    // 250. That tells dropping the oldest apart from refusing the newest.
    for (size_t i = 0; i < limit + 250; ++i) {
        engine::broadcastEvent(world, 0, 0, static_cast<int>(i), -1, sender.id, 2);
    }
    EXPECT_EQ(listener.events.size(), limit);
    EXPECT_EQ(listener.events.front().code, 250);
    EXPECT_EQ(listener.droppedEvents, 250);

    serve(pollRequest(MessageType::EventQueueStatus, listener.id, 31));
    // Type 0x16 with 18 bytes: 0x3E8 = 1000 events waiting, 0xFA = 250 dropped, the request number
    // 0x1F = 31 and the closing 2.
    EXPECT_EQ(toHex(bytesOf(receive())), "16 00 00 00 12 00 00 03 E8 00 00 00 FA 00 00 00 1F 02 ");
    const EventReport report = pollEvents(listener.id);
    ASSERT_FALSE(report.events.empty());
    EXPECT_EQ(report.events.front().code, 250);
    // One report takes out only the events it carries. The rest stay queued, so both counts
    // together still make the limit.
    EXPECT_EQ(listener.events.size() + report.events.size(), limit);
    serve(pollRequest(MessageType::EventQueueStatus, sender.id, 32));
    EXPECT_EQ(toHex(bytesOf(receive())), "16 00 00 00 12 00 00 00 00 00 00 00 00 00 00 00 20 02 ");
}

// A float field that is NaN or infinite (or a drive factor past 1e6) refuses the whole
// request with NotFound 4: nothing of it happens, and the robot stays where it can be
// reported.
TEST_F(Requests, NonFiniteNumbersAreRefused) {
    engine::Robot& robot = addRobot(1, 2);
    const int turnable = robot.addSensor(std::make_unique<engine::IR360>(0.0f, 1.0f, false));
    const float bad[] = {NAN, INFINITY, -INFINITY};
    for (float value : bad) {
        SCOPED_TRACE(value);
        // Builds a request from its own fields and adds the robot id last, where the service pops
        // it first. The requests below can then differ in just the position of the bad number.
        auto withRobot = [&](MessageType type,
                             const std::function<void(wire::NetMessage&)>& fields) {
            wire::NetMessage m = request(type);
            fields(m);
            m.pushInt(robot.id);
            return finish(m);
        };
        const Bytes requests[] = {
            withRobot(MessageType::SetDrive,
                      [&](wire::NetMessage& m) {
                          m.pushFloat(value);
                          m.pushFloat(0.5f);
                      }),
            withRobot(MessageType::SetDrive,
                      [&](wire::NetMessage& m) {
                          m.pushFloat(0.5f);
                          m.pushFloat(value);
                      }),
            withRobot(MessageType::SetSensorTarget,
                      [&](wire::NetMessage& m) {
                          m.pushFloat(value);
                          m.pushFloat(0);
                          m.pushInt(turnable);
                      }),
            withRobot(MessageType::Signal,
                      [&](wire::NetMessage& m) {
                          m.pushFloat(1);
                          m.pushFloat(value);
                          m.pushFloat(1);
                          m.pushInt(5);
                          m.pushFloat(-1);
                          m.pushByte(0);
                      }),
            withRobot(MessageType::Signal,
                      [&](wire::NetMessage& m) {
                          m.pushFloat(1);
                          m.pushFloat(1);
                          m.pushFloat(1);
                          m.pushInt(5);
                          m.pushFloat(value);
                          m.pushByte(0);
                      }),
            withRobot(MessageType::AddSensor,
                      [&](wire::NetMessage& m) {
                          m.pushFloat(value);
                          m.pushFloat(2);
                          // The sensor kind is pushed after its parameters, because it has to be
                          // popped before them to tell how they are to be read.
                          m.pushByte(1);
                      }),
            withRobot(MessageType::AddSensor,
                      [&](wire::NetMessage& m) {
                          m.pushFloat(value);
                          m.pushInt(4);
                          m.pushByte(4);
                      }),
            withRobot(MessageType::AddSensor,
                      [&](wire::NetMessage& m) {
                          m.pushFloat(0.1f);
                          m.pushFloat(value);
                          m.pushByte(5);
                      }),
        };
        for (const Bytes& bytes : requests) {
            serve(bytes);
            EXPECT_EQ(toHex(bytesOf(receive())), "03 00 00 00 07 04 02 ") << toHex(bytes);
        }
    }
    auto drive = [&](float forward, float turn) {
        wire::NetMessage m = request(MessageType::SetDrive);
        m.pushFloat(forward);
        m.pushFloat(turn);
        m.pushInt(robot.id);
        return finish(m);
    };
    serve(drive(2e6f, 0.5f));
    EXPECT_EQ(toHex(bytesOf(receive())), "03 00 00 00 07 04 02 ");
    // Checked after 24 refusals for the three bad values and one for the drive of 2e6. The valid
    // half of a request must not have been applied either, such as the 0.5 sent beside a NaN.
    EXPECT_EQ(robot.forward, 0);
    EXPECT_EQ(robot.turn, 0);
    EXPECT_EQ(robot.sensors.size(), 1u);
    EXPECT_EQ(static_cast<engine::IR360&>(*robot.sensors[0]).targetAngle, 0.0f);
    EXPECT_TRUE(world.pulses.empty());
    // The bound itself is allowed and applies to the size of the number whatever its sign: -1e6
    // passes, while 2e6 was refused.
    serve(drive(-1e6f, 0.5f));
    expectNoAnswer(robot.id);
    EXPECT_EQ(robot.forward, -1e6f);
}

TEST_F(Requests, EventReportCarriesTheQueueOldestFirstAndEmptiesIt) {
    engine::Robot& robot = addRobot(0, 0, 90);
    const int sensorId = robot.addSensor(std::make_unique<engine::IR>(0.0f, 1.0f));
    robot.sensors[0]->reading = 1;
    robot.lastMove = 7;
    robot.lastMoveParam = -3;
    engine::addEvent(robot, 0, 1, 10, 1);
    engine::addEvent(robot, -1, 0, 20, 3);
    engine::addEvent(robot, 0, 0, 30, 0);

    const EventReport report = pollEvents(robot.id);
    // 14 bytes are the header (5), the event count (4), the request number (4) and the closing
    // byte. An event takes 26: five integers and floats for position, code and last move (20),
    // creator (1), bearing (4) and pair count (1). One sensor adds a pair of 8, so the report has
    // 116 bytes.
    EXPECT_EQ(report.length, 14 + 3 * (26 + 8));
    EXPECT_EQ(codes(report), (std::vector<int>{10, 20, 30}));
    const ReportedEvent& first = report.events[0];
    EXPECT_EQ(first.x, 0.0f);
    EXPECT_EQ(first.y, 1.0f);
    EXPECT_EQ(first.lastMove, 7);
    EXPECT_EQ(first.lastMoveParam, -3);
    EXPECT_EQ(first.creator, 1);
    // The robot faces 90 degrees and the event lies at (0, 1), straight ahead, which gives 0. The
    // second event at (-1, 0) is at 180 degrees, so its bearing is 90.
    EXPECT_EQ(first.bearing, 0);
    EXPECT_EQ(first.pairs, (std::vector<std::pair<int, int>>{{sensorId, 1}}));
    EXPECT_EQ(report.events[1].bearing, 90);
    EXPECT_EQ(report.events[1].creator, 3);
    // This event lies exactly on the robot. Its direction counts as 0 degrees, and 0 - 90 wraps
    // round to 270 instead of going negative.
    EXPECT_EQ(report.events[2].bearing, 270);
    EXPECT_TRUE(robot.events.empty());

    const EventReport second = pollEvents(robot.id);
    EXPECT_EQ(second.length, 14);
    EXPECT_TRUE(second.events.empty());
}

// A queue longer than one report can carry is handed over in whole events, oldest first,
// over as many polls as it takes.
TEST_F(Requests, LongEventQueuesAreReportedOverSeveralPolls) {
    struct Case {
        size_t sensors;
        int events;
        // Follows from the 500 bytes a report may have. Without sensors an event takes 26 bytes,
        // so 18 fit (14 + 468 = 482) and a 19th would make 508. With three sensors it takes 50, so
        // 9 fit (464). The final 0 is a poll of the emptied queue.
        std::vector<int> perReport;
    };
    const Case cases[] = {
        {0, 20, {18, 2, 0}},
        {3, 19, {9, 9, 1, 0}},
        {57, 2, {1, 1, 0}},  // 14 + 26 + 8 * 57 = 496 bytes: one whole event per report
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sensors);
        engine::Robot& robot = addRobot();
        for (size_t i = 0; i < c.sensors; ++i) {
            robot.addSensor(std::make_unique<engine::IR>(0.0f, 1.0f));
        }
        for (int code = 0; code < c.events; ++code) {
            engine::addEvent(robot, 0, 0, code, 0);
        }
        // Runs on across the reports of one case, so an event lost, repeated or out of order
        // between two polls is caught.
        int nextCode = 0;
        for (int expected : c.perReport) {
            const EventReport report = pollEvents(robot.id);
            ASSERT_EQ(static_cast<int>(report.events.size()), expected);
            EXPECT_LE(report.length, 500);
            for (const ReportedEvent& e : report.events) {
                EXPECT_EQ(e.code, nextCode++);
                EXPECT_EQ(e.pairs.size(), c.sensors);
            }
        }
        EXPECT_TRUE(robot.events.empty());
    }
}

// An event of a robot with 58 or 59 sensors cannot fit a report whole; it goes out alone with
// as many snapshot pairs as fit, and the queue moves on.
TEST_F(Requests, AnOversizedEventIsReportedAloneWithTheSnapshotCut) {
    engine::Robot& robot = addRobot();
    for (size_t i = 0; i < engine::Robot::kMaxSensors; ++i) {
        robot.addSensor(std::make_unique<engine::IR>(0.0f, 1.0f));
        robot.sensors.back()->reading = static_cast<int>(i % 2);
    }
    engine::addEvent(robot, 0, 0, 1, 0);
    engine::addEvent(robot, 0, 0, 2, 0);
    for (int code : {1, 2}) {
        const EventReport report = pollEvents(robot.id);
        // The full event would need 14 + 26 + 8 * 59 = 512 bytes. Cut to 57 pairs it takes 496,
        // while 58 pairs would already make 504.
        EXPECT_EQ(report.length, 496);
        ASSERT_EQ(report.events.size(), 1u);
        EXPECT_EQ(report.events[0].code, code);
        ASSERT_EQ(report.events[0].pairs.size(), 57u);
        for (size_t i = 0; i < 57; ++i) {
            // The pairs kept are those of the first 57 sensors; the last two are left out.
            EXPECT_EQ(report.events[0].pairs[i].first, robot.sensors[i]->id);
        }
    }
    EXPECT_TRUE(pollEvents(robot.id).events.empty());
}

TEST_F(Requests, ScannerRequestsReachTheScanner) {
    engine::Robot& robot = addRobot(0, 0, 30);
    serve(robotRequest(MessageType::EnableScanner, robot.id));
    expectNoAnswer(robot.id);
    EXPECT_TRUE(robot.scannerEnabled);

    // Choosing while idle starts the turn; an index outside 0 .. 8 changes nothing.
    auto choose = [&](int32_t k) {
        wire::NetMessage m = request(MessageType::ChooseDirection);
        m.pushInt(k);
        m.pushInt(robot.id);
        return finish(m);
    };
    serve(choose(9));
    expectNoAnswer(robot.id);
    EXPECT_EQ(robot.scanner.state, engine::Scanner::kIdle);
    serve(choose(3));
    serve(robotRequest(MessageType::GetScanStatus, robot.id));
    // The status answer holds two bytes before the closing 2. The first is 0 while the robot turns
    // to the chosen direction and 1 once the scanner is idle; the second follows the blocked flag,
    // as the later status with 01 01 shows.
    EXPECT_EQ(toHex(bytesOf(receive())), "36 00 00 00 08 00 00 02 ");
    EXPECT_EQ(robot.scanner.chosenIndex, 3);

    // During a drive the cells of the last sweep are reported, cell 0 read first.
    robot.scanner.cells = {2, 2, 1, 1, 0, 1, 1, 2, 2};
    robot.scanner.blocked = true;
    serve(robotRequest(MessageType::GetScanCells, robot.id));
    // 47 bytes: the header, nine cells of four bytes, the cell count 9, a byte 1 and the closing
    // 2.
    EXPECT_EQ(toHex(bytesOf(receive())),
              toHex(hex("34 00 00 00 2F 00 00 00 02 00 00 00 02 00 00 00 01 00 00 00 01 00 00 00 "
                        "00 00 00 00 01 00 00 00 01 00 00 00 02 00 00 00 02 00 00 00 09 01 02")));
    // Set by hand, since this test never steps the simulation and the turn would not end by
    // itself.
    robot.scanner.state = engine::Scanner::kIdle;
    serve(robotRequest(MessageType::GetScanStatus, robot.id));
    EXPECT_EQ(toHex(bytesOf(receive())), "36 00 00 00 08 01 01 02 ");

    serve(robotRequest(MessageType::StartScan, robot.id));
    expectNoAnswer(robot.id);
    EXPECT_EQ(robot.scanner.state, engine::Scanner::kStart);
    // Starting a scan takes the current heading of 30 as its base and clears the blocked flag that
    // was set above.
    EXPECT_EQ(robot.scanner.baseHeading, 30.0f);
    EXPECT_FALSE(robot.scanner.blocked);
}

// A whole scan driven by requests alone, with the simulation stepped between frames as the
// simulator does: the controller polls until the cells are ready.
TEST_F(Requests, AScanDrivenByRequestsReportsAnOpenSweep) {
    engine::Robot& robot = addRobot();
    serve(robotRequest(MessageType::EnableScanner, robot.id));
    serve(robotRequest(MessageType::StartScan, robot.id));
    const engine::FrameTime frame = engine::FrameTime::fixed(10);  // about 10 degrees of turn
    wire::NetMessage cells;
    int frames = 0;
    do {
        engine::advanceAllRobots(world, frame);
        serve(robotRequest(MessageType::GetScanCells, robot.id));
        cells = receive();
        ++frames;
    } while (cells.length == 7 && frames < 500);
    EXPECT_GT(frames, 1) << "the first answers are busy";
    EXPECT_EQ(toHex(bytesOf(cells)), toHex(hex("34 00 00 00 2F 00 00 00 02 00 00 00 02 00 00 00 02 "
                                               "00 00 00 02 00 00 00 02 00 00 00 02 00 00 00 02 "
                                               "00 00 00 02 00 00 00 02 00 00 00 09 01 02")));
}

}  // namespace
}  // namespace ORVEX::service::testing
