// Figures of the simulator without a window and of its timing, printed as a table:
//   frames   frames per second of the headless frame loop at --speed max --rate 50 on the
//            shipped track with 0, 10 and 1000 robots carrying two infra-red sensors each
//   lockstep poll round trips per second against a real headless simulator in lockstep at
//            --speed max, beside a plain blocking socket ping-pong of the same sizes
//   pacing   simulated seconds per wall second of a run at --speed 1 --rate 50
//   turning  (with a display) degrees per wall second of a robot told to turn at 25 degrees
//            per second in the real window, with the machine idle and with its load swinging
// Usage: headless_bench [PACING_SECONDS] (default 20).

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/InfoDisplay.h"
#include "engine/World.h"
#include "engine/sensors/IR.h"
#include "service/FrameDriver.h"
#include "service/SimulatorOptions.h"
#include "service/StatusLog.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Controller.h"
#include "tests/support/SimulatorRun.h"
#include "tests/support/TempDirectory.h"
#include "util/Random.h"
#include "wire/Messages.h"
#include "wire/NetMessage.h"
#include "wire/TcpServer.h"

namespace ORVEX {
namespace {

using WallClock = std::chrono::steady_clock;

const std::string kAssets = std::string(ORVEX_SOURCE_DIR) + "/assets";
// The shipped track and robots for a simulator started in a folder of its own.
const std::vector<std::string> kShipped = {"--track", kAssets + "/Data/Track/track1.txt",
                                           "--robots", kAssets + "/data/Robot"};

// `program` with `options`, then the shipped track and robots.
std::vector<std::string> command(std::vector<std::string> options) {
    options.insert(options.begin(), support::SimulatorRun::program());
    options.insert(options.end(), kShipped.begin(), kShipped.end());
    return options;
}

double secondsSince(WallClock::time_point start) {
    return std::chrono::duration<double>(WallClock::now() - start).count();
}

// The headless frame loop of the program (gate, advance, serve, pace) in this process, on
// the shipped track with `robots` robots, for about `seconds`. Returns frames per second.
double headlessFrames(int robots, double seconds) {
    service::SimulatorOptions options;
    options.headless = true;
    options.port = 0;
    options.rate = 50;
    options.speed = 0;
    options.seedGiven = true;
    options.seed = 1;
    options.trackFile = kAssets + "/Data/Track/track1.txt";
    Random random(1);
    engine::World world(random);
    world.dataDirectory = kAssets + "/";
    engine::InfoDisplay display;
    wire::TcpServer server;
    server.logConnections = false;
    service::FrameDriver driver(world, display, server, options);
    std::string error;
    if (!driver.startServer(error) || !driver.loadTrack(error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 0;
    }
    for (int i = 0; i < robots; ++i) {
        engine::Robot& robot = *world.findRobot(world.createRobot(i % 4));
        robot.addSensor(std::make_unique<engine::IR>(25, 1));
        robot.addSensor(std::make_unique<engine::IR>(-25, 1));
        robot.forward = 1;
        robot.turn = 0.3f;
    }
    const auto start = WallClock::now();
    long frames = 0;
    while (secondsSince(start) < seconds) {
        if (driver.frameMayAdvance()) {
            driver.advanceFrame(false);
            driver.serve();
            driver.pace();
            ++frames;
        }
    }
    return static_cast<double>(frames) / secondsSince(start);
}

// Polls of one robot by one controller for `seconds`; round trips per second.
double pollRate(support::Controller& controller, int robot, double seconds) {
    const auto start = WallClock::now();
    long polls = 0;
    while (secondsSince(start) < seconds) {
        if (!controller.pollPose(robot)) {
            return 0;
        }
        ++polls;
    }
    return static_cast<double>(polls) / secondsSince(start);
}

// A blocking request of 14 bytes answered with 14 bytes over loopback TCP, as fast as it
// goes, for `seconds`; round trips per second.
double pingPong(double seconds) {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener, 1);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    std::atomic<bool> stop{false};
    std::thread echo([&] {
        const int peer = ::accept(listener, nullptr, nullptr);
        const int on = 1;
        ::setsockopt(peer, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        char buffer[14];
        while (!stop && ::recv(peer, buffer, sizeof buffer, MSG_WAITALL) == sizeof buffer) {
            ::send(peer, buffer, sizeof buffer, 0);
        }
        ::close(peer);
    });
    const int client = ::socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address);
    char buffer[14] = {};
    const auto start = WallClock::now();
    long trips = 0;
    while (secondsSince(start) < seconds) {
        ::send(client, buffer, sizeof buffer, 0);
        ::recv(client, buffer, sizeof buffer, MSG_WAITALL);
        ++trips;
    }
    const double rate = static_cast<double>(trips) / secondsSince(start);
    stop = true;
    ::shutdown(client, SHUT_RDWR);
    ::close(client);
    echo.join();
    ::close(listener);
    return rate;
}

// Sends Move with `code` (3: turn counter-clockwise) for the robot.
bool sendMove(support::Controller& controller, int robot, int code) {
    wire::NetMessage m;
    wire::encode(wire::MoveRequest{robot, static_cast<int8_t>(code), 0}, m);
    return controller.connection.send(m);
}

// Degrees per wall second that a robot turning at 25 degrees per second turns in the real
// window over `seconds`, optionally with `loaders` busy threads switching on and off every
// second so that the frame rate swings from one second to the next. -1 when the window could not be
// had.
double windowTurnRate(double seconds, int loaders) {
    support::TempDirectory directory;
    // ORVEX_BENCH_OLD_SIMULATOR: a build without options (port 50010, files in the working
    // directory), for the figure before a change.
    const char* old = std::getenv("ORVEX_BENCH_OLD_SIMULATOR");
    if (old != nullptr) {
        ::symlink((kAssets + "/Data").c_str(), (directory.path() + "/Data").c_str());
        ::symlink((kAssets + "/data").c_str(), (directory.path() + "/data").c_str());
    }
    const std::string status = std::to_string(support::SimulatorRun::kStatusDescriptor);
    support::ChildProcess window(old != nullptr ? std::vector<std::string>{old}
                                                : command({"--port", "0", "--status", status}),
                                 directory.path(), "window", "",
                                 support::SimulatorRun::kStatusDescriptor);
    int port = old != nullptr ? wire::kDefaultPort : -1;
    if (old != nullptr) {
        std::this_thread::sleep_for(std::chrono::seconds(3));  // it learns its frame rate
    }
    for (int i = 0; i < 300 && port < 0; ++i) {
        service::StatusLog log;
        log.add(window.statusOutput());
        if (log.ready()) {
            port = log.port();
        } else if (log.ended()) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    support::Controller controller;
    if (port <= 0 || !controller.connect(5000, port)) {
        return -1;
    }
    const int robot = controller.createRobot(0);
    support::Controller::Pose before, after;
    if (robot < 0 || !sendMove(controller, robot, 3)) {
        return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::atomic<bool> stop{false};
    std::vector<std::thread> load;
    for (int i = 0; i < loaders; ++i) {
        load.emplace_back([&] {
            while (!stop) {
                const auto phase = WallClock::now();
                volatile double x = 1;
                while (secondsSince(phase) < 1.0) {
                    x = x * 1.0000001 + 1e-9;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1000));
            }
        });
    }
    controller.pollPose(robot, before);
    const auto start = WallClock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    controller.pollPose(robot, after);
    const double wall = secondsSince(start);
    stop = true;
    for (std::thread& t : load) {
        t.join();
    }
    ::kill(window.pid(), SIGTERM);
    window.waitExit(5000);
    return (after.heading - before.heading) / wall;
}

}  // namespace
}  // namespace ORVEX

int main(int argc, char** argv) {
    using namespace ORVEX;
    const double pacingSeconds = argc > 1 ? std::atof(argv[1]) : 20;

    if (argc > 2 && std::string(argv[2]) == "window") {
        const int cores = static_cast<int>(std::thread::hardware_concurrency());
        std::printf("  turning: load=idle degrees_per_s=%.2f\n", windowTurnRate(10, 0));
        std::printf("  turning: load=swinging(%d threads) degrees_per_s=%.2f\n", cores,
                    windowTurnRate(10, cores));
        return 0;
    }
    std::printf("headless frame loop, --speed max --rate 50, shipped track, 2 IR per robot\n");
    for (int robots : {0, 10, 1000}) {
        std::printf("  frames: robots=%d fps=%.0f\n", robots, headlessFrames(robots, 2.0));
    }

    support::TempDirectory directory;
    support::SimulatorRun simulator(directory.path(), "lockstep");
    std::string why;
    std::vector<std::string> options{"--lockstep", "--speed", "max"};
    options.insert(options.end(), kShipped.begin(), kShipped.end());
    if (!simulator.startHeadless(why, options)) {
        std::fprintf(stderr, "%s\n", why.c_str());
        return 1;
    }
    support::Controller controller;
    controller.connect(5000, simulator.port());
    const int robot = controller.createRobot(0);
    const double lockstep = pollRate(controller, robot, 3.0);
    const double plain = pingPong(3.0);
    std::printf("lockstep round trip, one controller polling, --speed max\n");
    std::printf("  lockstep: polls_per_s=%.0f ping_pong_per_s=%.0f ratio=%.2f\n", lockstep, plain,
                lockstep / plain);
    controller.connection.close();

    const auto start = std::chrono::steady_clock::now();
    support::ChildProcess paced(command({"--headless", "--port", "0", "--speed", "1", "--rate",
                                         "50", "--seconds", std::to_string(pacingSeconds)}),
                                directory.path(), "paced");
    paced.waitExit(static_cast<int>(pacingSeconds * 1000) + 30000);
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("real-time pacing, --speed 1 --rate 50, %.0f simulated seconds\n", pacingSeconds);
    std::printf("  pacing: simulated_per_wall=%.4f\n", pacingSeconds / wall);

    if (std::getenv("DISPLAY") != nullptr) {
        std::printf("window, robot turning at 25 degrees/s, 10 wall seconds\n");
        std::printf("  turning: load=idle degrees_per_s=%.2f\n", windowTurnRate(10, 0));
        const int cores = static_cast<int>(std::thread::hardware_concurrency());
        std::printf("  turning: load=swinging(%d threads) degrees_per_s=%.2f\n", cores,
                    windowTurnRate(10, cores));
    }
    return 0;
}
