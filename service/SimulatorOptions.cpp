/*
 * Turns the command line into a SimulatorOptions, and the outcome into an exit code and text.
 * simulatorOptionTable binds the options to setters that write into the caller's object.
 * parseSimulatorOptions runs that table and then settles what depends on several options at once:
 * the headless rate, a refused combination, the exercise's values, and last the check that no
 * output overwrites an input, which has to see the names the exercise filled in. simulatorExit and
 * simulatorUsage build the same table over a scratch object, so their texts come from the
 * definitions used for parsing.
 */
#include "service/SimulatorOptions.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "formats/Exercise.h"
#include "util/FileAccess.h"

namespace ORVEX::service {

namespace {

// True for four decimal numbers of 0 .. 255 joined by dots ("127.0.0.1").
bool dottedAddress(const std::string& text) {
    int parts = 0;
    size_t at = 0;
    while (parts < 4) {
        size_t end = at;
        while (end < text.size() && end - at < 3 && text[end] >= '0' && text[end] <= '9') {
            ++end;
        }
        // The empty part is tested first because std::stoi throws on it; at most three digits keep
        // the number within int.
        if (end == at || std::stoi(text.substr(at, end - at)) > 255) {
            return false;
        }
        ++parts;
        if (parts < 4 && (end >= text.size() || text[end] != '.')) {
            return false;
        }
        at = end + 1;
        if (parts == 4) {
            return end == text.size();
        }
    }
    return false;
}

// A setter for an option naming a file or folder: refuses an empty name, else stores it in
// `target` and marks `given` (when there is one).
std::function<std::string(const std::string&)> fileName(std::string& target,
                                                        bool* given = nullptr) {
    // The setter holds a reference to `target` and a copy of the `given` pointer, so what they
    // refer to must outlive it. As with the other value setters, an empty result means accepted,
    // and other text says what the option expects.
    return [&target, given](const std::string& value) -> std::string {
        if (value.empty()) {
            return "a file name";
        }
        target = value;
        if (given != nullptr) {
            *given = true;
        }
        return "";
    };
}

// `value` as --help shows a default: "50", "0.5".
std::string shortNumber(double value) {
    char text[32];
    // %g drops trailing zeros, where std::to_string would give "50.000000".
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// True for a robot definition file's name: "Robot" digits ".txt".
bool isRobotFileName(const std::string& name) {
    // "Robot" and ".txt" alone make nine characters, so a longer name has room for at least one
    // digit. The length comes first because `size() - 4` would wrap around for a name shorter than
    // four.
    if (name.size() <= 9 || name.compare(0, 5, "Robot") != 0 ||
        name.compare(name.size() - 4, 4, ".txt") != 0) {
        return false;
    }
    // The first character after "Robot" that is no digit must be the dot of ".txt": for
    // "Robot12.txt" both sides are 7, for "Robot1a.txt" they are 6 and 7.
    return name.find_first_not_of("0123456789", 5) == name.size() - 4;
}

// True when the output `file` is one of the robot definition files of `directory`: a file of
// the folder by identity, or a robot file's name in that folder.
bool isRobotFile(const std::string& file, const std::string& directory) {
    namespace fs = std::filesystem;
    std::error_code ignored;
    const fs::path path(file);
    // A bare file name has no parent path and lies in the working directory, hence ".".
    const std::string parent = path.parent_path().empty() ? "." : path.parent_path().string();
    // Catches a robot file's name even where no such file exists yet; the loop below sees only
    // entries that are there.
    if (isRobotFileName(path.filename().string()) && sameFile(parent, directory)) {
        return true;
    }
    // Catches the other case, an output whose own name says nothing but which is the same file as
    // a robot file. Given an error code, the iterator yields no entries for a folder it cannot
    // open instead of throwing.
    for (const auto& entry : fs::directory_iterator(directory, ignored)) {
        if (isRobotFileName(entry.path().filename().string()) &&
            sameFile(entry.path().string(), file)) {
            return true;
        }
    }
    return false;
}

// Refuses an output file (--state, --record) that is one of the run's inputs (the track, the
// exercise file, a robot file, a record to replay) or the other output: false with one line
// naming both in `error`.
bool checkOutputs(const SimulatorOptions& o, std::string& error) {
    std::vector<std::pair<std::string, std::string>> inputs;  // what it is, its name
    // With no track named, the default is checked, since loadTrack looks for that name first.
    inputs.emplace_back("the track file",
                        o.trackGiven ? o.trackFile : SimulatorOptions::kDefaultTrackFile);
    if (!o.exerciseDirectory.empty()) {
        inputs.emplace_back("the exercise file",
                            o.exerciseDirectory + "/" + formats::kExerciseFileName);
    }
    if (!o.replayFile.empty()) {
        inputs.emplace_back("the --replay record", o.replayFile);
    }
    const std::string robots = o.robotDirectory.empty() ? "data/Robot" : o.robotDirectory;
    const std::pair<const char*, const std::string*> outputs[] = {{"--state", &o.stateFile},
                                                                  {"--record", &o.recordFile}};
    for (const auto& [option, file] : outputs) {
        if (file->empty()) {
            continue;
        }
        for (const auto& [what, input] : inputs) {
            // Each output that was asked for is held against the whole list, and the first clash
            // ends the check.
            if (sameFile(*file, input)) {
                error = "option " + std::string(option) + " '" + *file + "' is " + what + " '" +
                        input + "': it would be written over";
                return false;
            }
        }
        if (isRobotFile(*file, robots)) {
            error = "option " + std::string(option) + " '" + *file + "' is a robot file of '" +
                    robots + "': it would be written over";
            return false;
        }
    }
    // Two outputs left out are both empty and must not count as the same file.
    if (!o.stateFile.empty() && !o.recordFile.empty() && sameFile(o.stateFile, o.recordFile)) {
        error = "options --state '" + o.stateFile + "' and --record '" + o.recordFile +
                "' name the same file";
        return false;
    }
    return true;
}

}  // namespace

// The setters capture `o` by reference, so the table must not parse once `o` is gone. Whole
// numbers are read into a wide local and cast only after the range check, so a refused value
// leaves its option as it was.
OptionTable simulatorOptionTable(SimulatorOptions& o) {
    using Options = SimulatorOptions;
    OptionTable table("OrvexSimulator");
    table.synopsis = {"[OPTION]..."};
    table.about =
        "Simulates robots on a track and serves up to ten controllers over TCP.\n"
        "Without options: a window on port 50010 with Data/Track/track1.txt and data/Robot/\n"
        "of the working directory, in real time; without a track there, the shipped one\n"
        "in share/orvex beside the program's bin folder.\n";
    table.footer =
        "Exit codes: 0 after Escape, the close button or an ending option; 1 when the\n"
        "simulator cannot start; 2 for a bad option or exercise file.\n";

    table.flag("--headless", "no window and no display: simulate at a fixed rate and serve only",
               [&o] { o.headless = true; });
    table.value("--port", "N", std::to_string(Options::kDefaultPort),
                "listen on port N (0: any free port); the first line of standard output then "
                "says 'Listening on port N'",
                [&o](const std::string& value) -> std::string {
                    long long number = 0;
                    if (!OptionTable::wholeNumber(value, 0, 65535, number)) {
                        return "a port number from 0 to 65535";
                    }
                    o.port = static_cast<int>(number);
                    // Kept apart from the number, because an explicit port may equal the default.
                    o.portGiven = true;
                    return "";
                });
    table.value("--bind", "ADDRESS", "every interface",
                "listen on the IPv4 ADDRESS only; the default lets controllers on any machine "
                "that reaches this one connect and drive its robots, --bind 127.0.0.1 keeps the "
                "simulator to this machine",
                [&o](const std::string& value) -> std::string {
                    // Checks only the form; whether the address belongs to this machine shows when
                    // the server starts.
                    if (!dottedAddress(value)) {
                        return "an IPv4 address such as 127.0.0.1";
                    }
                    o.bindAddress = value;
                    return "";
                });
    table.value("--track", "FILE", Options::kDefaultTrackFile,
                "the track file; when the working directory has none, the shipped one",
                fileName(o.trackFile, &o.trackGiven));
    table.value("--robots", "DIR", "data/Robot",
                "the folder of the robot definition files RobotN.txt",
                fileName(o.robotDirectory, &o.robotsGiven));
    table.value("--rate", "HZ",
                shortNumber(Options::kDefaultHeadlessRate) +
                    " with --headless, else the measured frame time",
                "every frame advances exactly 1/HZ simulated seconds",
                [&o](const std::string& value) -> std::string {
                    // Goes straight into o.rate, where 0 stands for no rate given;
                    // parseSimulatorOptions relies on that when it fills in the headless default.
                    return OptionTable::positiveNumber(value, 100000, o.rate)
                               ? ""
                               : "frames per second above 0 (at most 100000)";
                });
    table.value("--speed", "X|max", "1",
                "simulated seconds per wall-clock second; max: as fast as it goes, without "
                "pacing",
                [&o](const std::string& value) -> std::string {
                    // "max" is stored as 0, a value the number branch does not take, so
                    // FrameDriver::pace can recognise it and skip its sleep.
                    if (value == "max") {
                        o.speed = 0;
                        return "";
                    }
                    return OptionTable::positiveNumber(value, 1e6, o.speed)
                               ? ""
                               : "a factor above 0 or 'max'";
                });
    table.value(
        "--seed", "N", "the calendar time", "seed of the random generator",
        [&o](const std::string& value) -> std::string {
            long long number = 0;
            // The bound is the largest uint32_t, so the cast below keeps the number unchanged.
            if (!OptionTable::wholeNumber(value, 0, std::numeric_limits<uint32_t>::max(), number)) {
                return "a whole number from 0 to 4294967295";
            }
            o.seed = static_cast<uint32_t>(number);
            o.seedGiven = true;
            return "";
        });
    table.flag("--lockstep",
               "a frame advances only when every controller has a message waiting or has sent "
               "nothing for the --grace time; none advances before the first controller connects",
               [&o] { o.lockstep = true; });
    table.value("--grace", "MS", std::to_string(Options::kDefaultGraceMs),
                "wall-clock milliseconds after which a controller that sends nothing stops "
                "holding --lockstep frames; short, so that a run watched in the window goes on "
                "while a script waits (for a key, say); the grader passes a longer one so that "
                "its grades do not depend on the machine's load",
                [&o](const std::string& value) -> std::string {
                    long long number = 0;
                    // The bound of one hour also keeps FrameDriver::workLimitMs in range: 3600000
                    // * 20 = 72000000, well below the int32_t maximum of 2147483647.
                    if (!OptionTable::wholeNumber(value, 0, 3600000, number)) {
                        return "milliseconds from 0 to 3600000";
                    }
                    o.graceMs = static_cast<int32_t>(number);
                    return "";
                });
    table.value(
        "--frames", "N", "", "end after N frames", [&o](const std::string& value) -> std::string {
            long long number = 0;
            // Starts at 1 because the driver takes a stored 0 as no frame limit.
            if (!OptionTable::wholeNumber(value, 1, std::numeric_limits<int64_t>::max(), number)) {
                return "a whole number of frames above 0";
            }
            o.frames = number;
            return "";
        });
    table.value("--seconds", "S", "",
                "end after S seconds of the simulated clock, not of the wall clock (at --speed "
                "max they pass in less)",
                [&o](const std::string& value) -> std::string {
                    // Here too 0 is refused, as the driver reads it as no time limit.
                    return OptionTable::positiveNumber(value, 1e9, o.seconds)
                               ? ""
                               : "simulated seconds above 0 (at most 1000000000)";
                });
    table.flag("--end-on-disconnect", "end when the controllers that connected have all gone",
               [&o] { o.endOnDisconnect = true; });
    // Needs no `given` mark: the setter refuses an empty name, so an empty stateFile can only mean
    // that no state was asked for. The same holds for --record, --exercise and --replay.
    table.value("--state", "FILE", "", "at the end, write the world's final state to FILE as JSON",
                fileName(o.stateFile));
    table.value("--record", "FILE", "",
                "write the run frame by frame to FILE (see docs/exercises.md)",
                fileName(o.recordFile));
    table.value("--exercise", "DIR", "",
                "use the exercise in DIR: its track, robot files and seed, unless --track, "
                "--robots or --seed say otherwise",
                fileName(o.exerciseDirectory));
    table.value("--replay", "FILE", "",
                "play the record FILE in the window: Space pauses, + and - change the speed, "
                "Left and Right step a frame while paused",
                fileName(o.replayFile));
    table.value(
        "--status", "FD", "",
        "write one JSON line per event of the run (listening, ready, connected, "
        "disconnected, end) to the open file descriptor FD (see docs/robots.md)",
        [&o](const std::string& value) -> std::string {
            long long number = 0;
            // Checks the range only, not whether the descriptor is open.
            if (!OptionTable::wholeNumber(value, 0, std::numeric_limits<int>::max(), number)) {
                return "a file descriptor number";
            }
            o.statusFd = static_cast<int>(number);
            return "";
        });
    table.flag("--labels", "write each robot's id beside it in the window",
               [&o] { o.labels = true; });
    table.value("--threads", "N", "0",
                "step the robots on N threads (0: one per core); only crowds large enough to "
                "gain use more than one, and the run is the same for every N",
                [&o](const std::string& value) -> std::string {
                    long long number = 0;
                    // A 0 is stored as it is; stepThreads turns it into a count when the driver
                    // asks.
                    if (!OptionTable::wholeNumber(value, 0, Options::kMaxThreads, number)) {
                        return "a thread count from 0 to " + std::to_string(Options::kMaxThreads);
                    }
                    o.threads = static_cast<int>(number);
                    return "";
                });
    return table;
}

int SimulatorOptions::stepThreads() const {
    if (threads > 0) {
        return threads;
    }
    // hardware_concurrency may return 0 when it cannot tell, which becomes one thread; a machine
    // with more cores than kMaxThreads gets kMaxThreads. FrameDriver makes a pool only for a
    // result above 1.
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : static_cast<int>(std::min<unsigned>(cores, kMaxThreads));
}

ParseOutcome parseSimulatorOptions(int argc, const char* const* argv, SimulatorOptions& options,
                                   std::string& error) {
    // The setters write into `options` during the parse, so after an error some fields may already
    // have changed. They are complete only when the outcome is Run.
    const OptionParse parsed = simulatorOptionTable(options).parse(argc, argv);
    switch (parsed.outcome) {
        case OptionParse::Outcome::Run:
            break;
        case OptionParse::Outcome::Help:
            return ParseOutcome::Help;
        case OptionParse::Outcome::Version:
            return ParseOutcome::Version;
        case OptionParse::Outcome::ManOptions:
            return ParseOutcome::ManOptions;
        case OptionParse::Outcome::Error:
            error = parsed.error;
            return ParseOutcome::Error;
    }
    // Settled after parsing, so --headless and --rate may come in either order. A window run
    // without --rate keeps 0 and measures its frames.
    if (options.headless && options.rate == 0) {
        options.rate = SimulatorOptions::kDefaultHeadlessRate;
    }
    if (!options.replayFile.empty() && options.headless) {
        error = "option --replay plays a record in the window; it does not go with --headless";
        return ParseOutcome::Error;
    }
    // Applied once the whole command line is known, so an explicit option wins wherever it stands:
    // with --seed 7 before or after --exercise, the seed stays 7. The exercise is read, and can
    // fail, even when all its values are overridden.
    if (!options.exerciseDirectory.empty()) {
        formats::Exercise exercise;
        if (!formats::readExercise(options.exerciseDirectory, exercise, error)) {
            // Kept apart from Error so that simulatorExit can pass the message on without the
            // table's handling.
            return ParseOutcome::ExerciseError;
        }
        if (!options.trackGiven) {
            options.trackFile = exercise.trackFile;
            // Marked as given, so that loadTrack opens this very file instead of searching, and
            // checkOutputs compares against it and not the default.
            options.trackGiven = true;
        }
        // An exercise that names no robot folder leaves the setting alone, and the default still
        // applies.
        if (!options.robotsGiven && !exercise.robotDirectory.empty()) {
            options.robotDirectory = exercise.robotDirectory;
        }
        if (!options.seedGiven) {
            options.seed = exercise.seed;
            // Without this mark startServer would ignore the exercise's seed and take the calendar
            // time.
            options.seedGiven = true;
        }
    }
    if (!checkOutputs(options, error)) {
        return ParseOutcome::Error;
    }
    return ParseOutcome::Run;
}

// Translates the outcome back into the table's own terms, so that exitFor decides the code and the
// text. ExerciseError has no counterpart there and returns at once, with the code 2 that the
// help's footer gives for a bad exercise file.
OptionExit simulatorExit(ParseOutcome outcome, const std::string& error) {
    OptionParse parsed{OptionParse::Outcome::Run, error};
    switch (outcome) {
        case ParseOutcome::Run:
            break;
        case ParseOutcome::Help:
            parsed.outcome = OptionParse::Outcome::Help;
            break;
        case ParseOutcome::Version:
            parsed.outcome = OptionParse::Outcome::Version;
            break;
        case ParseOutcome::ManOptions:
            parsed.outcome = OptionParse::Outcome::ManOptions;
            break;
        case ParseOutcome::Error:
            parsed.outcome = OptionParse::Outcome::Error;
            break;
        case ParseOutcome::ExerciseError:
            return {2, "", error + "\n"};  // "FILE:LINE: ..." names its file itself
    }
    // Only gives the setters something to bind to; declared before the table, it outlives it.
    SimulatorOptions scratch;
    return simulatorOptionTable(scratch).exitFor(parsed);
}

// The temporary table refers to `scratch`, which lives until the text has been built. The text
// shows the defaults written in the table, not the values of a running simulator.
std::string simulatorUsage() {
    SimulatorOptions scratch;
    return simulatorOptionTable(scratch).usage();
}

}  // namespace ORVEX::service
