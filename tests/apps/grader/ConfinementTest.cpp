// Confined runs: a graded script reads only its own folder and its exercise's, loads only the
// robot module, gets a clean environment and no child process, and its simulator can be
// reached by nothing but that script. The sandbox itself is tested without the interpreters'
// own refusals, with a Python program that tries what a script should not manage.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "apps/grader/ChildProgram.h"
#include "apps/grader/Confinement.h"
#include "apps/grader/Report.h"
#include "apps/grader/ScriptGrade.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDirectory.h"

namespace ORVEX::grader {
namespace {

namespace fs = std::filesystem;

// Drives the confinement at two levels: runConfined wraps a short Python program with
// Confinement::wrap and starts it directly through ChildProgram, while the later tests start the
// built OrvexGrader and judge it by exit code, JSON report and the logs it writes. For the network
// test, simulatorOf and listeningPort look up the running simulator and its port in /proc. The
// tests share only constants and helper functions, and those that write files do so in a temporary
// folder of their own, so they can run in any order.
const std::string kExercises = std::string(ORVEX_SOURCE_DIR) + "/exercises";
const std::string kGrader = std::string(ORVEX_BINARY_DIR) + "/bin/OrvexGrader";
const std::string kModule = std::string(ORVEX_BINARY_DIR) + "/bin/OrvexModule.so";
constexpr int kTimeoutMs = 240000;

std::string fileBytes(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string python() {
    // The usual python3 is a symbolic link, and the view needs the real file behind it. With an
    // error code passed, a missing interpreter gives an empty string instead of an exception.
    std::error_code ignored;
    return fs::canonical("/usr/bin/python3", ignored).string();
}

// Runs `code` with Python confined to `folder`; its exit code or end signal and its output.
struct SandboxRun {
    // Both values stay as they are until programEnd has sorted the end into an exit code or a
    // signal.
    int exitCode = -1;
    int signal = 0;
    std::string output;
};
SandboxRun runConfined(const std::string& code, const std::string& folder, int cpuSeconds = 20) {
    Confinement confinement;
    std::string error;
    // gtest's fatal ASSERT macros need a void function, so a failure here is recorded and the
    // helper goes on to return a run.
    EXPECT_TRUE(confinement.find(error)) << error;
    ConfinedView view;
    view.programFiles = {python()};
    view.readFolders = {folder};
    view.directory = folder;
    // The one variable handed in; the environment line printed by the first test must name it and
    // no other, apart from those the script filters out.
    view.environment = {"ORVEX_PORT=1"};
    view.ownNetwork = true;
    RunLimits limits;
    limits.memoryBytes = Confinement::kScriptMemoryBytes;
    limits.cpuSeconds = cpuSeconds;
    const int filter = Confinement::makeFilter(error);
    EXPECT_GE(filter, 0) << error;
    ChildProgram program;
    // The descriptor from makeFilter must reach the wrapped command under the fixed number
    // kFilterDescriptor, so it has to stay open until start has returned.
    program.passDescriptors = {{filter, Confinement::kFilterDescriptor}};
    SandboxRun run;
    // Python's -I keeps PYTHON* variables and the user's site directory out of the run, so the
    // outcome depends on the sandbox and not on the machine's Python settings.
    const bool started = program.start(confinement.wrap({python(), "-I", "-c", code}, view, limits),
                                       folder, {}, "/dev/null", error);
    close(filter);
    EXPECT_TRUE(started) << error;
    // Draining while the program runs keeps it from blocking on a full pipe; each wait lasts at
    // most 100 ms.
    while (program.running()) {
        program.waitForOutput(100);
        program.drain(run.output, 1 << 20);
    }
    // Picks up what was written between the last drain in the loop and the program's end.
    program.drain(run.output, 1 << 20);
    // The process started here is the wrapper, so its exit code and signal must be translated into
    // those of the Python program inside it.
    Confinement::programEnd(program.exitCode(), program.endSignal(), run.exitCode, run.signal);
    return run;
}

TEST(Confinement, TheSandboxShowsOnlyItsFilesAndRefusesNewProcesses) {
    support::TempDirectory folder;
    folder.write("mine.txt", "mine");
    // Each attempt prints one line, "name ok value" or "name no ExceptionType", and catches
    // everything so that one refusal does not end the rest. The 'own' read is the control: it
    // shows that permitted access still works. The flush before the kill matters because output to
    // a pipe is buffered and would be lost when signal 11 ends the process.
    const std::string code =
        "import os, sys\n"
        "def attempt(name, action):\n"
        "    try:\n"
        "        print(name, 'ok', action())\n"
        "    except BaseException as e:\n"
        "        print(name, 'no', type(e).__name__)\n"
        "attempt('own', lambda: open('mine.txt').read())\n"
        "attempt('etc', lambda: open('/etc/hostname').read())\n"
        "attempt('home', lambda: os.listdir('/root'))\n"
        "attempt('write', lambda: open('new.txt', 'w'))\n"
        "attempt('fork', lambda: os.fork())\n"
        "attempt('spawn', lambda: os.posix_spawn('/usr/bin/id', ['id'], {}))\n"
        "attempt('memory', lambda: len(bytearray(1 << 30)))\n"
        "print('environment', sorted(k for k in os.environ if k not in ('PWD', 'LC_CTYPE', "
        "'ASAN_OPTIONS')))\n"
        "sys.stdout.flush()\n"
        "os.kill(os.getpid(), 11)\n";
    const SandboxRun run = runConfined(code, folder.path());
    struct Case {
        const char* line;
    };
    // The exception types tell the kinds of refusal apart. FileNotFoundError means the path does
    // not exist in the view, not merely that it is unreadable. PermissionError means the call
    // itself was denied. Python turns EACCES and EPERM into PermissionError, so a plain OSError
    // for the write comes from another error, as a read-only file system gives.
    const Case expected[] = {
        {"own ok mine"},
        {"etc no FileNotFoundError"},
        {"home no FileNotFoundError"},
        {"write no OSError"},
        {"fork no PermissionError"},
        {"spawn no PermissionError"},
        {"environment ['ORVEX_PORT']"},
    };
    for (const Case& c : expected) {
        EXPECT_NE(run.output.find(c.line), std::string::npos) << c.line << "\n" << run.output;
    }
    // The 1 GiB allocation can only be expected to fail where a memory limit is in force, so the
    // line is checked on that condition.
    if (Confinement::limitsMemory()) {
        EXPECT_NE(run.output.find("memory no MemoryError"), std::string::npos) << run.output;
    }
    // Looks from outside the sandbox, where a file that had been created would show whatever the
    // script printed.
    EXPECT_FALSE(fs::exists(folder.path() + "/new.txt"));
    // The program's own end comes through the sandbox.
    EXPECT_EQ(run.signal, SIGSEGV) << run.exitCode << "\n" << run.output;
}

TEST(Confinement, AProgramPastItsProcessorTimeIsStoppedAndNamed) {
    support::TempDirectory folder;
    // A busy loop spends processor time at about the rate of the clock, so the limit of 1 second
    // is reached quickly; Linux signals a passed processor limit with SIGXCPU.
    const SandboxRun run = runConfined("while True: pass\n", folder.path(), 1);
    EXPECT_EQ(run.signal, SIGXCPU) << run.exitCode << "\n" << run.output;
    EXPECT_EQ(interpreterEnd(run.exitCode, run.signal),
              "the script used up its processor time and was stopped");
}

TEST(Confinement, AWaitAfterThePipesClosedEndsWithTheProgram) {
    ChildProgram program;
    std::string error;
    // This program prints nothing and exits at once, so its pipes close almost immediately and
    // waitForOutput has no output to wake it.
    ASSERT_TRUE(program.start({"/bin/true"}, "/", {}, "/dev/null", error)) << error;
    std::string output;
    const auto began = std::chrono::steady_clock::now();
    while (program.running()) {
        program.waitForOutput(20000);  // ends with the program, not after these 20 s
        program.drain(output, 1024);
    }
    // Ten seconds is half of one full wait, so even a single wait that ran to its 20 s timeout
    // would fail here.
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(10));
}

TEST(Confinement, GradedScriptsReachOnlyTheirOwnFolderTheExerciseAndTheRobotModule) {
    support::TempDirectory folder;
    const std::string solution = fileBytes(kExercises + "/square/solution.txt");
    folder.write("class/alice.txt", solution);
    // Every line but the last two tries something that must be refused. Reaching "done" shows that
    // a refusal is reported in the log without ending the script.
    folder.write("class/bob.txt",
                 "begin\n"
                 "  (print (file alice.txt))\n"
                 "  (print (file /etc/hostname))\n"
                 "  (print (file " +
                     kExercises +
                     "/square/solution.txt))\n"
                     "  (load_module \"./beside.so\")\n"
                     "  (load_module \"OrvexModule\")\n"
                     "  (print_one_line (string done))\n"
                     "end\n");
    // Only PermissionError is caught, so a refusal of another type would end the script and the
    // lines after it would be missing from the log.
    folder.write("class/carol.py",
                 "import os\n"
                 "for name, action in [('etc', lambda: open('/etc/hostname')),\n"
                 "                     ('alice', lambda: open('alice.txt').read()),\n"
                 "                     ('write', lambda: open('out.txt', 'w')),\n"
                 "                     ('system', lambda: os.system('id'))]:\n"
                 "    try:\n"
                 "        print(name, 'ok', action())\n"
                 "    except PermissionError:\n"
                 "        print(name, 'refused')\n");
    folder.write("class/dave.py", "x = [\n");
    // A script of its own folder, with the batch's output written below it: the other runs'
    // logs are not there for it.
    folder.write("erin/erin.txt", "begin\n  (print (file grading/class-alice.log))\nend\n");
    // A true copy of the robot module in bob's own folder: it exists and would be loadable, so its
    // refusal comes from how it is named and not from its content.
    fs::copy_file(kModule, folder.path() + "/class/beside.so");
    const support::ProgramRun run = support::runProgram(
        {kGrader, "--exercise", kExercises + "/square", "--no-pictures", "--report", "report.json",
         "--jobs", "1", "--out", "erin/grading", "class/alice.txt", "class/bob.txt",
         "class/carol.py", "class/dave.py", "erin/erin.txt"},
        folder.path(), "", kTimeoutMs, "grader");
    // Exit code 1 means that the batch was graded and not every script passed.
    ASSERT_EQ(run.exitCode, 1) << run.output;
    BatchReport report;
    std::string error;
    ASSERT_TRUE(readJsonReport(folder.path() + "/report.json", report, error)) << error;
    // Results are looked up by position below, in the order of the command line, so the count must
    // be right first.
    ASSERT_EQ(report.results.size(), 5u);
    EXPECT_TRUE(report.results[0].passed()) << report.results[0].problem;  // alice

    const std::string bob = fileBytes(folder.path() + "/erin/grading/class-bob.log");
    for (const std::string& line : std::vector<std::string>{
             "Cannot open file 'alice.txt': a graded script reads only files in its own folder (in "
             "a folder of several scripts, only its own file)",
             "Cannot open file '/etc/hostname': a graded script reads only files in its own folder",
             "Cannot open file '" + kExercises + "/square/solution.txt': not there",
             "Cannot load module './beside.so': a graded script may load only the robot module",
             "done"}) {
        EXPECT_NE(bob.find(line), std::string::npos) << line << "\n" << bob;
    }
    EXPECT_EQ(bob.find("square: pen"), std::string::npos) << bob;
    // Loading the module by its plain name is the one load that must not be refused; without this
    // check a ban on all modules would pass.
    EXPECT_EQ(bob.find("Cannot load module 'OrvexModule'"), std::string::npos) << bob;

    // Log names join folder and script with a dash: class/bob.txt gives class-bob.log, while
    // class/carol.py keeps its extension and gives class-carol.py_.log.
    const std::string carol = fileBytes(folder.path() + "/erin/grading/class-carol.py_.log");
    for (const char* line : {"refused: reading the file '/etc/hostname'", "etc refused",
                             "alice refused", "write refused", "system refused"}) {
        EXPECT_NE(carol.find(line), std::string::npos) << line << "\n" << carol;
    }
    EXPECT_FALSE(fs::exists(folder.path() + "/class/out.txt"));

    const std::string erin = fileBytes(folder.path() + "/erin/grading/erin-erin.log");
    EXPECT_NE(erin.find("Cannot open file 'grading/class-alice.log'"), std::string::npos) << erin;
    EXPECT_EQ(erin.find("square: pen"), std::string::npos) << erin;

    const ScriptResult& dave = report.results[3];
    ASSERT_EQ(dave.checkMessages.size(), 1u);
    EXPECT_NE(dave.checkMessages[0].find("dave.py:1: syntax error"), std::string::npos)
        << dave.checkMessages[0];
}

// The port a process listens on, from the listening sockets of its network.
int listeningPort(pid_t pid) {
    // This table belongs to the network namespace of the process, so it can be read from here even
    // when the namespace is separate. It lists the sockets of the whole namespace, and the first
    // listening one is taken.
    std::ifstream table("/proc/" + std::to_string(pid) + "/net/tcp");
    std::string line;
    // The first line holds column titles.
    std::getline(table, line);
    while (std::getline(table, line)) {
        char local[64] = {};
        char remote[64] = {};
        unsigned state = 0;
        // The fields are the slot, the local and remote address as hexadecimal address:port, and
        // the state, where 0x0A is a listening socket. The width 63 leaves room for the terminator
        // in the 64-byte buffers.
        if (std::sscanf(line.c_str(), "%*d: %63s %63s %x", local, remote, &state) == 3 &&
            state == 0x0A) {
            // For example, a local field of 0100007F:1F90 gives "1F90" after the colon, which is
            // port 8080.
            return static_cast<int>(std::strtol(std::strchr(local, ':') + 1, nullptr, 16));
        }
    }
    // Also the result when the process has already gone, since no line can then be read.
    return -1;
}

// The simulator the process `parent` started, or -1.
pid_t simulatorOf(pid_t parent) {
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        // Only the entries of /proc whose names are all digits are processes.
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        // A process may end between the listing and this read; the text is then empty and the
        // entry is skipped by the test below.
        const std::string stat = fileBytes(entry.path().string() + "/stat");
        // The command name stands in parentheses and may itself contain spaces or a ')', so the
        // fields after it are counted from the last one.
        const size_t close = stat.rfind(')');
        if (stat.find("(OrvexSimulator)") == std::string::npos || close == std::string::npos) {
            continue;
        }
        int ppid = 0;
        // From "1234 (OrvexSimulator) S 1200 ..." this skips the state S and reads 1200, the
        // parent. Only a direct child of `parent` matches.
        if (std::sscanf(stat.c_str() + close + 1, " %*c %d", &ppid) == 1 && ppid == parent) {
            return std::stoi(name);
        }
    }
    return -1;
}

TEST(Confinement, AGradedSimulatorCannotBeReachedFromOutsideItsRun) {
    support::TempDirectory folder;
    // Connected, with a robot, for a few wall-clock seconds.
    folder.write("slow.py",
                 "import time\n"
                 "from orvex import Simulator\n"
                 "with Simulator() as sim:\n"
                 "    robot = sim.add_robot(type=0)\n"
                 "    end = time.monotonic() + 4\n"
                 "    while time.monotonic() < end:\n"
                 "        robot.poll()\n"
                 "        time.sleep(0.05)\n");
    support::ChildProcess grader({kGrader, "--exercise", kExercises + "/square", "--no-pictures",
                                  "--grace", "5000", "slow.py"},
                                 folder.path(), "grader");
    int port = -1;
    // Tries for at least 4 s in steps of 20 ms, because the simulator may not exist yet or not
    // listen yet; both leave the port at -1. The loop ends early if the grader does.
    for (int tries = 0; tries < 200 && port <= 0 && grader.running(); ++tries) {
        const pid_t simulator = simulatorOf(grader.pid());
        port = simulator > 0 ? listeningPort(simulator) : -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Without a port that was really found, a failed connection below would prove nothing.
    ASSERT_GT(port, 0) << grader.standardError();
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Uses the right port number on this process's own loopback. If the run shared this network,
    // the connection would succeed; with a network of its own, the same address leads elsewhere.
    const int connected = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    close(fd);
    EXPECT_NE(connected, 0) << "another process reached the graded simulator on port " << port;
    // The script only polls its robot and so does not pass, which makes 1 the expected end.
    // Waiting also keeps the folder in place until the grader has finished with it.
    EXPECT_EQ(grader.waitExit(kTimeoutMs), 1) << grader.standardError();
}

}  // namespace
}  // namespace ORVEX::grader

namespace ORVEX::grader {
namespace {

// An ordinary user's grader confines its runs in a user namespace of its own. Where even that
// is not allowed (here: a user namespace without a mapping of the user, in which no nested
// one can be made) the grader says so in one line and grades nothing, unless told to run the
// scripts unconfined.
TEST(Confinement, AnOrdinaryUserIsConfinedAndWithoutNamespacesTheGraderRefuses) {
    // Changing to another user and group with setpriv takes root.
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to run the grader as another user";
    }
    support::TempDirectory folder;
    folder.write("s.txt", fileBytes(kExercises + "/square/solution.txt"));
    // The folder belongs to root, but user 65534 has to create the grading folder in it.
    fs::permissions(folder.path(), fs::perms::all);
    fs::permissions(folder.path() + "/s.txt",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // The user is changed before `wrapper` runs, so "unshare --user" is already carried out as the
    // ordinary user. Each call overwrites out.txt and err.txt, so err.txt must be read before the
    // next call.
    const auto asNobody = [&](const std::string& wrapper, const std::string& option) {
        return support::shell("cd '" + folder.path() +
                              "' && setpriv --reuid 65534 --regid 65534 --clear-groups " + wrapper +
                              " '" + kGrader + "' " + option + " --exercise '" + kExercises +
                              "/square' --no-pictures s.txt >out.txt 2>err.txt");
    };
    EXPECT_EQ(asNobody("", ""), 0) << fileBytes(folder.path() + "/err.txt");
    // Exit code 0 alone could also come from an unconfined run; the absence of the notice tells
    // the two apart.
    EXPECT_EQ(fileBytes(folder.path() + "/err.txt").find("without confinement"), std::string::npos);
    EXPECT_TRUE(fs::exists(folder.path() + "/grading/s.log"));

    EXPECT_EQ(asNobody("unshare --user", ""), 2);
    const std::string refused = fileBytes(folder.path() + "/err.txt");
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // message opens the error output.
    EXPECT_EQ(refused.rfind("OrvexGrader: the scripts cannot be confined here (", 0), 0u)
        << refused;
    EXPECT_NE(refused.find("refusing to grade (--unconfined"), std::string::npos) << refused;
    EXPECT_EQ(std::count(refused.begin(), refused.end(), '\n'), 1) << refused;

    // The same namespace that was refused above now grades and passes, but the error output must
    // still say that confinement was missing.
    EXPECT_EQ(asNobody("unshare --user", "--unconfined"), 0)
        << fileBytes(folder.path() + "/err.txt");
    EXPECT_NE(fileBytes(folder.path() + "/err.txt").find("grading without confinement"),
              std::string::npos);
}

}  // namespace
}  // namespace ORVEX::grader
