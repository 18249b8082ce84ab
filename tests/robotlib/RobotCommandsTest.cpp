// The steering, pose, scanner and clock commands: the requests they put on the wire, what
// they make of the answers, and how they fail; through the built-in library and through
// OrvexModule.so alike.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "robotlib/OrvexModule.h"
#include "script/api/CommandLibrary.h"
#include "tests/robotlib/FakeSimulator.h"
#include "tests/robotlib/ScriptSession.h"
#include "wire/MessageType.h"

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
const std::string kOne = shown("Integer", "1");
const std::string kZero = shown("Integer", "0");

int8_t typeByte(MessageType type) {
    return static_cast<int8_t>(type);
}

bool isType(const NetMessage& message, MessageType type) {
    return static_cast<int8_t>(message.data[0]) == typeByte(type);
}

int32_t requestNumberOf(NetMessage request) {
    request.popByte();
    return request.popInt();
}

// A simulator with robot 3 at (1.5, -0.25) heading 90, whose sensors get id 40; its scanner
// is idle after a drive a wall stopped, with the cells 0 1 2 2 2 2 1 0 0; its clock moves a
// quarter of a second on with every clock request (or never answers, like an older
// simulator, when `answersClock` is false).
class ScriptedSimulator {
  public:
    explicit ScriptedSimulator(bool answersClock = true)
        : answersClock_(answersClock),
          fake_([this](const NetMessage& request) { return answer(request); }) {}

    int port() const { return fake_.port(); }
    FakeSimulator& fake() { return fake_; }
    int clockRequests() {
        const std::lock_guard<std::mutex> lock(mutex_);
        return clockRequests_;
    }

  private:
    std::vector<NetMessage> answer(const NetMessage& request) {
        if (isType(request, MessageType::CreateRobot)) {
            return {MessageBuilder(typeByte(MessageType::CreateRobot)).int32(3).finish()};
        }
        if (isType(request, MessageType::AddSensor)) {
            return {MessageBuilder(typeByte(MessageType::AddSensor)).int32(40).finish()};
        }
        if (isType(request, MessageType::PollSensors)) {
            MessageBuilder report(typeByte(MessageType::PollSensors));
            report.byte(0).byte(0).byte(0).float32(1.5f).float32(-0.25f).float32(90.0f);
            return {report.int32(requestNumberOf(request)).finish()};
        }
        if (isType(request, MessageType::GetScanStatus)) {
            return {MessageBuilder(typeByte(MessageType::GetScanStatus)).byte(1).byte(1).finish()};
        }
        if (isType(request, MessageType::GetScanCells)) {
            MessageBuilder cells(typeByte(MessageType::GetScanCells));
            for (int value : {0, 0, 1, 2, 2, 2, 2, 1, 0}) {  // cell 8 first
                cells.int32(value);
            }
            return {cells.int32(9).byte(1).finish()};
        }
        if (isType(request, MessageType::GetClock)) {
            const std::lock_guard<std::mutex> lock(mutex_);
            const int quarter = clockRequests_++;
            if (!answersClock_) {
                return {};
            }
            MessageBuilder clock(typeByte(MessageType::GetClock));
            clock.int32(10 + quarter / 4).int32(250000 * (quarter % 4));
            return {clock.int32(requestNumberOf(request)).finish()};
        }
        return {};
    }

    bool answersClock_;
    std::mutex mutex_;
    int clockRequests_ = 0;
    FakeSimulator fake_;
};

// One script line, what the shell shows for it, and the bytes of the request it sends
// (empty: none).
struct Step {
    std::string line;
    std::string shown;
    std::string request;
};

// The new commands from a connected robot "bob" (id 3) with an IR360 "turret" (id 40).
const std::vector<Step>& steps() {
    static const std::vector<Step> table = {
        {"orvex::add_sensor bob LINE floor 0.5 90.0", kOne,
         "02 00 00 00 13 00 00 00 3F 00 00 B4 42 05 00 00 00 03 02"},
        {"orvex::add_sensor bob LIGHT lamp 0.5 90.0", kOne,
         "02 00 00 00 13 00 00 00 3F 00 00 B4 42 03 00 00 00 03 02"},
        {"orvex::get_pose bob x", shown("Double", "0"), ""},  // nothing polled yet
        {"orvex::poll_sensors bob", kOne, ""},
        {"orvex::get_pose bob x", shown("Double", "1.5"), ""},
        {"orvex::get_pose bob y", shown("Double", "-0.25"), ""},
        {"orvex::get_pose bob heading", shown("Double", "90"), ""},
        // 0.3 units/s is forward 2, -50 degrees/s is turn -2; whole numbers are accepted.
        {"orvex::set_drive bob 0.3 -50", kOne,
         "0F 00 00 00 12 00 00 00 40 00 00 00 C0 00 00 00 03 02"},
        {"orvex::say bob hi", kOne, "14 00 00 00 0D 69 68 02 00 00 00 03 02"},
        {"orvex::say bob 42", kOne, "14 00 00 00 0D 32 34 02 00 00 00 03 02"},
        {"orvex::set_target bob turret 90.0 0", kOne,
         "0C 00 00 00 16 00 00 B4 42 00 00 00 00 00 00 00 28 00 00 00 03 02"},
        {"orvex::scan_enable bob", kOne, "32 00 00 00 0A 00 00 00 03 02"},
        {"orvex::scan_start bob", kOne, "33 00 00 00 0A 00 00 00 03 02"},
        {"orvex::scan_status bob", shown("Integer", "3"), "36 00 00 00 0A 00 00 00 03 02"},
        {"orvex::scan_cell bob 3", shown("Integer", "2"), "34 00 00 00 0A 00 00 00 03 02"},
        {"orvex::scan_cell bob 6", shown("Integer", "1"), "34 00 00 00 0A 00 00 00 03 02"},
        {"orvex::scan_cell bob 9", kZero, "34 00 00 00 0A 00 00 00 03 02"},  // no such cell
        {"orvex::scan_choose bob 4", kOne, "35 00 00 00 0E 00 00 00 04 00 00 00 03 02"},
    };
    return table;
}

// Runs the table on a session whose library is connected to `simulator` and owns robot bob
// with the IR360 turret; checks the shown values and every request that went out.
void runSteps(ScriptSession& session, ScriptedSimulator& simulator) {
    size_t expectedRequests = simulator.fake().requests().size();
    for (const Step& step : steps()) {
        EXPECT_EQ(session.run(step.line), step.shown) << step.line;
        if (step.line == "orvex::poll_sensors bob") {
            ++expectedRequests;
            continue;
        }
        if (step.request.empty()) {
            continue;
        }
        ++expectedRequests;
        ASSERT_TRUE(simulator.fake().waitForRequests(expectedRequests)) << step.line;
        const auto requests = simulator.fake().requests();
        ASSERT_EQ(requests.size(), expectedRequests) << step.line;
        EXPECT_EQ(hexBytes(requests.back()), step.request) << step.line;
    }
}

void connectWithTurret(ScriptSession& session, int port) {
    ASSERT_EQ(session.run("orvex::connect 127.0.0.1 " + std::to_string(port)), kOne);
    ASSERT_EQ(session.run("orvex::add_robot bob 0"), kOne);
    ASSERT_EQ(session.run("orvex::add_sensor bob IR360 turret 1.0 0.0 1"), kOne);
}

TEST(RobotCommands, RequestsAndAnswersThroughTheBuiltInLibrary) {
    ScriptedSimulator simulator;
    OrvexModule module;
    ScriptSession session(module);
    connectWithTurret(session, simulator.port());
    module.client().connection().replyWaitMs = 2000;
    runSteps(session, simulator);
}

// The clock: time reads it once; wait asks until a second has passed on it (10.0 to 11.0
// takes four more quarter-second answers).
TEST(RobotCommands, TimeAndWaitFollowTheSimulatedClock) {
    ScriptedSimulator simulator;
    OrvexModule module;
    ScriptSession session(module);
    ASSERT_EQ(session.run("orvex::connect 127.0.0.1 " + std::to_string(simulator.port())), kOne);
    EXPECT_EQ(session.run("orvex::time 0"), shown("Double", "10"));
    EXPECT_EQ(session.run("orvex::time 0"), shown("Double", "10.25"));
    EXPECT_EQ(session.run("orvex::wait 1"), kOne);  // from 10.5 to 11.5
    EXPECT_EQ(simulator.clockRequests(), 2 + 5);
    EXPECT_EQ(session.run("orvex::time 0"), shown("Double", "11.75"));
    // Nothing to wait for: no request at all.
    EXPECT_EQ(session.run("orvex::wait 0.0"), kOne);
    EXPECT_EQ(session.run("orvex::wait -3"), kOne);
    EXPECT_EQ(simulator.clockRequests(), 2 + 5 + 1);
    EXPECT_EQ(session.run("orvex::wait (string soon)"),
              "Error: getDouble error - type is NULL or not double\n" + kNull);

    const auto requests = simulator.fake().requests();
    ASSERT_FALSE(requests.empty());
    // GetClock: type 60, length 10, a request number, the tail.
    EXPECT_EQ(hexBytes(requests.front()).substr(0, 14), "3C 00 00 00 0A");
    EXPECT_EQ(requests.front().length, 10);
}

TEST(RobotCommands, ClockOfASimulatorThatDoesNotAnswerReadsZero) {
    ScriptedSimulator simulator(false);
    OrvexModule module;
    ScriptSession session(module);
    ASSERT_EQ(session.run("orvex::connect 127.0.0.1 " + std::to_string(simulator.port())), kOne);
    module.client().connection().replyWaitMs = 300;
    EXPECT_EQ(session.run("orvex::time 0"), shown("Double", "0"));
    EXPECT_EQ(session.run("orvex::wait 1.0"), kZero);
}

// Unknown robots, sensors and fields, bad numbers and no connection: 0 (or NULL with a
// message for a field name), never a crash; nothing is sent for an unknown robot.
TEST(RobotCommands, FailuresGiveZero) {
    ScriptedSimulator simulator;
    OrvexModule module;
    ScriptSession session(module);
    connectWithTurret(session, simulator.port());
    module.client().connection().replyWaitMs = 500;
    const size_t before = simulator.fake().requests().size();
    struct Case {
        const char* line;
        std::string shown;
    };
    const Case cases[] = {
        {"orvex::get_pose nobody x", shown("Double", "0")},
        {"orvex::get_pose bob z",
         "Syntax error; pose field not recognized (x, y or heading).\n" + kNull},
        {"orvex::get_pose bob 5", "Error: getString error - type is NULL or not string\n" + kNull},
        {"orvex::set_drive nobody 1.0 0.0", kZero},
        {"orvex::set_drive bob (/ 0.0 0.0) 0.0", kZero},
        {"orvex::set_drive bob x 0.0",
         "Error: getDouble error - type is NULL or not double\n" + kNull},
        {"orvex::say nobody hi", kZero},
        {"orvex::set_target bob nosuch 1.0 0.0", kZero},
        {"orvex::set_target nobody turret 1.0 0.0", kZero},
        {"orvex::scan_enable nobody", kZero},
        {"orvex::scan_start nobody", kZero},
        {"orvex::scan_status nobody", kZero},
        {"orvex::scan_cell nobody 0", kZero},
        {"orvex::scan_cell bob -1", kZero},
        {"orvex::scan_choose nobody 4", kZero},
        {"orvex::scan_choose bob -4", kZero},
        // add_sensor keeps the rule of its older kinds: a Double is written with a point.
        {"orvex::add_sensor bob LINE floor 0.5 90",
         "Error: getDouble error - type is NULL or not double\n" + kNull},
        {"orvex::add_sensor bob line floor 0.5 90.0", kZero},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(session.run(c.line), c.shown) << c.line;
    }
    // scan_cell bob -1 asks (the answer cannot hold cell -1); nothing else went out.
    EXPECT_EQ(simulator.fake().requests().size(), before + 1);

    // The message library's own line comes through the interpreter's output too.
    EXPECT_EQ(session.run("orvex::disconnect 0"), "closing socket.\n" + kNull);
    EXPECT_EQ(session.run("orvex::time 0"), shown("Double", "0"));
    EXPECT_EQ(session.run("orvex::wait 1.0"), kZero);
}

// The placeholder form of connect takes its address from ORVEX_HOST and ORVEX_PORT.
TEST(RobotCommands, ConnectPlaceholderUsesTheEnvironment) {
    ScriptedSimulator simulator;
    OrvexModule module;
    ScriptSession session(module);
    ::setenv("ORVEX_HOST", "127.0.0.1", 1);
    ::setenv("ORVEX_PORT", std::to_string(simulator.port()).c_str(), 1);
    EXPECT_EQ(session.run("orvex::connect 0"), kOne);
    EXPECT_EQ(session.run("orvex::add_robot bob 0"), kOne);
    // A port that is no port number connects nowhere (the open connection is kept).
    for (const char* bad : {"http", "0", "70000", "50010x"}) {
        ::setenv("ORVEX_PORT", bad, 1);
        EXPECT_EQ(session.run("orvex::connect 0"), kZero) << bad;
    }
    ::unsetenv("ORVEX_HOST");
    ::unsetenv("ORVEX_PORT");
}

// OrvexModule.so runs the same commands with the same bytes.
TEST(RobotCommands, RequestsAndAnswersThroughTheLoadedModule) {
    void* handle = ::dlopen(ORVEX_BINARY_DIR "/bin/OrvexModule.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << ::dlerror();
    auto* factory = reinterpret_cast<ORVEX::script::CommandLibrary* (*)()>(
        ::dlsym(handle, "LoadCommandLibrary"));
    ASSERT_NE(factory, nullptr);
    {
        std::unique_ptr<ORVEX::script::CommandLibrary> library(factory());
        ASSERT_NE(library, nullptr);
        ScriptedSimulator simulator;
        ScriptSession session(*library);
        connectWithTurret(session, simulator.port());
        runSteps(session, simulator);
        EXPECT_EQ(session.run("orvex::time 0"), shown("Double", "10"));
        EXPECT_EQ(session.run("orvex::wait 0.5"), kOne);
    }
    ::dlclose(handle);
}

}  // namespace
}  // namespace ORVEX::robotlib
