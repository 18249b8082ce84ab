// The robot client against a scripted simulator on loopback: what it sends, and how it
// handles each kind of answer.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "robotlib/RobotClient.h"
#include "tests/robotlib/FakeSimulator.h"
#include "wire/MessageType.h"

namespace ORVEX::robotlib {
namespace {

using testing::FakeSimulator;
using testing::hexBytes;
using testing::MessageBuilder;
using wire::MessageType;
using wire::NetMessage;
using Answers = std::vector<NetMessage>;

constexpr int32_t kRobotId = 7;
// Kept short because the tests that expect no usable answer have to sit the whole wait out.
constexpr int32_t kReplyWaitMs = 400;

int8_t typeOf(MessageType type) {
    return static_cast<int8_t>(type);
}

// The length is tested first, so an empty message matches no type and its first byte is not looked
// at.
bool isType(const NetMessage& message, MessageType type) {
    return message.length > 0 && static_cast<int8_t>(message.data[0]) == typeOf(type);
}

// The request number of a PollSensors or PollEvents request.
int32_t requestNumberOf(NetMessage request) {
    // Works on a copy, as popping shortens the message. The tail byte comes off first and uncovers
    // the number in front of it.
    request.popByte();
    return request.popInt();
}

NetMessage notFound() {
    return MessageBuilder(typeOf(MessageType::NotFound)).byte(1).finish();
}

// Used for both kinds of report, which write the pair in opposite order: a sensor report puts the
// value before the id, an event snapshot the id before the value.
struct Reading {
    int32_t sensorId;
    int32_t value;
};

// A sensor report as the simulator writes it: readings in the order the sensors were added.
NetMessage sensorReport(int32_t requestNumber, const std::vector<Reading>& readings,
                        bool trackCollision = false, bool robotCollision = false, float x = 0.0f,
                        float y = 0.0f, float heading = 0.0f, uint8_t tail = 2) {
    // Written from front to back but read from the back. The reader meets the request number
    // first, then the heading, y, x, the two flags, the number of readings and last the pairs,
    // starting with the last one.
    MessageBuilder report(typeOf(MessageType::PollSensors));
    for (const Reading& reading : readings) {
        report.int32(reading.value).int32(reading.sensorId);
    }
    // The number of readings is a single byte, so a report built here can describe at most 255.
    report.byte(static_cast<uint8_t>(readings.size()))
        .byte(trackCollision ? 1 : 0)
        .byte(robotCollision ? 1 : 0)
        .float32(x)
        .float32(y)
        .float32(heading);
    return report.int32(requestNumber).finish(tail);
}

// One event in the order in which its fields are written. The creator is unsigned here as on the
// wire; the client hands it out as a signed number, so 200 becomes -56.
struct ReportedEvent {
    float x, y;
    int32_t code, lastMove, lastMoveParam;
    uint8_t creator;
    int32_t bearing;
    std::vector<Reading> snapshot;
};

// An event report: events oldest first, as the simulator writes its queue.
NetMessage eventReport(int32_t requestNumber, const std::vector<ReportedEvent>& events,
                       int32_t count = -1, uint8_t tail = 2) {
    MessageBuilder report(typeOf(MessageType::PollEvents));
    for (const ReportedEvent& e : events) {
        report.float32(e.x).float32(e.y).int32(e.code).int32(e.lastMove).int32(e.lastMoveParam);
        report.byte(e.creator).int32(e.bearing);
        // Pairs go out id first, and their number follows them, because the reader comes from the
        // end and must know how many to take.
        for (const Reading& pair : e.snapshot) {
            report.int32(pair.sensorId).int32(pair.value);
        }
        report.byte(static_cast<uint8_t>(e.snapshot.size()));
    }
    // A negative `count` stands for the true number of events. Any other value is written as
    // given, so a test can send a count that does not match the content.
    report.int32(count < 0 ? static_cast<int32_t>(events.size()) : count);
    return report.int32(requestNumber).finish(tail);
}

// The answers of a simulator that knows one robot (kRobotId) and hands out sensor ids from
// 40 upwards; polls are answered by `pollAnswer` (by default an empty report).
class FakeWorld {
  public:
    using PollAnswer = std::function<Answers(const NetMessage& request)>;

    // Without a function, polls get the empty reports built in the call operator below.
    explicit FakeWorld(PollAnswer pollAnswer = nullptr) : pollAnswer_(std::move(pollAnswer)) {}

    Answers operator()(const NetMessage& request) {
        if (isType(request, MessageType::CreateRobot)) {
            return {MessageBuilder(typeOf(MessageType::CreateRobot)).int32(kRobotId).finish()};
        }
        if (isType(request, MessageType::AddSensor)) {
            // The counter belongs to this object. A test that keeps one FakeWorld gets 40, 41, 42
            // and so on, while a temporary FakeWorld made for a single request starts at 40 again.
            return {MessageBuilder(typeOf(MessageType::AddSensor)).int32(nextSensor_++).finish()};
        }
        // Tested before the default reports, so a given function answers both kinds of poll and
        // has to tell them apart itself if it matters.
        if (pollAnswer_ != nullptr && (isType(request, MessageType::PollSensors) ||
                                       isType(request, MessageType::PollEvents))) {
            return pollAnswer_(request);
        }
        if (isType(request, MessageType::PollSensors)) {
            return {sensorReport(requestNumberOf(request), {})};
        }
        if (isType(request, MessageType::PollEvents)) {
            return {eventReport(requestNumberOf(request), {})};
        }
        // Moves and signals stay unanswered, and so does any other type not handled above.
        return {};
    }

  private:
    PollAnswer pollAnswer_;
    int32_t nextSensor_ = 40;
};

// A client connected to a fake simulator running `script`, with a short reply wait.
class ClientSession {
  public:
    // The connection is made here, but its outcome is only stored in `connected`; the tests find
    // out from it or from their first request.
    explicit ClientSession(FakeSimulator::Script script) : simulator(std::move(script)) {
        connected = client.connect("127.0.0.1", simulator.port());
        client.connection().replyWaitMs = kReplyWaitMs;
    }

    // The order of these members matters. The simulator is built first, so its port exists when
    // the client connects, and it is destroyed last, after the client.
    FakeSimulator simulator;
    RobotClient client;
    bool connected = false;
};

TEST(RobotClient, AddRobotSendsTheTypeByteAndRecordsTheAnsweredId) {
    ClientSession session{FakeWorld()};
    ASSERT_TRUE(session.connected);
    // The type travels as one byte, so -1 is sent as FF.
    ASSERT_TRUE(session.client.addRobot("bob", -1));
    ASSERT_TRUE(session.client.addRobot("bob", 0));
    // No waiting is needed: addRobot returns after its answer, and the fake simulator records a
    // request before answering it.
    const auto requests = session.simulator.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(hexBytes(requests[0]), "01 00 00 00 07 FF 02");
    EXPECT_EQ(hexBytes(requests[1]), "01 00 00 00 07 00 02");
    // Two records under one name; lookups find the first.
    ASSERT_EQ(session.client.robots().size(), 2u);
    EXPECT_EQ(session.client.robots()[0].robotId, kRobotId);
    // Compares addresses, since both records carry the same name and the same id.
    EXPECT_EQ(session.client.findEntry("bob"), &session.client.robots()[0]);
}

TEST(RobotClient, AddSensorRequestsCarryTheKindParameters) {
    ClientSession session{FakeWorld()};
    ASSERT_TRUE(session.client.addRobot("bob", 0));
    SensorParameters ir;
    ir.angle = 90.0f;
    ir.range = 2.0f;
    SensorParameters sweeping;
    sweeping.angle = 0.0f;
    sweeping.range = 1.0f;
    sweeping.sweeping = true;
    SensorParameters proximity;
    proximity.range = 0.5f;
    proximity.sector = 3;
    EXPECT_TRUE(session.client.addSensor("bob", SensorKind::IR, "front", ir));
    EXPECT_TRUE(session.client.addSensor("bob", SensorKind::IR360, "turret", sweeping));
    EXPECT_TRUE(session.client.addSensor("bob", SensorKind::Proximity, "near", proximity));
    // The name is looked up before anything is sent, so an unknown robot costs no round trip.
    EXPECT_FALSE(session.client.addSensor("alice", SensorKind::IR, "front", ir));

    const auto requests = session.simulator.requests();
    ASSERT_EQ(requests.size(), 4u);  // nothing was sent for the unknown robot
    // The angle comes before the range: 90.0 is 42 B4 00 00 and 2.0 is 40 00 00 00. Then follow
    // the kind 01, robot 7 and the tail. That is 5 + 4 + 4 + 1 + 4 + 1 = 19 bytes, hence the
    // length 13.
    EXPECT_EQ(hexBytes(requests[1]), "02 00 00 00 13 00 00 B4 42 00 00 00 40 01 00 00 00 07 02");
    // The sweeping flag is a single byte in front of the angle, which makes this request one byte
    // longer: 14 is 20 bytes.
    EXPECT_EQ(hexBytes(requests[2]), "02 00 00 00 14 01 00 00 00 00 00 00 80 3F 02 00 00 00 07 02");
    EXPECT_EQ(hexBytes(requests[3]), "02 00 00 00 13 00 00 00 3F 00 00 00 03 04 00 00 00 07 02");

    // A reference into the client's list, so it must not be used after another robot is added.
    const RobotEntry& bob = session.client.robots()[0];
    ASSERT_EQ(bob.sensors.size(), 3u);
    EXPECT_EQ(bob.sensors[0].name, "front");
    EXPECT_EQ(bob.sensors[0].id, 40);
    EXPECT_EQ(bob.sensors[2].name, "near");
    EXPECT_EQ(bob.sensors[2].id, 42);
    // A known sensor without a reading gives 0, just as an unknown name does.
    EXPECT_EQ(session.client.sensorValue("bob", "front"), 0);  // never polled
}

TEST(RobotClient, MoveAndSignalAreSentWithoutWaiting) {
    ClientSession session{FakeWorld()};
    ASSERT_TRUE(session.client.addRobot("bob", 0));
    EXPECT_TRUE(session.client.sendMove("bob", 3));
    EXPECT_TRUE(
        session.client.sendSignal("bob", -1.0f, static_cast<int8_t>(200), 5, 1.0f, 0.5f, 0.0f));
    EXPECT_FALSE(session.client.sendMove("nobody", 1));
    EXPECT_FALSE(session.client.sendSignal("nobody", 1.0f, 0, 0, 0.0f, 0.0f, 0.0f));
    // Needed here because sendMove and sendSignal return without an answer, so their requests may
    // still be on the way. The three are addRobot, the move and the signal; the calls for "nobody"
    // send nothing.
    ASSERT_TRUE(session.simulator.waitForRequests(3));
    const auto requests = session.simulator.requests();
    ASSERT_EQ(requests.size(), 3u);
    // The move is the byte 03, followed by a zero byte and the robot id; 12 bytes in all, hence
    // the length 0C.
    EXPECT_EQ(hexBytes(requests[1]), "0A 00 00 00 0C 03 00 00 00 00 07 02");
    // The last three arguments lead: 1.0, 0.5 and 0.0. After them come the 5, then -1.0 as BF 80
    // 00 00, the byte 200 as C8 and robot 7.
    EXPECT_EQ(hexBytes(requests[2]),
              "0E 00 00 00 1F 00 00 80 3F 00 00 00 3F 00 00 00 00 00 00 00 05 00 00 80 BF C8 00 "
              "00 00 07 02");
}

TEST(RobotClient, FireAndForgetRequestsStillSucceedWithoutConnection) {
    // This client never connected and has no records, so each call ends at the name lookup and
    // gives false or 0 instead of waiting for an answer.
    RobotClient client;
    EXPECT_FALSE(client.sendMove("bob", 1));  // no record
    EXPECT_FALSE(client.pollSensors("bob"));
    EXPECT_EQ(client.sensorValue("bob", "collision"), 0);
    EXPECT_FALSE(client.hasEvents("bob"));
}

// Every waiting request against each kind of answer: only a proper answer succeeds, and a
// failed request leaves the records as they were.
TEST(RobotClient, WaitingRequestsFailOnAnyOtherAnswer) {
    // WrongTail and OtherType are the proper answer with one byte changed, so they show that this
    // byte alone is enough for a refusal.
    enum class Answer { Proper, NotFound, WrongTail, OtherType, Silent };
    struct Request {
        const char* name;
        MessageType type;
        std::function<bool(RobotClient&)> run;
        // The part of the records the request changes on success.
        std::function<size_t(const RobotClient&)> recordSize;
    };
    // Each `recordSize` has to grow by exactly one on success. The sensor poll adds no record, so
    // its track collision flag serves as the number, going from 0 to 1.
    const Request requests[] = {
        {"addRobot", MessageType::CreateRobot,
         [](RobotClient& c) { return c.addRobot("second", 1); },
         [](const RobotClient& c) { return c.robots().size(); }},
        {"addSensor", MessageType::AddSensor,
         [](RobotClient& c) { return c.addSensor("bob", SensorKind::IR, "s", {}); },
         [](const RobotClient& c) { return c.robots()[0].sensors.size(); }},
        {"pollSensors", MessageType::PollSensors,
         [](RobotClient& c) { return c.pollSensors("bob"); },
         [](const RobotClient& c) { return size_t(c.robots()[0].trackCollision ? 1 : 0); }},
        {"pollEvents", MessageType::PollEvents, [](RobotClient& c) { return c.pollEvents("bob"); },
         [](const RobotClient& c) { return c.robots()[0].events.size(); }},
    };
    const Answer answers[] = {Answer::Proper, Answer::NotFound, Answer::WrongTail,
                              Answer::OtherType, Answer::Silent};

    for (const Request& request : requests) {
        // Four requests with five answers make 20 runs, each with its own simulator and client, so
        // nothing left unread by one run reaches the next.
        for (Answer answer : answers) {
            SCOPED_TRACE(std::string(request.name) + " answer " +
                         std::to_string(static_cast<int>(answer)));
            // The first CreateRobot (robot "bob") is always answered properly.
            auto created = std::make_shared<std::atomic<int>>(0);
            // The lambda runs on the simulator's thread and is copied into a std::function. The
            // shared pointer gives the copies one counter, and the atomic makes it usable from
            // that thread.
            auto script = [&request, answer, created](const NetMessage& m) -> Answers {
                // The type is tested first, so the counter counts CreateRobot requests alone. In
                // the addRobot runs the first one is the setup and the second one gets the answer
                // under test.
                const bool isSetup = isType(m, MessageType::CreateRobot) && (*created)++ == 0;
                if (isSetup || !isType(m, request.type)) {
                    // A fresh FakeWorld is enough, because at most one setup request per run comes
                    // here and no state has to survive it.
                    return FakeWorld()(m);
                }
                NetMessage proper;
                switch (request.type) {
                    case MessageType::CreateRobot:
                        proper = MessageBuilder(typeOf(request.type)).int32(8).finish();
                        break;
                    case MessageType::AddSensor:
                        proper = MessageBuilder(typeOf(request.type)).int32(41).finish();
                        break;
                    case MessageType::PollSensors:
                        // The report has no readings but sets the track collision flag, which is
                        // the change that `recordSize` looks for.
                        proper = sensorReport(requestNumberOf(m), {}, true);
                        break;
                    default:
                        // One event without a snapshot, so a successful poll makes the queue
                        // exactly one longer.
                        proper = eventReport(requestNumberOf(m), {{0.0f, 0.0f, 1, 0, 0, 0, 0, {}}});
                        break;
                }
                switch (answer) {
                    case Answer::Proper:
                        return {proper};
                    case Answer::NotFound:
                        return {notFound()};
                    case Answer::WrongTail:
                        // The correct tail is 2. Length and content stay as they were.
                        proper.data[proper.length - 1] = 3;
                        return {proper};
                    case Answer::OtherType:
                        // Only the type byte changes, so the message is still well formed but
                        // answers something else.
                        proper.data[0] = typeOf(MessageType::GetScanStatus);
                        return {proper};
                    case Answer::Silent:
                        return {};
                }
                return {};
            };
            ClientSession session{script};
            ASSERT_TRUE(session.client.addRobot("bob", 0));
            // Taken after the setup: one robot, no sensors, a clear flag and no events. A refused
            // answer has to leave these numbers as they are.
            const size_t before = request.recordSize(session.client);
            const bool expected = answer == Answer::Proper;
            EXPECT_EQ(request.run(session.client), expected);
            EXPECT_EQ(request.recordSize(session.client), before + (expected ? 1 : 0));
        }
    }
}

TEST(RobotClient, SensorReportStoresReadingsFlagsAndPose) {
    auto reports = std::make_shared<std::atomic<int>>(0);
    ClientSession session{FakeWorld([reports](const NetMessage& request) -> Answers {
        const int32_t n = requestNumberOf(request);
        // The first report sets the track flag and a pose, the second has neither. The second poll
        // thus shows that old readings and flags are replaced and not merged.
        if ((*reports)++ == 0) {
            return {sensorReport(n, {{40, 11}, {41, 22}}, true, false, 1.5f, -0.5f, 90.0f)};
        }
        return {sensorReport(n, {{40, 33}, {41, 44}})};
    })};
    ASSERT_TRUE(session.client.addRobot("bob", 0));
    ASSERT_TRUE(session.client.addSensor("bob", SensorKind::IR, "left", {}));
    ASSERT_TRUE(session.client.addSensor("bob", SensorKind::IR, "right", {}));

    ASSERT_TRUE(session.client.pollSensors("bob"));
    const RobotEntry& bob = session.client.robots()[0];
    EXPECT_EQ(session.client.sensorValue("bob", "left"), 11);
    EXPECT_EQ(session.client.sensorValue("bob", "right"), 22);
    EXPECT_EQ(session.client.sensorValue("bob", "trackCollision"), 1);
    EXPECT_EQ(session.client.sensorValue("bob", "robotCollision"), 0);
    // "collision" combines the two flags; the track flag alone is enough to make it 1.
    EXPECT_EQ(session.client.sensorValue("bob", "collision"), 1);
    // An unknown name gives 0 and no error, so a caller cannot tell it from a real reading of 0.
    EXPECT_EQ(session.client.sensorValue("bob", "missing"), 0);
    EXPECT_FLOAT_EQ(bob.x, 1.5f);
    EXPECT_FLOAT_EQ(bob.y, -0.5f);
    EXPECT_FLOAT_EQ(bob.heading, 90.0f);

    ASSERT_TRUE(session.client.pollSensors("bob"));
    EXPECT_EQ(session.client.sensorValue("bob", "left"), 33);
    // The second report has both flags clear, so the combined value falls back to 0.
    EXPECT_EQ(session.client.sensorValue("bob", "collision"), 0);
}

TEST(RobotClient, SensorReportNamingAnUnknownSensorFailsAfterTheEarlierPairs) {
    // The robot carries a sensor (id 99) this client never added, before its own one. The
    // pairs are read last sensor first, so the own reading is stored before the failure.
    ClientSession session{FakeWorld([](const NetMessage& request) -> Answers {
        return {sensorReport(requestNumberOf(request), {{99, 5}, {40, 77}})};
    })};
    ASSERT_TRUE(session.client.addRobot("bob", 0));
    ASSERT_TRUE(session.client.addSensor("bob", SensorKind::IR, "front", {}));
    // A false result does not mean that nothing changed. Reading from the end, the client stores
    // 77 for sensor 40, then meets id 99 and gives up without undoing the first step.
    EXPECT_FALSE(session.client.pollSensors("bob"));
    EXPECT_EQ(session.client.sensorValue("bob", "front"), 77);
}

TEST(RobotClient, ReportsWithAnotherRequestNumberAreDroppedWhileWaiting) {
    ClientSession session{FakeWorld([](const NetMessage& request) -> Answers {
        const int32_t n = requestNumberOf(request);
        if (isType(request, MessageType::PollSensors)) {
            // The stale report comes first and carries the value 1, the matching one the value 2.
            // Reading 2 afterwards shows that the client went on waiting after dropping the first.
            return {sensorReport(n - 100, {{40, 1}}), sensorReport(n, {{40, 2}})};
        }
        // Here the stale report holds an event and the matching one none, so any event left in the
        // queue could only have come from the stale one.
        return {eventReport(n - 100, {{0, 0, 5, 0, 0, 0, 0, {}}}), eventReport(n, {})};
    })};
    ASSERT_TRUE(session.client.addRobot("bob", 0));
    ASSERT_TRUE(session.client.addSensor("bob", SensorKind::IR, "front", {}));
    EXPECT_TRUE(session.client.pollSensors("bob"));
    EXPECT_EQ(session.client.sensorValue("bob", "front"), 2);
    EXPECT_TRUE(session.client.pollEvents("bob"));
    EXPECT_FALSE(session.client.hasEvents("bob"));  // the stale report's event was dropped
}

TEST(RobotClient, AReportWithOnlyAnotherRequestNumberFailsAndStoresNothing) {
    ClientSession session{FakeWorld([](const NetMessage& request) -> Answers {
        // The number is one too high, and nothing else follows, so the poll drops the report and
        // fails. The value 9 and the set flag would show up below if the content were stored
        // before the number is checked.
        return {sensorReport(requestNumberOf(request) + 1, {{40, 9}}, true)};
    })};
    ASSERT_TRUE(session.client.addRobot("bob", 0));
    ASSERT_TRUE(session.client.addSensor("bob", SensorKind::IR, "front", {}));
    EXPECT_FALSE(session.client.pollSensors("bob"));
    EXPECT_EQ(session.client.sensorValue("bob", "front"), 0);
    EXPECT_EQ(session.client.sensorValue("bob", "trackCollision"), 0);
    // Dropping a report must not leave the connection with another wait than the one set by the
    // session, or later requests would wait for a different time.
    EXPECT_EQ(session.client.connection().replyWaitMs, kReplyWaitMs);  // restored
}

TEST(RobotClient, AnAnswerArrivingAfterItsWaitDoesNotSpoilLaterPolls) {
    // The first poll's report comes one and a half waits late; every later one at once.
    auto polls = std::make_shared<std::atomic<int>>(0);
    ClientSession session{FakeWorld([polls](const NetMessage& request) -> Answers {
        const int32_t n = requestNumberOf(request);
        if ((*polls)++ == 0) {
            // The delay is 400 * 3 / 2 = 600 ms. The first poll gives up at about 400 ms, so its
            // report arrives during the second poll, which has to drop it by its number and then
            // take its own. The fake simulator handles requests one after another, so the second
            // answer follows right behind the late one.
            std::this_thread::sleep_for(std::chrono::milliseconds(kReplyWaitMs * 3 / 2));
        }
        // The value contains the request number, so a reading can be traced to the poll that
        // caused it.
        return {sensorReport(n, {{40, 100 + n}})};
    })};
    ASSERT_TRUE(session.client.addRobot("bob", 0));
    ASSERT_TRUE(session.client.addSensor("bob", SensorKind::IR, "front", {}));
    EXPECT_FALSE(session.client.pollSensors("bob"));
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(session.client.pollSensors("bob"));
        // The last recorded request is the poll that just returned, since requests are recorded
        // before they are answered. Its number gives the expected value.
        const auto requests = session.simulator.requests();
        EXPECT_EQ(session.client.sensorValue("bob", "front"),
                  100 + requestNumberOf(requests.back()));
    }
}

TEST(RobotClient, EventReportQueuesNewestFirstAndKeepsEveryField) {
    ClientSession session{FakeWorld([](const NetMessage& request) -> Answers {
        // The two events differ in type, bearing, last move and readings, so a mix-up between them
        // would show in the checks below.
        const ReportedEvent older{1.5f, -2.0f, 4, 1, 0, 200, 90, {{40, 12}, {41, 34}}};
        const ReportedEvent newer{0.0f, 0.0f, -1, 3, 0, 0, 270, {{40, 56}, {41, 78}}};
        return {eventReport(requestNumberOf(request), {older, newer})};
    })};
    ASSERT_TRUE(session.client.addRobot("bob", 0));
    ASSERT_TRUE(session.client.addSensor("bob", SensorKind::IR, "left", {}));
    ASSERT_TRUE(session.client.addSensor("bob", SensorKind::IR, "right", {}));
    ASSERT_TRUE(session.client.pollEvents("bob"));
    ASSERT_TRUE(session.client.hasEvents("bob"));

    EventData first;
    session.client.takeEvent("bob", first);
    // Type -1 and bearing 270 belong to `newer`, which was written last and is handed out first.
    EXPECT_EQ(first.type, -1);
    EXPECT_EQ(first.direction, 270);
    EXPECT_EQ(first.lastMoveCommand, 3);
    EventData second;
    session.client.takeEvent("bob", second);
    EXPECT_FLOAT_EQ(second.x, 1.5f);
    EXPECT_FLOAT_EQ(second.y, -2.0f);
    EXPECT_EQ(second.type, 4);
    EXPECT_EQ(second.creator, -56);  // the byte 200 as a signed number
    EXPECT_EQ(second.direction, 90);
    EXPECT_EQ(second.lastMoveCommand, 1);
    ASSERT_EQ(second.snapshot.size(), 2u);
    // Pairs are read from the end of the report: the last sensor's reading comes first.
    EXPECT_EQ(second.snapshot[0].name, "right");
    EXPECT_EQ(second.snapshot[0].value, 34);
    EXPECT_EQ(second.snapshot[1].name, "left");
    EXPECT_EQ(second.snapshot[1].id, 40);
    EXPECT_FALSE(session.client.hasEvents("bob"));

    // With an empty queue takeEvent leaves its argument alone and reports no error. A caller has
    // to ask hasEvents first, or it may use an old event again.
    EventData untouched;
    untouched.type = 42;
    session.client.takeEvent("bob", untouched);
    EXPECT_EQ(untouched.type, 42);
}

TEST(RobotClient, EventReportWithACountItCannotHoldIsRefused) {
    ClientSession session{FakeWorld([](const NetMessage& request) -> Answers {
        // The report claims 2147483647 events but holds one. It is refused as a whole: not even
        // the event that is there gets queued.
        return {eventReport(requestNumberOf(request), {{0, 0, 1, 0, 0, 0, 0, {}}}, 0x7FFFFFFF)};
    })};
    ASSERT_TRUE(session.client.addRobot("bob", 0));
    EXPECT_FALSE(session.client.pollEvents("bob"));
    EXPECT_FALSE(session.client.hasEvents("bob"));
}

TEST(RobotClient, NotFoundForAMoveMakesTheNextWaitFail) {
    ClientSession session{[](const NetMessage& request) -> Answers {
        if (isType(request, MessageType::Move)) {
            // sendMove does not read this answer, so it stays in the connection until the next
            // request that waits takes it for its own.
            return {notFound()};
        }
        return FakeWorld()(request);
    }};
    ASSERT_TRUE(session.client.addRobot("bob", 0));
    EXPECT_TRUE(session.client.sendMove("bob", 1));
    // Makes sure the move has arrived before the poll is sent. Answers leave in the order of the
    // requests, so the NotFound reaches the client ahead of the poll's report.
    ASSERT_TRUE(session.simulator.waitForRequests(2));
    EXPECT_FALSE(session.client.pollSensors("bob"));
}

TEST(RobotClient, DisconnectForgetsEveryRecord) {
    ClientSession session{FakeWorld()};
    ASSERT_TRUE(session.client.addRobot("bob", 0));
    session.client.disconnect();
    // After disconnecting there is neither a connection nor a record. The calls below fail at the
    // lookup of "bob", so they return at once and do not wait for a reply.
    EXPECT_FALSE(session.client.connection().isOpen());
    EXPECT_TRUE(session.client.robots().empty());
    EXPECT_FALSE(session.client.sendMove("bob", 1));
    EXPECT_FALSE(session.client.pollSensors("bob"));
}

}  // namespace
}  // namespace ORVEX::robotlib
