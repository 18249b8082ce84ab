#include "service/SimulatorOptions.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "formats/Exercise.h"

namespace ORVEX::service {

namespace {

// Whole text as an integer in [low, high]; false for anything else.
bool toInteger(const std::string& text, long long low, long long high, long long& out) {
    if (text.empty()) {
        return false;
    }
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || value < low || value > high) {
        return false;
    }
    out = value;
    return true;
}

// Whole text as a finite number above 0 and at most `high`.
bool toPositive(const std::string& text, double high, double& out) {
    if (text.empty()) {
        return false;
    }
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (errno != 0 || *end != '\0' || !std::isfinite(value) || value <= 0 || value > high) {
        return false;
    }
    out = value;
    return true;
}

std::string badValue(const std::string& option, const std::string& wanted,
                     const std::string& value) {
    return "option " + option + " needs " + wanted + ", not '" + value + "'";
}

}  // namespace

ParseOutcome parseSimulatorOptions(int argc, const char* const* argv, SimulatorOptions& options,
                                   std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        // Options without a value.
        if (option == "--help" || option == "-h") {
            return ParseOutcome::Help;
        }
        if (option == "--version") {
            return ParseOutcome::Version;
        }
        if (option == "--labels") {
            options.labels = true;
            continue;
        }
        if (option == "--headless") {
            options.headless = true;
            continue;
        }
        if (option == "--lockstep") {
            options.lockstep = true;
            continue;
        }
        if (option == "--end-on-disconnect") {
            options.endOnDisconnect = true;
            continue;
        }
        const bool known = option == "--port" || option == "--track" || option == "--robots" ||
                           option == "--rate" || option == "--speed" || option == "--seed" ||
                           option == "--grace" || option == "--frames" || option == "--seconds" ||
                           option == "--state" || option == "--record" || option == "--exercise" ||
                           option == "--replay" || option == "--status";
        if (!known) {
            error = "unknown option '" + option + "' (try --help)";
            return ParseOutcome::Error;
        }
        if (i + 1 >= argc) {
            error = "option " + option + " needs a value";
            return ParseOutcome::Error;
        }
        const std::string value = argv[++i];
        long long number = 0;
        if (option == "--port") {
            if (!toInteger(value, 0, 65535, number)) {
                error = badValue(option, "a port number from 0 to 65535", value);
                return ParseOutcome::Error;
            }
            options.port = static_cast<int>(number);
            options.portGiven = true;
        } else if (option == "--track" || option == "--robots" || option == "--state" ||
                   option == "--record" || option == "--exercise" || option == "--replay") {
            if (value.empty()) {
                error = "option " + option + " needs a file name";
                return ParseOutcome::Error;
            }
            std::string& target = option == "--track"      ? options.trackFile
                                  : option == "--robots"   ? options.robotDirectory
                                  : option == "--state"    ? options.stateFile
                                  : option == "--record"   ? options.recordFile
                                  : option == "--exercise" ? options.exerciseDirectory
                                                           : options.replayFile;
            target = value;
            options.trackGiven = options.trackGiven || option == "--track";
            options.robotsGiven = options.robotsGiven || option == "--robots";
        } else if (option == "--rate") {
            if (!toPositive(value, 100000, options.rate)) {
                error = badValue(option, "frames per second above 0 (at most 100000)", value);
                return ParseOutcome::Error;
            }
        } else if (option == "--speed") {
            if (value == "max") {
                options.speed = 0;
            } else if (!toPositive(value, 1e6, options.speed)) {
                error = badValue(option, "a factor above 0 or 'max'", value);
                return ParseOutcome::Error;
            }
        } else if (option == "--seed") {
            if (!toInteger(value, 0, std::numeric_limits<uint32_t>::max(), number)) {
                error = badValue(option, "a whole number from 0 to 4294967295", value);
                return ParseOutcome::Error;
            }
            options.seed = static_cast<uint32_t>(number);
            options.seedGiven = true;
        } else if (option == "--grace") {
            if (!toInteger(value, 0, 3600000, number)) {
                error = badValue(option, "milliseconds from 0 to 3600000", value);
                return ParseOutcome::Error;
            }
            options.graceMs = static_cast<int32_t>(number);
        } else if (option == "--frames") {
            if (!toInteger(value, 1, std::numeric_limits<int64_t>::max(), number)) {
                error = badValue(option, "a whole number of frames above 0", value);
                return ParseOutcome::Error;
            }
            options.frames = number;
        } else if (option == "--status") {
            if (!toInteger(value, 0, std::numeric_limits<int>::max(), number)) {
                error = badValue(option, "a file descriptor number", value);
                return ParseOutcome::Error;
            }
            options.statusFd = static_cast<int>(number);
        } else if (option == "--seconds") {
            if (!toPositive(value, 1e9, options.seconds)) {
                error = badValue(option, "simulated seconds above 0", value);
                return ParseOutcome::Error;
            }
        }
    }
    if (options.headless && options.rate == 0) {
        options.rate = SimulatorOptions::kDefaultHeadlessRate;
    }
    if (!options.replayFile.empty() && options.headless) {
        error = "option --replay plays a record in the window; it does not go with --headless";
        return ParseOutcome::Error;
    }
    if (!options.exerciseDirectory.empty()) {
        formats::Exercise exercise;
        if (!formats::readExercise(options.exerciseDirectory, exercise, error)) {
            return ParseOutcome::ExerciseError;
        }
        if (!options.trackGiven) {
            options.trackFile = exercise.trackFile;
            options.trackGiven = true;
        }
        if (!options.robotsGiven && !exercise.robotDirectory.empty()) {
            options.robotDirectory = exercise.robotDirectory;
        }
        if (!options.seedGiven) {
            options.seed = exercise.seed;
            options.seedGiven = true;
        }
    }
    return ParseOutcome::Run;
}

std::string simulatorUsage() {
    return "usage: OrvexSimulator [OPTION]...\n"
           "Simulates robots on a track and serves up to ten controllers over TCP.\n"
           "Without options: a window on port 50010 with Data/Track/track1.txt and data/Robot/\n"
           "of the working directory, in real time; without a track there, the shipped one\n"
           "in share/orvex beside the program's bin folder.\n"
           "\n"
           "  --headless           no window and no display; advance and serve only\n"
           "  --port N             listen on port N (0: any free port); the first line of\n"
           "                       standard output then says 'Listening on port N'\n"
           "  --track FILE         the track file (default Data/Track/track1.txt, else the\n"
           "                       shipped one)\n"
           "  --robots DIR         the folder of robot definition files RobotN.txt\n"
           "                       (default data/Robot)\n"
           "  --rate HZ            every frame advances exactly 1/HZ simulated seconds\n"
           "                       (default with --headless: 50)\n"
           "  --speed X|max        simulated seconds per wall second (default 1); max: no pacing\n"
           "  --seed N             seed of the random generator (default: the calendar time)\n"
           "  --lockstep           a frame advances only when every controller has a message\n"
           "                       waiting or has been silent for the grace time; none before\n"
           "                       the first controller connects\n"
           "  --grace MS           wall milliseconds of silence after which a controller no\n"
           "                       longer holds a lockstep frame (default 250)\n"
           "  --frames N           end after N frames\n"
           "  --seconds S          end after S simulated seconds\n"
           "  --end-on-disconnect  end when the controllers that connected have all gone\n"
           "  --state FILE         at the end, write the world's final state to FILE as JSON\n"
           "  --record FILE        write the run frame by frame to FILE (see docs/exercises.md)\n"
           "  --exercise DIR       use the exercise in DIR: its track, robot files and seed,\n"
           "                       unless --track, --robots or --seed say otherwise\n"
           "  --replay FILE        play the record FILE in the window: Space pauses, + and -\n"
           "                       change the speed, Left and Right step a frame while paused\n"
           "  --status FD          write one JSON line per event of the run (listening,\n"
           "                       ready, connected, disconnected, end) to the open file\n"
           "                       descriptor FD (see docs/robots.md)\n"
           "  --labels             write each robot's id beside it in the window\n"
           "  --version            show the version\n"
           "  --help               show this text\n"
           "\n"
           "Exit codes: 0 after Escape, the close button or an ending option; 1 when the\n"
           "simulator cannot start; 2 for a bad option or exercise file.\n";
}

}  // namespace ORVEX::service
