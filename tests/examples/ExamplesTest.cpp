// The shipped example scripts and the demo, run end to end the way a student runs them:
// `./orvex run` and `./orvex demo` with this build's programs (ORVEX_BIN_DIR), the real
// simulator on the shipped track and the interpreter. Each run has a time limit (--for); a
// script that needs it has not finished by itself, which the tests treat as a failure.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/TempDirectory.h"

namespace {

namespace fs = std::filesystem;
using ORVEX::support::shell;
using ORVEX::support::TempDirectory;

const std::string kSource = ORVEX_SOURCE_DIR;
const std::string kPrograms = std::string(ORVEX_BINARY_DIR) + "/bin";

// Output and exit status of one launcher run.
struct LauncherRun {
    std::string output;
    int status = -1;
};

// Runs `./orvex ARGS` with this build's programs, standard error joined to standard output.
// The outer `timeout` only guards the test against a launcher that never returns.
class Launcher {
  public:
    explicit Launcher(const std::string& args)
        : command_("timeout 280 env ORVEX_BIN_DIR='" + kPrograms + "' '" + kSource + "/orvex' " +
                   args + " 2>&1") {}

    // Starts the run on a thread of its own; output() grows while it runs.
    void start() {
        thread_ = std::thread([this] {
            FILE* pipe = popen(command_.c_str(), "r");
            if (pipe == nullptr) {
                finished_ = true;
                return;
            }
            // read() hands over what has arrived; fread() would wait for a full buffer.
            char buffer[4096];
            ssize_t n;
            while ((n = read(fileno(pipe), buffer, sizeof buffer)) != 0) {
                if (n < 0) {
                    if (errno == EINTR) {
                        continue;
                    }
                    break;
                }
                const std::lock_guard<std::mutex> lock(mutex_);
                run_.output.append(buffer, static_cast<size_t>(n));
            }
            const int status = pclose(pipe);
            const std::lock_guard<std::mutex> lock(mutex_);
            run_.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            finished_ = true;
        });
    }

    // Waits for the run to end and returns it.
    LauncherRun finish() {
        if (thread_.joinable()) {
            thread_.join();
        }
        const std::lock_guard<std::mutex> lock(mutex_);
        return run_;
    }

    // Waits up to `timeoutMs` for `text` to appear in the output; false when the run ended or
    // the time passed first.
    bool awaitOutput(const std::string& text, int timeoutMs) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < deadline) {
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                if (run_.output.find(text) != std::string::npos) {
                    return true;
                }
                if (finished_) {
                    return false;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    ~Launcher() {
        if (thread_.joinable()) {
            thread_.join();
        }
    }

  private:
    std::string command_;
    std::thread thread_;
    std::mutex mutex_;
    LauncherRun run_;
    bool finished_ = false;
};

// Runs an example against a simulator of its own without a window, so examples run side by
// side.
LauncherRun runExample(const std::string& name, int limitSeconds) {
    Launcher launcher("run --headless '" + kSource + "/examples/" + name + "' --for " +
                      std::to_string(limitSeconds));
    launcher.start();
    return launcher.finish();
}

// Checks what every run of a script must show: a clean exit, and no stop by the time limit.
void expectFinishedByItself(const LauncherRun& run) {
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("seconds are up"), std::string::npos)
        << "the script did not finish within its time limit:\n"
        << run.output;
    EXPECT_EQ(run.output.find("Error: "), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Syntax error"), std::string::npos) << run.output;
}

void expectLines(const LauncherRun& run, const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        EXPECT_NE(run.output.find(line), std::string::npos) << "missing: " << line << "\n"
                                                            << run.output;
    }
}

TEST(Examples, SquareDrivesFourMeasuredSidesAndCorners) {
    const LauncherRun run = runExample("square.txt", 200);
    expectFinishedByItself(run);
    expectLines(run, {"square: pen is on the track", "square: corner 4, turned ", "square: done"});

    // Each corner turns a quarter turn, within the measuring step of a degree or two.
    const std::regex corner("square: corner [1-4], turned ([0-9.]+) degrees");
    int corners = 0;
    for (std::sregex_iterator it(run.output.begin(), run.output.end(), corner), end; it != end;
         ++it) {
        const double turned = std::stod((*it)[1]);
        EXPECT_GE(turned, 89.5);
        EXPECT_LE(turned, 93.0);
        ++corners;
    }
    EXPECT_EQ(corners, 4);

    // Sides 2 to 4 start where the previous one ended; without a bump each is half a unit.
    if (run.output.find("bumped") == std::string::npos) {
        const std::regex end("ends at x = (-?[0-9.e-]+), y = (-?[0-9.e-]+)");
        std::vector<std::pair<double, double>> ends;
        for (std::sregex_iterator it(run.output.begin(), run.output.end(), end), last; it != last;
             ++it) {
            ends.emplace_back(std::stod((*it)[1]), std::stod((*it)[2]));
        }
        ASSERT_EQ(ends.size(), 4u) << run.output;
        for (size_t i = 1; i < ends.size(); ++i) {
            const double length =
                std::hypot(ends[i].first - ends[i - 1].first, ends[i].second - ends[i - 1].second);
            EXPECT_NEAR(length, 0.5, 0.05) << "side " << i + 1;
        }
    }
}

TEST(Examples, LineFindsAndFollowsTheFloorLine) {
    const LauncherRun run = runExample("line.txt", 200);
    expectFinishedByItself(run);
    expectLines(run, {"line: tracer is ready", "line: found the line after "});
    // Following the edge, the sensor is over the line in a good part of its looks.
    const std::regex summary("tracer was over the line in ([0-9]+) of ([0-9]+) looks");
    std::smatch match;
    ASSERT_TRUE(std::regex_search(run.output, match, summary)) << run.output;
    EXPECT_GT(std::stoi(match[1]), std::stoi(match[2]) / 4) << run.output;
}

TEST(Examples, ScanSweepsAndDrivesTowardsFreeCells) {
    const LauncherRun run = runExample("scan.txt", 250);
    expectFinishedByItself(run);
    expectLines(run, {"scan: scout is ready", "scan: sweep 1, cells ", "scan: sweep 8, cells ",
                      "scan: done after 8 sweeps"});
    EXPECT_TRUE(std::regex_search(run.output, std::regex("cells( [012]){9}, driving towards cell")))
        << run.output;
}

TEST(Examples, WallsRunsItsPassesAndReportsThem) {
    const LauncherRun run = runExample("walls.txt", 250);
    expectFinishedByItself(run);
    expectLines(run, {"walls: rover is ready", "walls: the way is free, forward",
                      "walls: finished after 5000 passes and "});
    // Every turn lasts at least 30 degrees, so rover cannot dither in a corner: a run has
    // a few dozen turns, not hundreds.
    const std::regex summary("finished after 5000 passes and ([0-9]+) turns");
    std::smatch match;
    ASSERT_TRUE(std::regex_search(run.output, match, summary)) << run.output;
    EXPECT_LT(std::stoi(match[1]), 100) << run.output;
}

TEST(Examples, FollowSeesTheLeader) {
    const LauncherRun run = runExample("follow.txt", 250);
    expectFinishedByItself(run);
    expectLines(run, {"follow: leader and follower are ready", "follow: following the leader"});
    const std::regex summary(
        "follow: finished after 5000 passes; the follower saw the leader in "
        "([0-9]+) of them");
    std::smatch match;
    ASSERT_TRUE(std::regex_search(run.output, match, summary)) << run.output;
    EXPECT_GT(std::stoi(match[1]), 0);
}

TEST(Examples, SignalsAreHeardAndAnswered) {
    const LauncherRun run = runExample("signals.txt", 200);
    expectFinishedByItself(run);
    expectLines(run, {"signals: ann and bob are ready", "signals: ann calls bob, call 1",
                      "signals: bob heard call 1; ann is to the ",
                      "signals: ann heard the answer 101", "signals: bob heard call 5; ",
                      "signals: ann heard the answer 105", "signals: 5 calls, 5 answers"});
}

// Keys and clicks go to the simulator window on the test's X server.
TEST(ExamplesWindow, EventsReactToKeysAndRightClicks) {
    if (std::getenv("DISPLAY") == nullptr) {
        GTEST_SKIP() << "needs the X server of the test run (./orvex test starts one)";
    }
    Launcher launcher("run '" + kSource + "/examples/events.txt' --for 200");
    launcher.start();
    ASSERT_TRUE(launcher.awaitOutput("events: clicker is ready", 60000))
        << launcher.finish().output;

    // The pointer goes to the centre of the window, which is the world's origin at the start
    // view and within 2 units of every start place of robot type 0; keys go to the window
    // under the pointer.
    ASSERT_EQ(shell("xdotool search --sync --onlyvisible --name '^Orvex$' "
                    "mousemove --window %1 320 240 click 3"),
              0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (const char* key : {"c", "i", "c", "i", "c", "i", "c", "i", "i"}) {
        EXPECT_EQ(shell(std::string("xdotool key ") + key), 0) << key;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    const LauncherRun run = launcher.finish();
    expectFinishedByItself(run);
    expectLines(run, {"events: key C - driving forward", "events: key I - stopping",
                      "events: finished after 10 events"});
    EXPECT_TRUE(std::regex_search(
        run.output, std::regex("events: right click at x = -?0, y = -?0, direction [0-9]+ "
                               "degrees: (Forward|Left|Back|Right)\n")))
        << run.output;
}

TEST(ExamplesWindow, DemoRunsForItsTimeAndLeavesAScreenshotOfTheTrack) {
    TempDirectory directory;
    const std::string shot = directory.path() + "/demo.png";
    Launcher launcher("demo --for 20 --shot '" + shot + "'");
    launcher.start();
    const LauncherRun run = launcher.finish();
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("Error: "), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Syntax error"), std::string::npos) << run.output;
    expectLines(run, {"demo: four robots, bot.0 to bot.3, explore the track",
                      "bot.1 calls the others, call 1", " heard call 1 of bot.1, ",
                      "20 seconds are up; stopping the script",
                      "screenshot of the simulator window: " + shot});

    // The picture shows the track: white walls and the green floor line on black.
    ASSERT_TRUE(fs::exists(shot));
    const std::string raw = directory.path() + "/demo.rgb";
    ASSERT_EQ(shell("convert '" + shot + "' -depth 8 'rgb:" + raw + "'"), 0);
    FILE* file = std::fopen(raw.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    std::vector<unsigned char> rgb(static_cast<size_t>(fs::file_size(raw)));
    ASSERT_EQ(std::fread(rgb.data(), 1, rgb.size(), file), rgb.size());
    std::fclose(file);
    ASSERT_EQ(rgb.size(), 640u * 480u * 3u);
    int white = 0;
    int green = 0;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
        white += rgb[i] > 200 && rgb[i + 1] > 200 && rgb[i + 2] > 200;
        green += rgb[i] < 60 && rgb[i + 1] > 200 && rgb[i + 2] < 60;
    }
    EXPECT_GT(white, 1500) << "the walls are missing";
    EXPECT_GT(green, 800) << "the floor line is missing";
}

// A script runs in its own folder, so "file" finds its neighbours; the checker's findings
// come first and do not stop the run.
TEST(Examples, RunChecksAndRunsTheScriptInItsOwnFolder) {
    TempDirectory directory;
    const fs::path folder = fs::path(directory.path()) / "exercise";
    fs::create_directories(folder);
    {
        std::FILE* helper = std::fopen((folder / "helper.txt").c_str(), "w");
        std::fputs("begin (print_one_line (string \"helper: found\")) (print_new_line 0)\n",
                   helper);
        std::fclose(helper);
        std::FILE* main = std::fopen((folder / "main.txt").c_str(), "w");
        std::fputs("begin\n  (file helper.txt)\n  (print (get nosuch))\n", main);
        std::fclose(main);
    }
    Launcher launcher("run --headless '" + (folder / "main.txt").string() + "' --for 60");
    launcher.start();
    const LauncherRun run = launcher.finish();
    EXPECT_EQ(run.status, 0) << run.output;
    expectLines(run, {"main.txt:3: variable 'nosuch' is read but never created", "helper: found\n",
                      "NULL\n"});
    EXPECT_LT(run.output.find("nosuch' is read"), run.output.find("helper: found"));
}

TEST(Examples, RunRefusesAMissingScript) {
    Launcher launcher("run '" + kSource + "/examples/no-such-script.txt'");
    launcher.start();
    const LauncherRun run = launcher.finish();
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.output.find("no such script"), std::string::npos) << run.output;
}

}  // namespace
