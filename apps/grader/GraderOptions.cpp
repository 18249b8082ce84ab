#include "apps/grader/GraderOptions.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace ORVEX::grader {

namespace {

bool toInt(const std::string& text, long low, long high, long& out) {
    if (text.empty()) {
        return false;
    }
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || value < low || value > high) {
        return false;
    }
    out = value;
    return true;
}

}  // namespace

GraderParse parseGraderOptions(int argc, const char* const* argv, GraderOptions& options,
                               std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--help" || option == "-h") {
            return GraderParse::Help;
        }
        if (option == "--merge") {
            options.merge = true;
            continue;
        }
        if (option == "--no-pictures") {
            options.pictures = false;
            continue;
        }
        if (option == "--no-check") {
            options.check = false;
            continue;
        }
        if (option.rfind("--", 0) != 0) {
            options.arguments.push_back(option);
            continue;
        }
        const bool known = option == "--exercise" || option == "--jobs" || option == "--report" ||
                           option == "--shard" || option == "--out" || option == "--robots" ||
                           option == "--wall-limit" || option == "--grace";
        if (!known) {
            error = "unknown option '" + option + "' (try --help)";
            return GraderParse::Error;
        }
        if (i + 1 >= argc || std::string(argv[i + 1]).empty()) {
            error = "option " + option + " needs a value";
            return GraderParse::Error;
        }
        const std::string value = argv[++i];
        long number = 0;
        if (option == "--exercise") {
            options.exercise = value;
        } else if (option == "--report") {
            options.report = value;
        } else if (option == "--out") {
            options.outputDirectory = value;
        } else if (option == "--robots") {
            options.robotDirectory = value;
        } else if (option == "--jobs") {
            if (!toInt(value, 1, 1024, number)) {
                error = "option --jobs needs a number from 1 to 1024, not '" + value + "'";
                return GraderParse::Error;
            }
            options.jobs = static_cast<int>(number);
        } else if (option == "--grace") {
            if (!toInt(value, 0, 600000, number)) {
                error = "option --grace needs milliseconds from 0 to 600000, not '" + value + "'";
                return GraderParse::Error;
            }
            options.graceMs = static_cast<int>(number);
        } else if (option == "--wall-limit") {
            char* end = nullptr;
            const double seconds = std::strtod(value.c_str(), &end);
            if (*end != '\0' || !std::isfinite(seconds) || seconds <= 0 || seconds > 1e6) {
                error = "option --wall-limit needs seconds above 0, not '" + value + "'";
                return GraderParse::Error;
            }
            options.wallLimit = seconds;
        } else if (option == "--shard") {
            const size_t slash = value.find('/');
            long index = 0;
            long count = 0;
            if (slash == std::string::npos || !toInt(value.substr(0, slash), 1, 100000, index) ||
                !toInt(value.substr(slash + 1), 1, 100000, count) || index > count) {
                error = "option --shard needs I/N with 1 <= I <= N, not '" + value + "'";
                return GraderParse::Error;
            }
            options.shardIndex = static_cast<int>(index);
            options.shardCount = static_cast<int>(count);
            options.shardGiven = true;
        }
    }
    if (options.arguments.empty()) {
        error = options.merge ? "--merge needs the JSON reports to merge"
                              : "no script to grade (try --help)";
        return GraderParse::Error;
    }
    if (!options.report.empty()) {
        const std::string& r = options.report;
        const size_t dot = r.find_last_of('.');
        const std::string ext = dot == std::string::npos ? "" : r.substr(dot + 1);
        if (ext != "md" && ext != "csv" && ext != "json") {
            error =
                "option --report needs a file name ending in .md, .csv or .json, not '" + r + "'";
            return GraderParse::Error;
        }
    }
    return GraderParse::Run;
}

std::string graderUsage() {
    return "usage: OrvexGrader [OPTION]... SCRIPT...\n"
           "       OrvexGrader --merge REPORT.json... [--report FILE]\n"
           "Grades robot scripts against an exercise: each script runs in a fresh simulator\n"
           "without a window, and its run is checked against the exercise's goals.\n"
           "\n"
           "  --exercise NAME|DIR  the exercise: a folder, or a name in exercises/ (default:\n"
           "                       the exercise folder that holds the first script)\n"
           "  --jobs N             grade N scripts at a time (default: the number of cores)\n"
           "  --report FILE        also write the results to FILE as Markdown (.md), CSV\n"
           "                       (.csv) or JSON (.json)\n"
           "  --shard I/N          grade only part I of N equal parts of the sorted scripts\n"
           "  --out DIR            folder for the records, pictures and script output\n"
           "                       (default: grading)\n"
           "  --robots DIR         robot definition files for exercises without their own\n"
           "  --wall-limit S       wall-clock seconds a run may take (default: the exercise's\n"
           "                       time limit + 30)\n"
           "  --grace MS           the simulators' lockstep grace time (default 1000)\n"
           "  --no-pictures        write no pictures\n"
           "  --no-check           do not run the script check first\n"
           "  --merge              merge JSON reports (of the parts of a batch) into one\n"
           "  --help               show this text\n"
           "\n"
           "Exit codes: 0 when every script passed, 1 when any failed, 2 for a usage error or\n"
           "an exercise file that is refused.\n";
}

std::vector<std::string> shardOf(const std::vector<std::string>& sorted, int index, int count) {
    const size_t n = sorted.size();
    const size_t begin = n * static_cast<size_t>(index - 1) / static_cast<size_t>(count);
    const size_t end = n * static_cast<size_t>(index) / static_cast<size_t>(count);
    return std::vector<std::string>(sorted.begin() + static_cast<long>(begin),
                                    sorted.begin() + static_cast<long>(end));
}

std::vector<std::string> outputNames(const std::vector<std::string>& scripts) {
    namespace fs = std::filesystem;
    std::vector<fs::path> paths;
    for (const std::string& script : scripts) {
        std::error_code ignored;
        paths.push_back(fs::absolute(script, ignored).lexically_normal());
    }
    // The deepest folder that holds every script.
    fs::path common = paths.empty() ? fs::path() : paths[0].parent_path();
    for (const fs::path& path : paths) {
        while (!common.empty() && common != common.root_path()) {
            const fs::path relative = path.lexically_relative(common);
            if (!relative.empty() && *relative.begin() != "..") {
                break;
            }
            common = common.parent_path();
        }
    }
    std::vector<std::string> names;
    for (const fs::path& path : paths) {
        std::string name = path.lexically_relative(common).string();
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".txt") == 0) {
            name.resize(name.size() - 4);
        }
        for (char& c : name) {
            if (c == '/') {
                c = '-';
            }
        }
        names.push_back(name);
    }
    return names;
}

}  // namespace ORVEX::grader
