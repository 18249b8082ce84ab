#include "apps/grader/ScriptGrade.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "apps/grader/ChildProgram.h"
#include "apps/grader/HeadAndTail.h"
#include "apps/grader/PrivateNetwork.h"
#include "apps/grader/RunPicture.h"
#include "formats/RunRecord.h"
#include "service/StatusLog.h"

namespace ORVEX::grader {

namespace {

using Clock = std::chrono::steady_clock;

// What is kept of each program's output.
constexpr size_t kSimulatorOutputLimit = 64 * 1024;
// A script's log keeps the start and the end of what it printed (where it failed).
constexpr size_t kScriptHeadBytes = 128 * 1024;
constexpr size_t kScriptTailBytes = 128 * 1024;
// What one look at the script's pipe takes at most; more is counted as cut.
constexpr size_t kScriptDrainLimit = 1024 * 1024;
// How long a simulator may take to be ready for the script.
constexpr int kStartMs = 10000;
// The simulator's descriptor of its status channel.
constexpr int kStatusDescriptor = 3;
// How long the simulator may take to end after the script has gone, before it is stopped.
constexpr int kAfterScriptMs = 5000;
// The same for a script that never connected: only a connection still waiting to be accepted
// could bring frames now.
constexpr int kNeverConnectedMs = 500;
// How long a script may go on after the simulator ended (its commands fail from then on).
constexpr int kStopGraceMs = 1000;
constexpr int kCheckLimitMs = 10000;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

int msUntil(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return static_cast<int>(std::max<long long>(left.count(), 0));
}

std::string signalName(int signal) {
    const char* description = strsignal(signal);
    return "signal " + std::to_string(signal) +
           (description ? std::string(", ") + description : "");
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        if (end > start) {
            out.push_back(text.substr(start, end - start));
        }
        start = end + 1;
    }
    return out;
}

bool isPython(const std::string& script) {
    return std::filesystem::path(script).extension() == ".py";
}

// A confined script's processor time: its wall-clock limit and a second, so that the wall
// limit, which names the simulated time done, is what normally stops it.
int cpuSecondsFor(const GradeSetup& setup) {
    return static_cast<int>(std::ceil(setup.wallLimit)) + 1;
}

// True when `path` lies in `folder` or below it (both absolute and normal).
bool below(const std::filesystem::path& path, const std::filesystem::path& folder) {
    const std::filesystem::path relative = path.lexically_relative(folder);
    return !relative.empty() && *relative.begin() != "..";
}

// What a script may read: the exercise's folder and its own folder, or, when its folder (or
// one below it) holds other scripts of the batch, its own file alone: a folder shared by
// several students' scripts belongs to none of them.
std::vector<std::string> readFoldersOf(const GradeSetup& setup, const std::string& script,
                                       const std::string& directory) {
    std::vector<std::string> folders = {setup.exercise.directory};
    if (below(directory, setup.exercise.directory)) {
        return folders;  // the exercise's own scripts: the exercise folder shows them
    }
    for (const std::string& other : setup.batchScripts) {
        if (other != script && below(other, directory)) {
            folders.push_back(script);
            return folders;
        }
    }
    folders.push_back(directory);
    return folders;
}

// The command that runs (`check` false) or checks `script`: the interpreter's --run or
// --check, or for a .py file the Python client's grading runner. Confined, the interpreter is
// also told which folders its `file` may read and which one module it may load, so that a
// refusal is a line of its own in the log.
std::vector<std::string> scriptCommand(const GradeSetup& setup, const std::string& script,
                                       const std::string& directory, bool check) {
    std::vector<std::string> command;
    if (isPython(script)) {
        command = {setup.python, "-I", "-B", setup.pythonRunner, check ? "--check" : "--run",
                   script};
        if (!check && setup.confined) {
            for (const std::string& folder : readFoldersOf(setup, script, directory)) {
                command.insert(command.end(), {"--read", folder});
            }
        }
        return command;
    }
    if (check) {
        return {setup.interpreter, "--check", script};
    }
    command = {setup.interpreter, "--run", script};
    if (setup.confined) {
        for (const std::string& folder : readFoldersOf(setup, script, directory)) {
            command.insert(command.end(), {"--read-only-in", folder});
        }
        command.insert(command.end(), {"--only-module", setup.robotModule});
    }
    return command;
}

// The exercise's own solutions and wrong scripts and the other scripts of the batch in the
// exercise's folder: a confined script sees each of them, but cannot open it. (Other scripts
// elsewhere are outside its view already, see readFoldersOf: hiding each of them would cost
// a mount per script and run.)
std::vector<std::string> hiddenFrom(const GradeSetup& setup, const std::string& script) {
    namespace fs = std::filesystem;
    std::vector<std::string> hidden;
    const auto hide = [&](const fs::path& file) {
        // A link is left as it is: what it leads to is hidden or outside the view anyway, and
        // a file bound over a link would be bound over what it leads to.
        std::error_code ignored;
        if (fs::is_regular_file(fs::symlink_status(file, ignored)) &&
            !fs::equivalent(file, script, ignored)) {
            hidden.push_back(fs::absolute(file, ignored).lexically_normal().string());
        }
    };
    const fs::path exercise = setup.exercise.directory;
    for (const std::string& other : setup.batchScripts) {
        if (below(other, exercise)) {
            hide(other);
        }
    }
    hide(exercise / "solution.txt");
    hide(exercise / "solution.py");
    std::error_code ignored;
    for (const fs::directory_entry& entry : fs::directory_iterator(exercise / "wrong", ignored)) {
        hide(entry.path());
    }
    std::sort(hidden.begin(), hidden.end());
    hidden.erase(std::unique(hidden.begin(), hidden.end()), hidden.end());
    return hidden;
}

// Starts `command` in `directory` confined to `view` and `limits`, the system-call filter
// handed to it. False with the reason in `error`.
bool startConfined(const GradeSetup& setup, ChildProgram& program,
                   const std::vector<std::string>& command, const ConfinedView& view,
                   const RunLimits& limits, const std::string& directory, std::string& error) {
    const int filter = Confinement::makeFilter(error);
    if (filter < 0) {
        return false;
    }
    program.passDescriptors = {{filter, Confinement::kFilterDescriptor}};
    const bool started = program.start(setup.confinement.wrap(command, view, limits), directory, {},
                                       "/dev/null", error);
    close(filter);
    return started;
}

// Starts `command` for `script` in `directory` with `environment` added: confined to the
// script's view when the setup says so (then `environment` is all it gets), else plainly.
bool startScriptProgram(const GradeSetup& setup, ChildProgram& program,
                        const std::vector<std::string>& command, const std::string& script,
                        const std::string& directory, std::vector<std::string> environment,
                        std::string& error) {
    const bool python = isPython(script);
    if (!setup.confined) {
        if (python) {
            const std::string client =
                std::filesystem::path(setup.pythonRunner).parent_path().parent_path().string();
            environment.push_back("PYTHONPATH=" + client);
        }
        return program.start(command, directory, environment, "/dev/null", error);
    }
    ConfinedView view;
    view.directory = directory;
    view.readFolders = readFoldersOf(setup, script, directory);
    view.hiddenFiles = hiddenFrom(setup, script);
    // The batch's records and logs, when they are written below a folder the script sees.
    std::error_code ignored;
    const std::filesystem::path out =
        std::filesystem::absolute(setup.outputDirectory, ignored).lexically_normal();
    for (const std::string& folder : view.readFolders) {
        if (below(out, folder) && std::filesystem::is_directory(out, ignored)) {
            view.emptyFolders = {out.string()};
        }
    }
    view.environment = {"LANG=C.UTF-8"};
    // The sanitizers' settings of a test build, which a script can neither see nor use.
    for (const char* tool : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
        const char* value = std::getenv(tool);
        if (value != nullptr) {
            view.environment.push_back(std::string(tool) + "=" + value);
        }
    }
    view.environment.insert(view.environment.end(), environment.begin(), environment.end());
    if (python) {
        view.programFiles = {setup.python};
        view.readFolders.push_back(
            std::filesystem::path(setup.pythonRunner).parent_path().string());
    } else {
        view.programFiles = {setup.interpreter};
        if (std::filesystem::is_regular_file(setup.robotModule, ignored)) {
            view.programFiles.push_back(setup.robotModule);
        }
    }
    RunLimits limits;
    limits.memoryBytes = Confinement::kScriptMemoryBytes;
    limits.cpuSeconds = cpuSecondsFor(setup);
    return startConfined(setup, program, command, view, limits, directory, error);
}

// The program's own end, through the sandbox that ran it when the run was confined.
void scriptEnd(const GradeSetup& setup, const ChildProgram& program, int& exitCode, int& signal) {
    exitCode = program.exitCode();
    signal = program.endSignal();
    if (setup.confined) {
        Confinement::programEnd(program.exitCode(), program.endSignal(), exitCode, signal);
    }
}

// Runs the interpreter's --check (or Python's compile) on the script, in the calling thread's
// network; its findings, one per line.
std::vector<std::string> checkScript(const GradeSetup& setup, const std::string& script,
                                     const std::string& directory) {
    ChildProgram check;
    std::string error;
    if (!startScriptProgram(setup, check, scriptCommand(setup, script, directory, true), script,
                            directory, {}, error)) {
        return {"check: " + error};
    }
    std::string output;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kCheckLimitMs);
    while (check.running() && Clock::now() < deadline) {
        check.waitForOutput(50);
        check.drain(output, 16 * 1024);
    }
    check.stop(200);
    check.drain(output, 16 * 1024);
    return lines(output);
}

// True when `script` (an absolute path), after every symbolic link, is still a file of the
// folder the path names or of a folder below it: a link out of a submission folder (to
// /etc/shadow, say) is never read.
bool insideItsFolder(const std::filesystem::path& script) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path file = fs::canonical(script, error);
    if (error) {
        return false;
    }
    const fs::path folder = fs::canonical(script.parent_path(), error);
    if (error) {
        return false;
    }
    const fs::path relative = file.lexically_relative(folder);
    return !relative.empty() && *relative.begin() != ".." && !relative.is_absolute();
}

// The script's output without the robot library's "closing socket." lines, which every
// connection leaves and which tell a teacher nothing.
std::string withoutConnectionLines(const std::string& output) {
    static const std::string kLine = "closing socket.\n";
    std::string kept;
    size_t start = 0;
    while (start < output.size()) {
        size_t end = output.find('\n', start);
        end = end == std::string::npos ? output.size() : end + 1;
        if (output.compare(start, end - start, kLine) != 0) {
            kept.append(output, start, end - start);
        }
        start = end;
    }
    return kept;
}

void writeFile(const std::string& fileName, const std::string& text) {
    std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
    out << text;
}

}  // namespace

bool confinementWorks(const GradeSetup& setup, std::string& error) {
    PrivateNetwork network;
    if (!network.create(error)) {
        return false;
    }
    ChildProgram probe;
    ConfinedView view;
    view.programFiles = {setup.interpreter};
    view.ownNetwork = true;
    if (!startConfined(setup, probe, {setup.interpreter, "--version"}, view, RunLimits{}, "/",
                       error)) {
        return false;
    }
    std::string output;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kCheckLimitMs);
    while (probe.running() && Clock::now() < deadline) {
        probe.waitForOutput(50);
        probe.drain(output, 4096);
    }
    probe.stop(200);
    probe.drain(output, 4096);
    if (probe.exitCode() != 0) {
        const std::vector<std::string> said = lines(output);
        error = "a confined test run failed" + (said.empty() ? "" : ": " + said.front());
        return false;
    }
    return true;
}

int ScriptResult::goalsMet() const {
    int met = 0;
    for (const GoalOutcome& goal : goals) {
        met += goal.met ? 1 : 0;
    }
    return met;
}

std::string interpreterEnd(int exitCode, int signal) {
    if (signal == SIGXCPU) {
        return "the script used up its processor time and was stopped";
    }
    if (signal != 0) {
        return "the interpreter crashed (" + signalName(signal) + ")";
    }
    // Exit code 1 is the interpreter's own "the script stopped with an error": the goals the
    // run met before it still decide the grade, as they always have.
    if (exitCode != 0 && exitCode != kScriptStoppedWithAnError) {
        return "the interpreter ended with exit code " + std::to_string(exitCode);
    }
    return "";
}

ScriptResult gradeScript(const GradeSetup& setup, const std::string& script,
                         const std::string& name) {
    ScriptResult result;
    result.script = script;
    result.name = name;
    const Clock::time_point began = Clock::now();
    namespace fs = std::filesystem;
    std::error_code ignored;
    const fs::path scriptPath = fs::absolute(script, ignored).lexically_normal();
    const std::string scriptDirectory = scriptPath.parent_path().string();
    const fs::path out = fs::absolute(setup.outputDirectory, ignored);
    result.recordFile = (out / (name + ".rec")).string();
    result.logFile = (out / (name + ".log")).string();
    if (setup.pictures) {
        result.pictureFile = (out / (name + ".png")).string();
    }
    fs::remove(result.recordFile, ignored);

    if (!fs::exists(scriptPath, ignored)) {
        result.problem = "no such script file";
        return result;
    }
    if (!fs::is_regular_file(scriptPath, ignored)) {
        result.problem = "the script is not a regular file; it was not read";
        return result;
    }
    if (!insideItsFolder(scriptPath)) {
        result.problem =
            "the script is a symbolic link to a file outside its folder; it was not read";
        return result;
    }
    if (isPython(script) && setup.python.empty()) {
        result.problem = "a Python script, and no Python (python3) was found";
        return result;
    }
    if (isPython(script) && !fs::is_regular_file(setup.pythonRunner, ignored)) {
        result.problem = "a Python script, and the Python client is not installed (no " +
                         setup.pythonRunner + ")";
        return result;
    }
    // The run's own network: its simulator's port is reachable from its script alone. Each
    // thread keeps one for its runs, which follow each other (everything a run started has
    // ended before the next begins): a network namespace is cheap to make but costly to
    // dismantle once TCP connections have lived in it, and a batch would otherwise spend most
    // of its time waiting for that.
    thread_local PrivateNetwork network;
    if (setup.confined && !network.created()) {
        std::string networkError;
        if (!network.create(networkError)) {
            result.problem = networkError;
            return result;
        }
    }
    if (setup.check) {
        const PrivateNetwork::Inside inside(network);
        result.checkMessages = checkScript(setup, scriptPath.string(), scriptDirectory);
    }

    const formats::Exercise& exercise = setup.exercise;
    std::vector<std::string> simulatorArgs = {setup.simulator,
                                              "--headless",
                                              "--port",
                                              "0",
                                              "--lockstep",
                                              "--speed",
                                              "max",
                                              "--exercise",
                                              exercise.directory,
                                              "--seconds",
                                              shortNumber(exercise.timeLimit, 6),
                                              "--end-on-disconnect",
                                              "--grace",
                                              std::to_string(setup.graceMs),
                                              "--record",
                                              result.recordFile,
                                              "--status",
                                              std::to_string(kStatusDescriptor),
                                              "--bind",
                                              "127.0.0.1"};
    if (exercise.robotDirectory.empty() && !setup.robotDirectory.empty()) {
        simulatorArgs.push_back("--robots");
        simulatorArgs.push_back(setup.robotDirectory);
    }
    ChildProgram simulator;
    std::string simulatorOutput;
    service::StatusLog status;  // the simulator's status channel
    const auto drainSimulator = [&] {
        simulator.drain(simulatorOutput, kSimulatorOutputLimit);
        status.add(simulator.drainStatus());
    };
    std::string error;
    bool simulatorStarted = false;
    {
        const PrivateNetwork::Inside inside(network);
        simulatorStarted =
            (!network.created() || inside.entered()) &&
            simulator.start(simulatorArgs, out.string(), {}, "/dev/null", error, kStatusDescriptor);
    }
    if (!simulatorStarted) {
        result.problem = "the simulator could not start: " +
                         (error.empty() ? std::string("cannot enter its network") : error);
        result.graderFault = true;
        return result;
    }
    // Ready: the port is known and the exercise's track loaded.
    const Clock::time_point startDeadline = Clock::now() + std::chrono::milliseconds(kStartMs);
    while (!status.ready() && !status.ended() && Clock::now() < startDeadline) {
        simulator.waitForOutput(50);
        const bool alive = simulator.running();
        drainSimulator();
        if (!alive) {
            break;
        }
    }
    const int port = status.port();
    if (!status.ready() || port <= 0) {
        simulator.stop(500);
        drainSimulator();
        std::string said = status.end().message;
        if (said.empty()) {
            const std::vector<std::string> output = lines(simulatorOutput);
            said = output.empty() ? "" : output.back();
        }
        result.problem = "the simulator did not start" + (said.empty() ? "" : ": " + said);
        result.graderFault = true;
        return result;
    }

    ChildProgram interpreter;
    HeadAndTail scriptOutput(kScriptHeadBytes, kScriptTailBytes);
    const auto drainScript = [&] {
        std::string bytes;
        interpreter.drain(bytes, kScriptDrainLimit);
        scriptOutput.append(bytes);
        scriptOutput.lost(interpreter.dropped);
        interpreter.dropped = 0;
    };
    bool scriptStarted = false;
    {
        const PrivateNetwork::Inside inside(network);
        scriptStarted = (!network.created() || inside.entered()) &&
                        startScriptProgram(
                            setup, interpreter,
                            scriptCommand(setup, scriptPath.string(), scriptDirectory, false),
                            scriptPath.string(), scriptDirectory,
                            {"ORVEX_PORT=" + std::to_string(port), "ORVEX_HOST=127.0.0.1"}, error);
    }
    if (!scriptStarted) {
        simulator.stop(500);
        result.problem = "the interpreter could not start: " + error;
        result.graderFault = true;
        return result;
    }

    const Clock::time_point wallDeadline =
        began + std::chrono::milliseconds(static_cast<long long>(setup.wallLimit * 1000));
    bool overWallLimit = false;
    bool scriptStopped = false;  // the grader ended the script, so its end is no crash
    Clock::time_point scriptGone{};
    for (;;) {
        drainSimulator();
        drainScript();
        const bool simulatorRuns = simulator.running();
        const bool scriptRuns = interpreter.running();
        if (!simulatorRuns) {
            drainSimulator();
            if (status.disconnections() > 0) {
                // Ended on the script's disconnect: the script is on its way out itself.
                const Clock::time_point until =
                    Clock::now() + std::chrono::milliseconds(kStopGraceMs);
                while (interpreter.running() && Clock::now() < until) {
                    interpreter.waitForOutput(10);
                    drainScript();
                }
            }
            if (interpreter.running()) {
                // The run is over; what the script does now cannot change the record.
                interpreter.stop(500);
                scriptStopped = true;
            }
            break;
        }
        if (!scriptRuns) {
            if (scriptGone == Clock::time_point{}) {
                scriptGone = Clock::now();
            } else if (Clock::now() - scriptGone >
                       std::chrono::milliseconds(status.connections() == 0 ? kNeverConnectedMs
                                                                           : kAfterScriptMs)) {
                simulator.stop(2000);  // never connected, or the end was not noticed
                break;
            }
        }
        if (Clock::now() >= wallDeadline) {
            overWallLimit = true;
            scriptStopped = scriptRuns;
            interpreter.stop(500);
            simulator.stop(2000);
            break;
        }
        if (scriptRuns) {
            interpreter.waitForOutput(std::min(20, msUntil(wallDeadline)));
        } else {
            simulator.waitForOutput(std::min(20, msUntil(wallDeadline)));
        }
    }
    drainSimulator();
    drainScript();
    writeFile(result.logFile, withoutConnectionLines(scriptOutput.text()));
    result.wallSeconds = secondsSince(began);

    const bool connected = status.connections() > 0;
    int scriptExit = -1;
    int scriptSignal = 0;
    scriptEnd(setup, interpreter, scriptExit, scriptSignal);
    if (status.quietPeriods() > 0) {
        int limitMs = 0;
        for (const service::StatusEvent& event : status.events()) {
            if (event.event == "quiet") {
                limitMs = std::max(limitMs, event.limitMs);
            }
        }
        const size_t times = status.quietPeriods();
        result.timing = "the simulation went on without the script " + std::to_string(times) +
                        (times == 1 ? " time" : " times") + " (quiet for over " +
                        shortNumber(limitMs / 1000.0, 3) +
                        " s): this result may differ on another machine";
    }
    formats::RunRecord record;
    std::string recordError;
    const bool readable = formats::readRunRecord(result.recordFile, record, recordError);
    if (readable) {
        result.goals = checkGoals(exercise, record);
        result.endReason = record.complete ? record.endReason : "cut off";
        if (!record.frames.empty()) {
            result.simulatedSeconds = record.frames.back().seconds;
        }
    }

    if (!connected) {
        result.problem = "the script never connected to the simulator";
        if (!scriptStopped && interpreter.ended()) {
            const std::string end = interpreterEnd(scriptExit, scriptSignal);
            if (!end.empty()) {
                result.problem += "; " + end;
            }
        }
    } else if (overWallLimit) {
        result.problem = "stopped at the wall-clock limit of " + shortNumber(setup.wallLimit, 1) +
                         " s with " + shortNumber(result.simulatedSeconds, 1) +
                         " simulated seconds done";
    } else if (!scriptStopped) {
        result.problem = interpreterEnd(scriptExit, scriptSignal);
    }
    if (result.problem.empty() && !readable) {
        result.problem = "no record of the run: " + recordError;
        result.graderFault = true;
    }
    if (result.problem.empty() && scriptStopped && record.complete &&
        record.endReason == "disconnect") {
        // The simulator ended on a disconnect while the script still ran: it dropped the
        // script's connection (a controller that floods it or stops reading is dropped).
        result.problem = "the simulator dropped the script's connection";
    }

    if (setup.pictures && readable) {
        const std::string caption = runCaption(name, result.passed(), result.goalsMet(),
                                               result.goalCount(), result.simulatedSeconds);
        std::string pictureError;
        if (!writeRunPicture(result.pictureFile, record, exercise, result.goals, caption,
                             result.problem, pictureError)) {
            result.pictureFile.clear();
        }
    } else {
        result.pictureFile.clear();
    }
    return result;
}

}  // namespace ORVEX::grader
