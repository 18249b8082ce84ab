// The simulator's frame and its controllers' round trip, in a real window (run it under
// Xvfb; bench/speed/run.sh does).
//
// 1. Frames per second of the simulator's frame (the frame of OrvexSimulator: scene passes,
//    simulation step with drawing, controller service, buffer swap) with no robots and with
//    10 robots carrying 5 sensors each, and their ratio.
// 2. Ten OrvexInterpreter processes at once, each running a script that adds a robot with 5
//    sensors and then loops on "orvex::poll_sensors". For each script: answers per second
//    against the frames drawn meanwhile, and the share of a core the script process used
//    (user + system time over wall time) during its loop.
//
//   speed_frame_and_poll [seconds] [polls]
//
// `seconds` is the measuring time of each frame-rate figure (default 3), `polls` the loop
// length of each script (default 3000). The server listens on a free port of 127.0.0.1.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/host/BenchFrame.h"
#include "engine/Simulation.h"
#include "engine/sensors/IR.h"
#include "engine/sensors/IR360.h"
#include "engine/sensors/ProximitySensor.h"

namespace {

using namespace ORVEX;
using WallClock = std::chrono::steady_clock;

constexpr int kScripts = 10;
constexpr const char* kStartMark = "@@start@@";
constexpr const char* kDoneMark = "@@done@@";

// The same five sensors a script adds: three IR rays, a sweeping IR360, a proximity sensor.
void addFiveSensors(engine::Robot& robot) {
    robot.addSensor(std::make_unique<engine::IR>(0.0f, 1.0f));
    robot.addSensor(std::make_unique<engine::IR>(40.0f, 1.0f));
    robot.addSensor(std::make_unique<engine::IR>(-40.0f, 1.0f));
    robot.addSensor(std::make_unique<engine::IR360>(0.0f, 0.75f, true));
    robot.addSensor(std::make_unique<engine::ProximitySensor>(1.0f, 4));
}

// One OrvexInterpreter process running a polling script, with what was seen of it.
struct Script {
    pid_t pid = -1;
    int output = -1;  // read end of its standard output
    std::string seen;
    bool started = false;
    bool done = false;
    WallClock::time_point startTime, doneTime;
    long startFrames = 0, doneFrames = 0;
    long startTicks = 0, doneTicks = 0;
};

// User + system clock ticks the process has used so far, or -1.
long cpuTicks(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line)) {
        return -1;
    }
    // Fields after the command name, which is in parentheses and may hold blanks.
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) {
            utime = std::atol(field.c_str());
        } else if (i == 15) {
            stime = std::atol(field.c_str());
        }
    }
    return utime + stime;
}

std::string scriptText(int port, int index, int polls) {
    const std::string robot = "r" + std::to_string(index);
    std::ostringstream s;
    s << "orvex::connect 127.0.0.1 " << port << "\n"
      << "orvex::add_robot " << robot << " " << index % 4 << "\n"
      << "orvex::add_sensor " << robot << " IR front 1.0 0.0\n"
      << "orvex::add_sensor " << robot << " IR left 1.0 40.0\n"
      << "orvex::add_sensor " << robot << " IR right 1.0 -40.0\n"
      << "orvex::add_sensor " << robot << " IR360 scan 0.75 0.0 1\n"
      << "orvex::add_sensor " << robot << " PROXIMITY ahead 1.0 4\n"
      << "orvex::move_command " << robot << " " << (index % 3 == 2 ? 3 : 1) << "\n"
      << "print_one_line " << kStartMark << "\n"
      << "begin (new integer i) (while (comp.lt (get i) " << polls << ") (orvex::poll_sensors "
      << robot << ") (set i (+ (get i) 1))) (get i)\n"
      << "print_one_line " << kDoneMark << "\n"
      << "exit\n";
    return s.str();
}

// Starts OrvexInterpreter with `text` as its standard input.
bool startScript(Script& script, const std::string& text) {
    char inputPath[] = "/tmp/speed_poll_XXXXXX";
    const int inputFd = ::mkstemp(inputPath);
    if (inputFd < 0) {
        return false;
    }
    if (::write(inputFd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        ::close(inputFd);
        return false;
    }
    ::lseek(inputFd, 0, SEEK_SET);
    ::unlink(inputPath);
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        ::close(inputFd);
        return false;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(inputFd, 0);
        ::dup2(pipeFds[1], 1);
        ::dup2(pipeFds[1], 2);
        ::close(pipeFds[0]);
        const char* program = ORVEX_BINARY_DIR "/bin/OrvexInterpreter";
        ::execl(program, program, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(inputFd);
    ::close(pipeFds[1]);
    if (pid < 0) {
        ::close(pipeFds[0]);
        return false;
    }
    ::fcntl(pipeFds[0], F_SETFL, O_NONBLOCK);
    script.pid = pid;
    script.output = pipeFds[0];
    return true;
}

// Takes what the script wrote since the last look and notes its marks.
void look(Script& script, long frames) {
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(script.output, buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        script.seen.append(buffer, static_cast<size_t>(n));
    }
    if (!script.started && script.seen.find(kStartMark) != std::string::npos) {
        script.started = true;
        script.startTime = WallClock::now();
        script.startFrames = frames;
        script.startTicks = cpuTicks(script.pid);
    }
    if (script.started && !script.done && script.seen.find(kDoneMark) != std::string::npos) {
        script.done = true;
        script.doneTime = WallClock::now();
        script.doneFrames = frames;
        script.doneTicks = cpuTicks(script.pid);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
    const int polls = argc > 2 ? std::atoi(argv[2]) : 3000;
    ::signal(SIGPIPE, SIG_IGN);
    bench::BenchFrame frame;
    std::string why;
    if (!frame.open(ORVEX_SOURCE_DIR "/assets", why)) {
        std::fprintf(stderr, "%s\n", why.c_str());
        return 1;
    }
    engine::World& world = frame.world();

    // 1. Frame rates.
    const double empty = frame.framesPerSecond(seconds);
    for (int i = 0; i < 10; ++i) {
        engine::Robot& robot = *world.findRobot(world.createRobot(i % 4));
        addFiveSensors(robot);
        engine::setMoveCommand(robot, i % 3 == 2 ? engine::kTurnLeft : engine::kMoveForward, 0);
    }
    const double loaded = frame.framesPerSecond(seconds);
    world.removeAllRobots();
    std::printf("frame rate, no robots:                 %8.0f frames/s\n", empty);
    std::printf("frame rate, 10 robots x 5 sensors:     %8.0f frames/s  (%.0f%% of no robots)\n",
                loaded, 100 * loaded / empty);

    // 2. Ten polling scripts at once.
    std::vector<Script> scripts(kScripts);
    for (int i = 0; i < kScripts; ++i) {
        if (!startScript(scripts[i], scriptText(frame.server().localPort(), i, polls))) {
            std::fprintf(stderr, "cannot start OrvexInterpreter\n");
            return 1;
        }
    }
    long frames = 0;
    const auto deadline = WallClock::now() + std::chrono::seconds(120);
    for (;;) {
        frame.run();
        ++frames;
        bool allDone = true;
        for (Script& script : scripts) {
            look(script, frames);
            allDone = allDone && script.done;
        }
        if (allDone || WallClock::now() > deadline) {
            break;
        }
    }
    // Keep serving until the scripts have gone (their "exit" needs no answer).
    for (int i = 0; i < 200; ++i) {
        frame.run();
    }
    std::printf("\n%d scripts looping on orvex::poll_sensors (%d polls each):\n", kScripts, polls);
    std::printf("%-8s %12s %12s %10s %12s\n", "script", "answers/s", "frames/s", "ratio",
                "core used");
    double worstRatio = 1e9, worstCore = 0;
    bool complete = true;
    const double ticksPerSecond = static_cast<double>(::sysconf(_SC_CLK_TCK));
    for (int i = 0; i < kScripts; ++i) {
        Script& script = scripts[i];
        if (!script.done) {
            complete = false;
            std::printf("%-8d did not finish; it wrote:\n%s\n", i, script.seen.c_str());
            continue;
        }
        const double wall =
            std::chrono::duration<double>(script.doneTime - script.startTime).count();
        const double answers = polls / wall;
        const double drawn = (script.doneFrames - script.startFrames) / wall;
        const double core = (script.doneTicks - script.startTicks) / ticksPerSecond / wall;
        worstRatio = std::min(worstRatio, answers / drawn);
        worstCore = std::max(worstCore, core);
        std::printf("%-8d %12.0f %12.0f %9.0f%% %11.1f%%\n", i, answers, drawn,
                    100 * answers / drawn, 100 * core);
    }
    for (Script& script : scripts) {
        int status = 0;
        if (::waitpid(script.pid, &status, WNOHANG) == 0) {
            ::kill(script.pid, SIGTERM);
            ::waitpid(script.pid, &status, 0);
        }
        ::close(script.output);
    }
    if (complete) {
        std::printf("worst script: %.0f%% of the frame rate in answers, %.1f%% of a core\n",
                    100 * worstRatio, 100 * worstCore);
    }
    return complete ? 0 : 1;
}
