// The robot command library's costs: statements that need no network (a stored reading, an
// event field) through the interpreter, and a sensor poll against a simulator stand-in on
// loopback, through the client alone and through a script statement. The stand-in is a
// TcpServer polled by its own thread that answers like the simulator (CreateRobot, AddSensor,
// PollSensors with the robot's readings), either as fast as it can or once per "frame". The
// CPU column is the script thread's processor time, so it shows what a waiting poll costs.

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>

#include "robotlib/OrvexModule.h"
#include "script/Console.h"
#include "script/ScriptInterpreter.h"
#include "script/Shell.h"
#include "wire/Messages.h"
#include "wire/TcpServer.h"

namespace ORVEX::robotlib {
namespace {

using wire::MessageType;
using wire::NetMessage;

constexpr int kSensorsPerRobot = 5;

// Answers requests the way the simulator does, at most one per client per poll.
class SimulatorStandIn {
  public:
    SimulatorStandIn() {
        server.logConnections = false;
        server.start(0);
        port = server.localPort();
        thread = std::thread([this] { run(); });
    }
    ~SimulatorStandIn() {
        stop = true;
        thread.join();
    }

    wire::TcpServer server;
    int port = -1;
    std::atomic<int> frameMicros{0};

  private:
    void run() {
        NetMessage work;
        int32_t nextSensorId = 40;
        wire::SensorReport report;
        report.count = kSensorsPerRobot;
        for (int i = 0; i < kSensorsPerRobot; ++i) {
            report.readings[i] = {40 + i, 100 + i};  // sensor id (every client adds five), reading
        }
        report.x = 0.5f;
        report.y = -0.5f;
        report.heading = 90.0f;
        while (!stop) {
            server.poll();
            for (wire::Connection& client : server.clients) {
                const int type = client.nextMessage(work);
                if (type == -1 || work.popByte() != NetMessage::kTail) {
                    continue;
                }
                if (type == wire::toInt(MessageType::CreateRobot)) {
                    wire::encode(wire::CreateRobotAnswer{0}, work);
                } else if (type == wire::toInt(MessageType::AddSensor)) {
                    wire::encode(wire::AddSensorAnswer{nextSensorId++}, work);
                } else if (type == wire::toInt(MessageType::PollSensors)) {
                    wire::PollRequest request;
                    wire::decode(work, request);
                    report.requestNumber = request.requestNumber;
                    wire::encode(report, work);
                } else {
                    continue;
                }
                client.send(work);
            }
            const int micros = frameMicros.load();
            if (micros > 0) {
                std::this_thread::sleep_for(std::chrono::microseconds(micros));
            }
        }
    }

    std::atomic<bool> stop{false};
    std::thread thread;
};

// An interpreter with the robot library, its output discarded.
class Script {
  public:
    Script()
        : inputFd_(::open("/dev/null", O_RDONLY)),
          console_(inputFd_),
          interpreter_(sink_, console_),
          libraries_{&module},
          shell_(interpreter_, libraries_, sink_) {}
    ~Script() { ::close(inputFd_); }

    void run(const std::string& line) {
        sink_.str("");
        shell_.runLine(line);
    }

    OrvexModule module;

  private:
    std::ostringstream sink_;
    int inputFd_;
    ORVEX::script::Console console_;
    ORVEX::script::ScriptInterpreter interpreter_;
    ORVEX::script::LibraryList libraries_;
    ORVEX::script::Shell shell_;
};

// The one script connected to the stand-in, with robot bob carrying five IR sensors s0 .. s4
// (the stand-in hands out sensor ids from 40 and reports ids 40 .. 44).
Script& connectedScript(SimulatorStandIn& standIn) {
    static Script script;
    static bool ready = false;
    if (!ready) {
        script.run("orvex::connect 127.0.0.1 " + std::to_string(standIn.port));
        script.run("orvex::add_robot bob 0");
        for (int i = 0; i < kSensorsPerRobot; ++i) {
            script.run("orvex::add_sensor bob IR s" + std::to_string(i) + " 2.0 0.0");
        }
        ready = true;
    }
    return script;
}

SimulatorStandIn& standIn() {
    static SimulatorStandIn instance;
    return instance;
}

// A stored reading: no traffic, just the statement through the interpreter and the library.
void BM_GetSensorStatement(benchmark::State& state) {
    Script& script = connectedScript(standIn());
    for (auto _ : state) {
        script.run("orvex::get_sensor bob s4");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetSensorStatement);

// A fresh (empty) event and one of its fields.
void BM_EventFieldStatement(benchmark::State& state) {
    Script& script = connectedScript(standIn());
    for (auto _ : state) {
        script.run("orvex::event::get (orvex::get_next_event bob) direction_str");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EventFieldStatement);

// A sensor poll of five sensors through the client alone.
void BM_PollSensorsClient(benchmark::State& state) {
    SimulatorStandIn& simulator = standIn();
    simulator.frameMicros = static_cast<int>(state.range(0));
    RobotClient& client = connectedScript(simulator).module.client();
    int64_t failures = 0;
    for (auto _ : state) {
        if (!client.pollSensors("bob")) {
            ++failures;
        }
    }
    state.counters["polls"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["failures"] = static_cast<double>(failures);
}
BENCHMARK(BM_PollSensorsClient)->ArgName("frame_us")->Arg(0)->Arg(1000)->UseRealTime();

// The same poll as a script statement.
void BM_PollSensorsStatement(benchmark::State& state) {
    SimulatorStandIn& simulator = standIn();
    simulator.frameMicros = static_cast<int>(state.range(0));
    Script& script = connectedScript(simulator);
    for (auto _ : state) {
        script.run("orvex::poll_sensors bob");
    }
    state.counters["polls"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PollSensorsStatement)->ArgName("frame_us")->Arg(0)->Arg(1000)->UseRealTime();

}  // namespace
}  // namespace ORVEX::robotlib

BENCHMARK_MAIN();
