#include "apps/grader/ScriptGrade.h"

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "apps/grader/ChildProgram.h"
#include "apps/grader/RunPicture.h"
#include "formats/RunRecord.h"
#include "service/StatusLog.h"

namespace ORVEX::grader {

namespace {

using Clock = std::chrono::steady_clock;

// What is kept of each program's output.
constexpr size_t kSimulatorOutputLimit = 64 * 1024;
constexpr size_t kScriptOutputLimit = 256 * 1024;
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

// Runs the interpreter's --check on the script; its findings, one per line.
std::vector<std::string> checkScript(const GradeSetup& setup, const std::string& script,
                                     const std::string& directory) {
    ChildProgram check;
    std::string error;
    if (!check.start({setup.interpreter, "--check", script}, directory, {}, "/dev/null", error)) {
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

int ScriptResult::goalsMet() const {
    int met = 0;
    for (const GoalOutcome& goal : goals) {
        met += goal.met ? 1 : 0;
    }
    return met;
}

std::string interpreterEnd(int exitCode, int signal) {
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
    const fs::path scriptPath = fs::absolute(script, ignored);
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
    if (setup.check) {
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
                                              std::to_string(kStatusDescriptor)};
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
    if (!simulator.start(simulatorArgs, out.string(), {}, "/dev/null", error, kStatusDescriptor)) {
        result.problem = "the simulator could not start: " + error;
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
        return result;
    }

    ChildProgram interpreter;
    std::string scriptOutput;
    if (!interpreter.start({setup.interpreter, "--run", scriptPath.string()}, scriptDirectory,
                           {"ORVEX_PORT=" + std::to_string(port), "ORVEX_HOST=127.0.0.1"},
                           "/dev/null", error)) {
        simulator.stop(500);
        result.problem = "the interpreter could not start: " + error;
        return result;
    }

    const Clock::time_point wallDeadline =
        began + std::chrono::milliseconds(static_cast<long long>(setup.wallLimit * 1000));
    bool overWallLimit = false;
    bool scriptStopped = false;  // the grader ended the script, so its end is no crash
    Clock::time_point scriptGone{};
    for (;;) {
        drainSimulator();
        interpreter.drain(scriptOutput, kScriptOutputLimit);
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
                    interpreter.drain(scriptOutput, kScriptOutputLimit);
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
    interpreter.drain(scriptOutput, kScriptOutputLimit);
    if (interpreter.dropped > 0) {
        scriptOutput +=
            "\n[" + std::to_string(interpreter.dropped) + " more bytes of output were not kept]\n";
    }
    writeFile(result.logFile, withoutConnectionLines(scriptOutput));
    result.wallSeconds = secondsSince(began);

    const bool connected = status.connections() > 0;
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
            const std::string end = interpreterEnd(interpreter.exitCode(), interpreter.endSignal());
            if (!end.empty()) {
                result.problem += "; " + end;
            }
        }
    } else if (overWallLimit) {
        result.problem = "stopped at the wall-clock limit of " + shortNumber(setup.wallLimit, 1) +
                         " s with " + shortNumber(result.simulatedSeconds, 1) +
                         " simulated seconds done";
    } else if (!scriptStopped) {
        result.problem = interpreterEnd(interpreter.exitCode(), interpreter.endSignal());
    }
    if (result.problem.empty() && !readable) {
        result.problem = "no record of the run: " + recordError;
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
