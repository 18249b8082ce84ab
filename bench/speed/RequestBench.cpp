// Cost of serving controller requests: ten controllers on loopback each send one request,
// then one serveControllers call serves all ten. The timed part is that call only; the
// counters give the time and the heap allocations per request served.
//
// Each robot carries the five sensors of the frame benchmark, on the shipped track with
// nine other robots, so a sensor report measures five sensors afresh.

#include <benchmark/benchmark.h>
#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/InfoDisplay.h"
#include "engine/World.h"
#include "engine/sensors/IR.h"
#include "engine/sensors/IR360.h"
#include "engine/sensors/ProximitySensor.h"
#include "formats/TrackFile.h"
#include "service/ControllerService.h"
#include "tests/support/AllocationCounter.h"
#include "wire/Client.h"
#include "wire/Connection.h"
#include "wire/Messages.h"
#include "wire/NetMessage.h"
#include "wire/TcpServer.h"

namespace {

using namespace ORVEX;
using wire::MessageType;
using wire::NetMessage;

constexpr int kClients = 10;

class Service {
  public:
    Service() : world_(random_) {
        server_.logConnections = false;
        ready_ = server_.start(0, 600000) &&
                 formats::loadTrack(
                     world_, std::string(ORVEX_SOURCE_DIR) + "/assets/Data/Track/track1.txt");
        world_.dataDirectory = std::string(ORVEX_SOURCE_DIR) + "/assets/";
        display_.framesPerSecond = 50;
        for (int i = 0; i < kClients && ready_; ++i) {
            engine::Robot& robot = *world_.findRobot(world_.createRobot(i % 4));
            robot.addSensor(std::make_unique<engine::IR>(0.0f, 1.0f));
            robot.addSensor(std::make_unique<engine::IR>(40.0f, 1.0f));
            robot.addSensor(std::make_unique<engine::IR>(-40.0f, 1.0f));
            robot.addSensor(std::make_unique<engine::IR360>(0.0f, 0.75f, true));
            robot.addSensor(std::make_unique<engine::ProximitySensor>(1.0f, 4));
            ready_ = wire::connect(clients_[i], "127.0.0.1", server_.localPort());
            // Accept it now: the listening socket queues only a few connections.
            for (int frame = 0; frame < 200 && ready_ && !server_.clients[i].isOpen(); ++frame) {
                service::serveControllers(engine_, server_);
                ::poll(nullptr, 0, 1);
            }
        }
        for (int frame = 0; frame < 200 && ready_ && !allConnected(); ++frame) {
            service::serveControllers(engine_, server_);
            ::poll(nullptr, 0, 1);
        }
        ready_ = ready_ && allConnected();
    }

    bool ready() const { return ready_; }

    // Sends the request of `kind` from every controller, serves them in one call and
    // collects the answers; returns the nanoseconds and allocations of the call.
    void round(MessageType kind, double& nanoseconds, long& allocated) {
        for (int i = 0; i < kClients; ++i) {
            NetMessage message;
            const int32_t robotId = world_.robots[i]->id;
            if (kind == MessageType::PollSensors || kind == MessageType::PollEvents) {
                wire::encode(kind, wire::PollRequest{robotId, 7}, message);
            } else {
                wire::encode(kind, wire::RobotRequest{robotId}, message);
            }
            const std::vector<uint8_t> bytes = wire::wireBytes(message);
            ::send(clients_[i].socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        }
        for (int i = 0; i < kClients; ++i) {
            pollfd fd{server_.clients[i].socket, POLLIN, 0};
            ::poll(&fd, 1, 1000);
        }
        const long before = support::allocationCount();
        const auto start = std::chrono::steady_clock::now();
        service::serveControllers(engine_, server_);
        const auto end = std::chrono::steady_clock::now();
        allocated += support::allocationCount() - before;
        nanoseconds += std::chrono::duration<double, std::nano>(end - start).count();
        for (int i = 0; i < kClients; ++i) {
            NetMessage answer;
            wire::awaitReply(clients_[i], answer, static_cast<int>(kind));
        }
    }

  private:
    bool allConnected() const {
        for (int i = 0; i < kClients; ++i) {
            if (!server_.clients[i].isOpen()) {
                return false;
            }
        }
        return true;
    }

    Random random_{1};
    engine::World world_;
    engine::InfoDisplay display_;
    engine::Engine engine_{world_, display_};
    wire::TcpServer server_;
    wire::Connection clients_[kClients];
    bool ready_ = false;
};

void serve(benchmark::State& state, MessageType kind) {
    Service service;
    if (!service.ready()) {
        state.SkipWithError("no loopback service");
        return;
    }
    double nanoseconds = 0;
    long allocated = 0;
    double warmUp = 0;
    long warmUpAllocations = 0;
    service.round(kind, warmUp, warmUpAllocations);
    for (auto _ : state) {
        service.round(kind, nanoseconds, allocated);
    }
    const double requests = static_cast<double>(state.iterations()) * kClients;
    state.counters["ns_per_request"] = nanoseconds / requests;
    state.counters["allocations_per_request"] = static_cast<double>(allocated) / requests;
}

void BM_PollSensors(benchmark::State& state) {
    serve(state, MessageType::PollSensors);
}
BENCHMARK(BM_PollSensors)->Iterations(2000);

void BM_PollEvents(benchmark::State& state) {
    serve(state, MessageType::PollEvents);
}
BENCHMARK(BM_PollEvents)->Iterations(2000);

void BM_GetScanCells(benchmark::State& state) {
    serve(state, MessageType::GetScanCells);
}
BENCHMARK(BM_GetScanCells)->Iterations(2000);

}  // namespace

BENCHMARK_MAIN();
