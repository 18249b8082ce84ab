/*
 * Checks how command lines become simulator settings, and how those settings then drive simulated
 * time. The option tests go through the parse helper, which lays out an argument array as main
 * would receive it and hands back the outcome, the filled options and an error text. The driver
 * tests use the same helper to build their options, then step a FrameDriver by hand and read the
 * results from the world it advances. Apart from one deliberate sleep, they depend on frame counts
 * and not on the machine's speed.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/InfoDisplay.h"
#include "engine/World.h"
#include "service/FrameDriver.h"
#include "service/SimulatorOptions.h"
#include "util/Random.h"
#include "wire/TcpServer.h"

namespace ORVEX::service {
namespace {

// Parses `args` (without the program name).
ParseOutcome parse(std::vector<std::string> args, SimulatorOptions& options, std::string& error) {
    std::vector<const char*> argv{"OrvexSimulator"};
    for (const std::string& arg : args) {
        // These pointers borrow from args, which this function owns by value, so they die on
        // return. Callers read options and error afterwards, so nothing in either may point into
        // argv.
        argv.push_back(arg.c_str());
    }
    return parseSimulatorOptions(static_cast<int>(argv.size()), argv.data(), options, error);
}

TEST(SimulatorOptions, NoOptionsIsThePlainWindowRun) {
    SimulatorOptions options;
    std::string error;
    ASSERT_EQ(parse({}, options, error), ParseOutcome::Run);
    EXPECT_FALSE(options.headless);
    EXPECT_EQ(options.port, 50010);
    // False for the default port; the next test expects true both for port 0 and for an explicit
    // 6000.
    EXPECT_FALSE(options.announcesPort());
    EXPECT_EQ(options.trackFile, "Data/Track/track1.txt");
    EXPECT_FALSE(options.fixedStep());
    EXPECT_FALSE(options.seedGiven);
    EXPECT_FALSE(options.lockstep);
}

TEST(SimulatorOptions, ReadsEveryOption) {
    SimulatorOptions options;
    std::string error;
    // Several values sit on the edge of what is accepted: 4294967295 is the largest 32-bit seed
    // and a grace of 0 is allowed, while 4294967296 and -1 are refused in the next test.
    ASSERT_EQ(parse({"--headless",
                     "--port",
                     "0",
                     "--track",
                     "t.txt",
                     "--robots",
                     "r",
                     "--speed",
                     "max",
                     "--seed",
                     "4294967295",
                     "--lockstep",
                     "--grace",
                     "0",
                     "--frames",
                     "7",
                     "--seconds",
                     "2.5",
                     "--end-on-disconnect",
                     "--state",
                     "s.json",
                     "--threads",
                     "8"},
                    options, error),
              ParseOutcome::Run)
        << error;
    EXPECT_TRUE(options.headless);
    EXPECT_EQ(options.port, 0);
    EXPECT_TRUE(options.announcesPort());
    EXPECT_EQ(options.trackFile, "t.txt");
    EXPECT_EQ(options.robotDirectory, "r");
    EXPECT_EQ(options.rate, 50);  // the headless default
    // The word max is stored as speed 0. A typed 0 is refused, so the stored 0 can only mean max.
    EXPECT_EQ(options.speed, 0);
    EXPECT_EQ(options.seed, 4294967295u);
    EXPECT_TRUE(options.lockstep);
    EXPECT_EQ(options.graceMs, 0);
    EXPECT_EQ(options.frames, 7);
    EXPECT_EQ(options.seconds, 2.5);
    EXPECT_TRUE(options.endOnDisconnect);
    EXPECT_EQ(options.stateFile, "s.json");
    EXPECT_EQ(options.stepThreads(), 8);

    SimulatorOptions windowed;
    ASSERT_EQ(parse({"--rate", "120", "--speed", "2", "--port", "6000"}, windowed, error),
              ParseOutcome::Run);
    EXPECT_TRUE(windowed.fixedStep());
    EXPECT_EQ(windowed.speed, 2);
    EXPECT_TRUE(windowed.announcesPort());
    EXPECT_EQ(windowed.threads, 0);  // the default: one per core
    // The resolved count depends on the machine, so only the lower bound can be checked; the raw
    // field stays 0.
    EXPECT_GE(windowed.stepThreads(), 1);
    SimulatorOptions perCore;
    ASSERT_EQ(parse({"--threads", "0"}, perCore, error), ParseOutcome::Run);
    EXPECT_GE(perCore.stepThreads(), 1);
}

TEST(SimulatorOptions, RefusesBadOptionsNamingThem) {
    struct Case {
        // Must not be empty, since the first argument labels a failure.
        std::vector<std::string> args;
        std::string named;  // must appear in the error line
    };
    // Many rows lie just past a limit, such as port 65536, or have trailing characters, such as
    // 12a and the address ending in a space. The nan row matters because every ordered comparison
    // with nan is false, so a test for "not above zero" written as rate <= 0 would let it through.
    const Case cases[] = {
        {{"--bogus"}, "'--bogus'"},          {{"--port"}, "--port needs a value"},
        {{"--port", "65536"}, "--port"},     {{"--port", "-1"}, "--port"},
        {{"--port", "12a"}, "'12a'"},        {{"--bind", "localhost"}, "--bind"},
        {{"--bind", "256.0.0.1"}, "--bind"}, {{"--bind", "1.2.3"}, "--bind"},
        {{"--bind", "1.2.3.4.5"}, "--bind"}, {{"--bind", "1.2.3.4 "}, "--bind"},
        {{"--rate", "0"}, "--rate"},         {{"--rate", "nan"}, "--rate"},
        {{"--rate", "inf"}, "--rate"},       {{"--speed", "0"}, "--speed"},
        {{"--speed", "fast"}, "'fast'"},     {{"--seed", "4294967296"}, "--seed"},
        {{"--seed", "-3"}, "--seed"},        {{"--grace", "-1"}, "--grace"},
        {{"--frames", "0"}, "--frames"},     {{"--threads", "257"}, "--threads"},
        {{"--threads", "-1"}, "--threads"},  {{"--seconds", "-2"}, "--seconds"},
        {{"--track", ""}, "--track"},        {{"--headless", "--state"}, "--state needs a value"},
    };
    for (const Case& c : cases) {
        // Fresh for each case, so an error text left by an earlier row cannot satisfy the check.
        SimulatorOptions options;
        std::string error;
        EXPECT_EQ(parse(c.args, options, error), ParseOutcome::Error) << c.args[0];
        EXPECT_NE(error.find(c.named), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << "one line: " << error;
    }
    SimulatorOptions options;
    std::string error;
    // Help is its own outcome, even after a valid option.
    EXPECT_EQ(parse({"--port", "1", "--help"}, options, error), ParseOutcome::Help);
    EXPECT_NE(simulatorUsage().find("--lockstep"), std::string::npos);
}

// The driver on a world of its own and a server that never started: only time and the world.
struct DriverFixture {
    explicit DriverFixture(const std::vector<std::string>& args) {
        std::string error;
        // A fatal assertion returns from the enclosing function, which a constructor does not
        // allow, so a bad command line is recorded as a failure and the test goes on.
        EXPECT_EQ(parse(args, options, error), ParseOutcome::Run) << error;
    }
    SimulatorOptions options;
    // Must stay declared before world, which is constructed from it; members are initialised in
    // declaration order.
    Random random{1};
    engine::World world{random};
    engine::InfoDisplay display;
    wire::TcpServer server;
};

TEST(FrameDriver, AFixedStepAdvancesExactlyOneOverTheRateOnASimulatedClock) {
    DriverFixture f({"--headless", "--rate", "40", "--speed", "max"});
    FrameDriver driver(f.world, f.display, f.server, f.options);
    EXPECT_TRUE(driver.frameMayAdvance());
    for (int i = 0; i < 41; ++i) {
        driver.advanceFrame(false);
    }
    EXPECT_EQ(f.world.frameCount, 41);
    EXPECT_DOUBLE_EQ(f.world.simulatedSeconds, 41.0 / 40.0);
    // Compared exactly, while the check on seconds above tolerates a few units of rounding.
    EXPECT_EQ(f.world.clock().nowMs(), 1025);  // 41 * 25 ms
}

TEST(FrameDriver, AStalledMeasuredFrameStandsForAtMostATenthOfASecond) {
    DriverFixture f({});
    FrameDriver driver(f.world, f.display, f.server, f.options);
    // The sleep comes after the driver is built and lasts at least 250 ms, so the measured frame
    // exceeds the cap even on a slow machine.
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    driver.advanceFrame(false);
    EXPECT_DOUBLE_EQ(f.world.simulatedSeconds, FrameDriver::kMaxFrameSeconds);
    EXPECT_EQ(&f.world.clock(), &ProcessClock::instance());  // a window run keeps real time
}

TEST(FrameDriver, EndsAfterItsFramesOrSeconds) {
    DriverFixture byFrames({"--headless", "--frames", "3"});
    FrameDriver first(byFrames.world, byFrames.display, byFrames.server, byFrames.options);
    for (int i = 0; i < 3; ++i) {
        // Asked before each step, so a limit of 3 must still read false after two frames and turn
        // true only after the third.
        EXPECT_FALSE(first.finished());
        first.advanceFrame(false);
    }
    EXPECT_TRUE(first.finished());

    // Two frames make about 0.067 s, short of the limit, and the third reaches 0.1 s. Neither 1/30
    // nor 0.1 is exact in binary, so a sum landing slightly low must not cost a fourth frame.
    DriverFixture bySeconds({"--headless", "--rate", "30", "--seconds", "0.1"});
    FrameDriver second(bySeconds.world, bySeconds.display, bySeconds.server, bySeconds.options);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(second.finished());
        second.advanceFrame(false);
    }
    EXPECT_TRUE(second.finished());  // 3 / 30 s, however 0.1 rounds
}

}  // namespace
}  // namespace ORVEX::service
