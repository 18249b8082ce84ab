// The orvex:: commands as a script sees them, run through the real interpreter and shell.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "robotlib/OrvexModule.h"
#include "script/api/UserObject.h"
#include "tests/robotlib/FakeSimulator.h"
#include "tests/robotlib/ScriptSession.h"
#include "wire/MessageType.h"
#include "wire/SensorKinds.h"

namespace ORVEX::robotlib {
namespace {

using testing::FakeSimulator;
using testing::hexBytes;
using testing::MessageBuilder;
using testing::ScriptSession;
using testing::shown;
using wire::MessageType;
using wire::NetMessage;

const std::string kNull = "NULL\n\n";

// The shell prints the error on one line and then still prints the command's result, which is
// null.
std::string error(const std::string& message) {
    return "Error: " + message + "\n" + kNull;
}

const char* const kGetString = "getString error - type is NULL or not string";
const char* const kGetInteger = "getInteger error - type is NULL or not int";
const char* const kGetDouble = "getDouble error - type is NULL or not double";
const char* const kGetUserObject = "getUserObject error - type is NULL or not UserType";

// Commands that need no simulator: unknown robots, argument types, event values.
TEST(OrvexModule, CommandsWithoutSimulator) {
    struct Case {
        const char* line;
        std::string output;
    };
    // The rows also fix the order of checks. "oops" is missing from the output of the disconnect
    // and `laser` rows, so those arguments are never evaluated. A wrong argument type is reported
    // even though no robot exists, so conversion comes before the robot lookup. Literals are
    // strict: 2 is not accepted as a double, nor 1.0 as an integer. Sensor kinds and field names
    // are case-sensitive, as `ir` and `Type` show.
    const Case cases[] = {
        {"orvex::stop 1", "Syntax error 'orvex::stop 1'\n" + kNull},
        {"orvex::connect", shown("String", "orvex::connect")},
        {"orvex::disconnect (print oops)", kNull},
        {"orvex::move_command nobody 1", shown("Integer", "0")},
        {"orvex::create_event nobody 1.0 0 0 1.0 1.0 1.0", shown("Integer", "0")},
        {"orvex::get_sensor nobody front", shown("Integer", "0")},
        {"orvex::events_exist nobody", shown("Integer", "0")},
        {"orvex::poll_sensors nobody", shown("Integer", "0")},
        {"orvex::poll_events nobody", shown("Integer", "0")},
        {"orvex::add_sensor nobody IR front 2.0 0.0", shown("Integer", "0")},
        {"orvex::add_sensor bob ir front 2.0 0.0", shown("Integer", "0")},
        {"orvex::add_sensor bob laser front (print oops)", shown("Integer", "0")},
        {"orvex::add_sensor bob IR front 2 0.0", error(kGetDouble)},
        {"orvex::add_sensor bob IR360 front 2.0 0.0 1.0", error(kGetInteger)},
        {"orvex::add_sensor bob PROXIMITY front 2.0 1.0", error(kGetInteger)},
        {"orvex::add_sensor bob 5 front 2.0 0.0", error(kGetString)},
        {"orvex::add_robot 5 0", error(kGetString)},
        {"orvex::add_robot bob 1.0", error(kGetInteger)},
        {"orvex::move_command bob", error(kGetInteger)},
        {"orvex::create_event nobody 1 0 0 1.0 1.0 1.0", error(kGetDouble)},
        {"orvex::get_next_event nobody", shown("orvex::Event", "orvex::Event")},
        {"orvex::event::get 5 x", error(kGetUserObject)},
        {"orvex::event::get (orvex::get_next_event nobody) x", shown("Double", "0")},
        {"orvex::event::get (orvex::get_next_event nobody) type", shown("Integer", "0")},
        {"orvex::event::get (orvex::get_next_event nobody) direction_str",
         shown("String", "Forward")},
        {"orvex::event::get (orvex::get_next_event nobody) Type",
         "Syntax error; type not recognized.\n" + kNull},
        {"orvex::event::get (orvex::get_next_event nobody) 5", error(kGetString)},
        {"+ (orvex::get_next_event a) (orvex::get_next_event b)", error("Cannot add this type.")},
    };
    // No row creates a robot or a variable, so one session can serve the whole table and the rows
    // may stand in any order.
    OrvexModule module;
    ScriptSession session(module);
    for (const Case& c : cases) {
        EXPECT_EQ(session.run(c.line), c.output) << c.line;
    }
}

TEST(OrvexModule, ArgumentsAreAllEvaluatedBeforeAnyIsConverted) {
    OrvexModule module;
    ScriptSession session(module);
    // The result of print is not a string, so converting the robot name fails after the arguments
    // have printed their text.
    std::string out = session.run("orvex::add_robot (print first) (print second)");
    EXPECT_LT(out.find("first"), out.find("second")) << out;
    // Searched for instead of compared whole, because the printed words stand in the same output
    // as the error.
    EXPECT_NE(out.find(error(kGetString)), std::string::npos) << out;

    // add_sensor converts its kind after the first three arguments and before the rest.
    out = session.run("orvex::add_sensor (print one) 5 (print three) (print four)");
    EXPECT_LT(out.find("one"), out.find("three")) << out;
    // The kind 5 is not a string, so the command ends before its fourth argument is evaluated and
    // "four" is not printed.
    EXPECT_EQ(out.find("four"), std::string::npos) << out;
    EXPECT_NE(out.find(error(kGetString)), std::string::npos) << out;
}

TEST(OrvexModule, MakesEventVariablesOfItsOwnTypeOnly) {
    OrvexModule module;
    ScriptSession session(module);
    EXPECT_EQ(session.run("global (new orvex::Event e)"), kNull);
    // The lower-case type name makes no variable. Both lines print NULL, so the count of globals
    // below is what tells them apart.
    EXPECT_EQ(session.run("global (new orvex::event f)"), kNull);
    EXPECT_EQ(session.interpreter().globals.size(), 1u);
    EXPECT_EQ(session.run("get e"), "orvex::Event e = orvex::Event\n\n");
    EXPECT_EQ(session.run("orvex::event::get (get e) direction_str"), shown("String", "Forward"));

    // A user value of another type is refused with a message, not an error.
    ORVEX::script::Object other;
    // Built by hand because the module makes variables of its own type only; the type and the
    // payload have to agree for the value to count as a user value.
    other.name = "thing";
    other.type = ORVEX::script::ObjectType::UserType;
    other.payload = new ORVEX::script::UserObject("other::Thing");
    session.interpreter().globals.append(other);
    // The global just appended goes on using this payload. The local object lets go of it, so that
    // two objects do not end up holding one pointer when they are destroyed.
    other.payload = nullptr;
    EXPECT_EQ(session.run("orvex::event::get (get thing) x"),
              "Syntax error; first argument of 'get' should be of type orvex::Event\n" + kNull);
}

// Takes the message by value, since popping shortens it. Fields come off the end: first the tail
// byte, then the number, which was written last.
int32_t requestNumberOf(NetMessage request) {
    request.popByte();
    return request.popInt();
}

// The type is the first byte of a message, so the message must not be empty. Both sides are
// compared as signed bytes.
bool isType(const NetMessage& message, MessageType type) {
    return static_cast<int8_t>(message.data[0]) == static_cast<int8_t>(type);
}

// A simulator with one robot (id 3) whose event queue holds one signal (creator byte 200)
// and one right click, oldest first.
std::vector<NetMessage> oneRobotWithEvents(const NetMessage& request) {
    // The id 3 returns as the bytes 00 00 00 03 just before the tail of later requests that name
    // this robot.
    if (isType(request, MessageType::CreateRobot)) {
        return {MessageBuilder(static_cast<int8_t>(MessageType::CreateRobot)).int32(3).finish()};
    }
    // Sensors added to this robot all get the id 40. The tests that add several check the requests
    // and not the readings, so the shared id does no harm.
    if (isType(request, MessageType::AddSensor)) {
        return {MessageBuilder(static_cast<int8_t>(MessageType::AddSensor)).int32(40).finish()};
    }
    if (isType(request, MessageType::PollEvents)) {
        MessageBuilder report(static_cast<int8_t>(MessageType::PollEvents));
        // The signal: at (1.5, -0.25), code 7, last move 1, creator 200, bearing 100.
        report.float32(1.5f).float32(-0.25f).int32(7).int32(1).int32(0).byte(200).int32(100);
        // One snapshot pair, sensor 40 with value 9, and then the number of pairs. The count
        // follows the pairs because the reader starts at the end and needs it first.
        report.int32(40).int32(9).byte(1);
        // The click: at (0, 0), code 0, creator 3, bearing 300.
        report.float32(0.0f).float32(0.0f).int32(0).int32(1).int32(0).byte(3).int32(300);
        report.int32(40).int32(9).byte(1);
        // The event count and the request number come last, so the reader meets them before any
        // event. The number has to be that of the request, or the client drops the report.
        return {report.int32(2).int32(requestNumberOf(request)).finish()};
    }
    // Moves and signals get no answer; the client does not wait for one.
    return {};
}

TEST(OrvexModule, ReadsEventsFetchedFromTheSimulator) {
    FakeSimulator simulator(oneRobotWithEvents);
    OrvexModule module;
    ScriptSession session(module);
    const std::string port = std::to_string(simulator.port());
    ASSERT_EQ(session.run("orvex::connect 127.0.0.1 " + port), shown("Integer", "1"));
    // Allows the fake simulator's thread up to two seconds per answer, so a busy machine does not
    // turn a slow reply into a failure.
    module.client().connection().replyWaitMs = 2000;
    ASSERT_EQ(session.run("orvex::add_robot bob 0"), shown("Integer", "1"));
    // The report's snapshots name sensor 40, which was never added here. The poll still succeeds
    // and both events are kept.
    ASSERT_EQ(session.run("orvex::poll_events bob"), shown("Integer", "1"));
    EXPECT_EQ(session.run("orvex::events_exist bob"), shown("Integer", "1"));

    // The newer event (the click) comes out first.
    EXPECT_EQ(session.run("global (new orvex::Event e)"), kNull);
    EXPECT_EQ(session.run("set e (orvex::get_next_event bob)"), kNull);
    // Creator 3 marks the click, and its bearing 300 lies between 225 and 315, hence Right.
    EXPECT_EQ(session.run("orvex::event::get (get e) creator"), shown("Integer", "3"));
    EXPECT_EQ(session.run("orvex::event::get (get e) direction_str"), shown("String", "Right"));

    // Taking an event removes it from the queue, so the same command now puts the older one, the
    // signal, into `e`.
    EXPECT_EQ(session.run("set e (orvex::get_next_event bob)"), kNull);
    struct Field {
        const char* name;
        std::string shown;
    };
    // These are the signal's fields as scripts see them. The creator byte 200 is read as signed,
    // 200 - 256 = -56, and bearing 100 lies between 45 and 134, hence Left. Coordinates come out
    // as doubles, the rest as integers or a string.
    const Field fields[] = {
        {"x", shown("Double", "1.5")},
        {"y", shown("Double", "-0.25")},
        {"type", shown("Integer", "7")},
        {"creator", shown("Integer", "-56")},
        {"direction", shown("Integer", "100")},
        {"direction_str", shown("String", "Left")},
        {"lastMoveCommand", shown("Integer", "1")},
    };
    for (const Field& field : fields) {
        EXPECT_EQ(session.run(std::string("orvex::event::get (get e) ") + field.name), field.shown)
            << field.name;
    }
    // Both events have been taken, so the queue is empty again.
    EXPECT_EQ(session.run("orvex::events_exist bob"), shown("Integer", "0"));
}

TEST(OrvexModule, SendsTheLowBitsOfTypesAndCodes) {
    FakeSimulator simulator(oneRobotWithEvents);
    OrvexModule module;
    ScriptSession session(module);
    ASSERT_EQ(session.run("orvex::connect 127.0.0.1 " + std::to_string(simulator.port())),
              shown("Integer", "1"));
    module.client().connection().replyWaitMs = 2000;
    // Types and move codes travel in one byte: 256 is sent as 00, 255 as FF and 257 as 01. Adding
    // "bob" twice is allowed and sends two requests.
    EXPECT_EQ(session.run("orvex::add_robot bob 256"), shown("Integer", "1"));
    EXPECT_EQ(session.run("orvex::add_robot bob 255"), shown("Integer", "1"));
    EXPECT_EQ(session.run("orvex::move_command bob 257"), shown("Integer", "1"));
    EXPECT_EQ(session.run("orvex::create_event bob 4.0 200 -2 1.0 0.0 0.0"), shown("Integer", "1"));
    EXPECT_EQ(session.run("orvex::add_sensor bob IR360 turret 1.0 0.0 2"), shown("Integer", "1"));
    EXPECT_EQ(session.run("orvex::add_sensor bob PROXIMITY near 0.5 3"), shown("Integer", "1"));
    EXPECT_EQ(session.run("orvex::add_sensor bob IR front 2 0.0"), error(kGetDouble));

    ASSERT_TRUE(simulator.waitForRequests(6));
    // Six requests are two robots, one move, one event and two sensors. The indexes below follow
    // the order of the script lines.
    const auto requests = simulator.requests();
    ASSERT_EQ(requests.size(), 6u);  // nothing for the failed conversion
    EXPECT_EQ(hexBytes(requests[0]), "01 00 00 00 07 00 02");
    EXPECT_EQ(hexBytes(requests[1]), "01 00 00 00 07 FF 02");
    EXPECT_EQ(hexBytes(requests[2]), "0A 00 00 00 0C 01 00 00 00 00 03 02");
    // The wire order differs from the script's. The last three arguments come first (1.0 is 3F 80
    // 00 00), then -2 as FF FF FF FE, then the first number 4.0 as 40 80 00 00, the code 200 as C8
    // and robot 3. The length 1F is 31 and counts the whole message, header and tail included.
    EXPECT_EQ(hexBytes(requests[3]),
              "0E 00 00 00 1F 00 00 80 3F 00 00 00 00 00 00 00 00 FF FF FF FE 00 00 80 40 C8 00 "
              "00 00 03 02");
    // Only the sweeping value 1 sweeps.
    EXPECT_EQ(hexBytes(requests[4]), "02 00 00 00 14 00 00 00 00 00 00 00 80 3F 02 00 00 00 03 02");
    // The range 0.5 is 3F 00 00 00, the sector 3 takes four bytes, and 04 is the kind. With the
    // 5-byte header, robot id and tail this makes 19 bytes, hence the length 13.
    EXPECT_EQ(hexBytes(requests[5]), "02 00 00 00 13 00 00 00 3F 00 00 00 03 04 00 00 00 03 02");

    // After disconnecting (the socket's line comes through the interpreter's output), every
    // command naming the old robot fails at once.
    EXPECT_EQ(session.run("orvex::disconnect 0"), "closing socket.\n" + kNull);
    for (const char* line : {"orvex::poll_sensors bob", "orvex::move_command bob 1",
                             "orvex::add_sensor bob IR front 2.0 0.0"}) {
        EXPECT_EQ(session.run(line), shown("Integer", "0")) << line;
    }
}

// Every sensor kind of the wire's description is a word of orvex::add_sensor: its usage names
// it, the script checker wants its parameters, and the request carries its code with one
// parameter per argument (so a kind added to wire/messages.json reaches scripts as it is).
TEST(OrvexModule, AddSensorTakesEveryKindOfTheWire) {
    FakeSimulator simulator(oneRobotWithEvents);
    OrvexModule module;
    ScriptSession session(module);
    ASSERT_EQ(session.run("orvex::connect 127.0.0.1 " + std::to_string(simulator.port())),
              shown("Integer", "1"));
    module.client().connection().replyWaitMs = 2000;
    ASSERT_EQ(session.run("orvex::add_robot bob 0"), shown("Integer", "1"));
    // Points into the list that commandInfo() gives out; it stays null when the word is not found,
    // which the assertion after the loop catches.
    const ORVEX::script::CommandInfo* info = nullptr;
    for (const ORVEX::script::CommandInfo& command : OrvexModule::commandInfo()) {
        if (std::string(command.word) == "orvex::add_sensor") {
            info = &command;
        }
    }
    ASSERT_NE(info, nullptr);
    // Starts at 1 for the add_robot request. It is raised before each wait, so the first sensor
    // waits for two requests.
    size_t requests = 1;
    for (const wire::SensorKindInfo& kind : wire::kSensorKinds) {
        const std::string word = kind.scriptName;
        EXPECT_NE(std::string(info->usage).find(word), std::string::npos) << word;
        // The words as the checker gets them, the command itself first. `line` carries the same
        // words as text for the interpreter, so both have to grow together.
        std::vector<std::string> tokens = {"orvex::add_sensor", "bob", word, "s"};
        std::string line = "orvex::add_sensor bob " + word + " s";
        int32_t parameterBytes = 0;  // the sweeping flag is a byte, the others four
        for (int i = 0; i < kind.parameterCount; ++i) {
            const std::string name = kind.arguments[static_cast<size_t>(i)];
            // Sweeping and sector are integers and the other parameters doubles. The literal must
            // match, because a 1 given for a double ends in a conversion error.
            tokens.push_back(name == "sweeping" || name == "sector" ? "1" : "0.5");
            line += " " + tokens.back();
            parameterBytes += name == "sweeping" ? 1 : 4;
        }
        // The 3 stands for robot name, kind word and sensor name, which come before the parameters
        // of any kind.
        EXPECT_EQ(info->argumentsFor(tokens), 3 + kind.parameterCount) << word;
        EXPECT_GE(3 + kind.parameterCount, info->minArguments) << word;
        EXPECT_LE(3 + kind.parameterCount, info->maxArguments) << word;
        ASSERT_EQ(session.run(line), shown("Integer", "1")) << line;
        ASSERT_TRUE(simulator.waitForRequests(++requests)) << line;
        const NetMessage request = simulator.requests().back();
        // Kind byte, robot id, tail: the kind sits six bytes before the end.
        EXPECT_EQ(request.data[request.length - 6], static_cast<uint8_t>(kind.kind)) << line;
        // For IR360 the parameters take 4 + 4 + 1 = 9 bytes. With a header of 5, the kind, the
        // robot id and the tail that is 5 + 9 + 1 + 4 + 1 = 20, the kind being at index 20 - 6 =
        // 14.
        EXPECT_EQ(request.length, NetMessage::kHeaderSize + parameterBytes + 1 + 4 + 1) << line;
    }
}

}  // namespace
}  // namespace ORVEX::robotlib
