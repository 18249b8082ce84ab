// OrvexGrader: grades robot scripts against an exercise (see docs/exercises.md). Each script
// runs in a simulator of its own without a window; the goals are checked over the run's
// record; a table goes to standard output, progress to standard error.

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "apps/grader/Batch.h"
#include "apps/grader/GraderOptions.h"
#include "apps/grader/Report.h"
#include "util/DataPaths.h"

namespace {

namespace fs = std::filesystem;
using namespace ORVEX;

// The folder of this program, where the simulator and the interpreter are built beside it.
fs::path programFolder() {
    std::error_code ignored;
    const fs::path self = fs::read_symlink("/proc/self/exe", ignored);
    return self.empty() ? fs::current_path(ignored) : self.parent_path();
}

// The exercise folder for --exercise NAME|DIR, or the one holding `firstScript`.
std::string findExercise(const std::string& given, const std::string& firstScript) {
    std::error_code ignored;
    auto isExercise = [&](const fs::path& folder) {
        return fs::is_regular_file(folder / formats::kExerciseFileName, ignored);
    };
    if (given.empty()) {
        for (fs::path folder = fs::absolute(firstScript, ignored).parent_path();
             !folder.empty() && folder != folder.root_path(); folder = folder.parent_path()) {
            if (isExercise(folder)) {
                return folder.string();
            }
        }
        return "";
    }
    const std::vector<fs::path> candidates = {
        given, fs::path("exercises") / given,
        programFolder().parent_path().parent_path() / "exercises" / given};
    for (const fs::path& candidate : candidates) {
        if (isExercise(candidate)) {
            return candidate.string();
        }
    }
    return fs::is_directory(given, ignored) ? given : "";
}

// The first of `candidates` that is a regular file; the first of them when none is.
std::string firstFile(const std::vector<fs::path>& candidates) {
    std::error_code ignored;
    for (const fs::path& candidate : candidates) {
        if (fs::is_regular_file(candidate, ignored)) {
            return candidate.string();
        }
    }
    return candidates.front().string();
}

// The Python program for .py scripts, after every symbolic link (a confined run is shown
// that one file); empty when there is none.
std::string findPython() {
    std::error_code ignored;
    for (const char* candidate : {"/usr/bin/python3", "/usr/local/bin/python3", "/bin/python3"}) {
        const fs::path real = fs::canonical(candidate, ignored);
        if (!ignored && access(real.c_str(), X_OK) == 0) {
            return real.string();
        }
    }
    return "";
}

int printResults(const grader::BatchReport& report, const std::string& reportFile) {
    std::fputs(grader::formatTable(report).c_str(), stdout);
    std::fflush(stdout);
    if (!reportFile.empty()) {
        std::string error;
        if (!grader::writeReport(reportFile, report, error)) {
            std::fprintf(stderr, "OrvexGrader: %s\n", error.c_str());
            return 2;
        }
    }
    return report.passed() == static_cast<int>(report.results.size()) ? 0 : 1;
}

int merge(const grader::GraderOptions& options) {
    grader::BatchReport merged;
    for (const std::string& file : options.arguments) {
        grader::BatchReport part;
        std::string error;
        if (!grader::readJsonReport(file, part, error)) {
            std::fprintf(stderr, "OrvexGrader: %s\n", error.c_str());
            return 2;
        }
        if (!merged.exercise.empty() && !part.exercise.empty() &&
            part.exercise != merged.exercise) {
            std::fprintf(stderr, "OrvexGrader: %s is about exercise %s, not %s\n", file.c_str(),
                         part.exercise.c_str(), merged.exercise.c_str());
            return 2;
        }
        if (merged.exercise.empty()) {
            merged.exercise = part.exercise;
        }
        merged.results.insert(merged.results.end(), part.results.begin(), part.results.end());
    }
    std::stable_sort(merged.results.begin(), merged.results.end(),
                     [](const grader::ScriptResult& a, const grader::ScriptResult& b) {
                         return a.script < b.script;
                     });
    return printResults(merged, options.report);
}

}  // namespace

int main(int argc, char** argv) {
    grader::GraderOptions options;
    std::string error;
    const grader::GraderParse outcome = grader::parseGraderOptions(argc, argv, options, error);
    if (outcome != grader::GraderParse::Run) {
        return grader::graderExit(outcome, error).emit();
    }
    if (options.merge) {
        return merge(options);
    }

    std::vector<std::string> scripts = options.arguments;
    std::sort(scripts.begin(), scripts.end());
    scripts.erase(std::unique(scripts.begin(), scripts.end()), scripts.end());

    grader::GradeSetup setup;
    const std::string exerciseFolder = findExercise(options.exercise, scripts.front());
    if (exerciseFolder.empty()) {
        std::fprintf(stderr, "OrvexGrader: %s\n",
                     options.exercise.empty()
                         ? "no --exercise given and no exercise folder holds the first script"
                         : ("no exercise '" + options.exercise + "'").c_str());
        return 2;
    }
    if (!formats::readExercise(exerciseFolder, setup.exercise, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    const fs::path bin = programFolder();
    const char* binOverride = std::getenv("ORVEX_BIN_DIR");
    const fs::path programs = binOverride != nullptr && *binOverride != '\0' ? binOverride : bin;
    setup.simulator = (programs / "OrvexSimulator").string();
    setup.interpreter = (programs / "OrvexInterpreter").string();
    setup.robotDirectory = options.robotDirectory;
    std::error_code ignored;
    if (setup.robotDirectory.empty()) {
        const fs::path shipped = bin.parent_path().parent_path() / "assets" / "data" / "Robot";
        if (fs::is_directory(shipped, ignored)) {
            setup.robotDirectory = shipped.string();
        }
    } else {
        setup.robotDirectory = fs::absolute(setup.robotDirectory, ignored).string();
    }
    setup.exercise.directory =
        fs::absolute(setup.exercise.directory, ignored).lexically_normal().string();
    setup.outputDirectory = options.outputDirectory;
    fs::create_directories(setup.outputDirectory, ignored);
    if (!fs::is_directory(setup.outputDirectory, ignored)) {
        std::fprintf(stderr, "OrvexGrader: cannot make the folder '%s'\n",
                     setup.outputDirectory.c_str());
        return 2;
    }
    setup.wallLimit = options.wallLimit > 0          ? options.wallLimit
                      : setup.exercise.wallLimit > 0 ? setup.exercise.wallLimit
                                                     : setup.exercise.timeLimit + 30;
    setup.graceMs = options.graceMs;
    setup.pictures = options.pictures;
    setup.check = options.check;
    // Beside the programs in a build, in <prefix>/lib/orvex installed; where there is none, a
    // graded script can load no module at all.
    const std::string installedModules =
        DataPaths::moduleDirectory(DataPaths::prefixOf((programs / "OrvexInterpreter").string()));
    setup.robotModule =
        firstFile({programs / "OrvexModule.so", fs::path(installedModules) / "OrvexModule.so"});
    setup.python = findPython();
    // The client of the source tree, or the installed one.
    const std::string prefix = DataPaths::prefixOf((bin / "OrvexGrader").string());
    setup.pythonRunner =
        firstFile({bin.parent_path().parent_path() / "clients/python/src/orvex/grading.py",
                   fs::path(prefix) / "lib/python3/dist-packages/orvex/grading.py"});
    for (const std::string& script : scripts) {
        setup.batchScripts.push_back(fs::absolute(script, ignored).lexically_normal().string());
    }
    std::string why;
    setup.confined = setup.confinement.find(why) && grader::confinementWorks(setup, why);
    if (!setup.confined) {
        if (!options.unconfined) {
            std::fprintf(stderr,
                         "OrvexGrader: the scripts cannot be confined here (%s); refusing to "
                         "grade (--unconfined grades them without confinement)\n",
                         why.c_str());
            return 2;
        }
        std::fprintf(stderr, "OrvexGrader: grading without confinement: %s\n", why.c_str());
    }

    const std::vector<std::string> names = grader::outputNames(scripts);
    std::vector<std::string> part = scripts;
    std::vector<std::string> partNames = names;
    if (options.shardGiven) {
        part = grader::shardOf(scripts, options.shardIndex, options.shardCount);
        partNames = grader::shardOf(names, options.shardIndex, options.shardCount);
    }
    const int jobs = options.jobs > 0
                         ? options.jobs
                         : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));

    grader::BatchReport report;
    report.exercise = setup.exercise.name;
    if (options.shardGiven) {
        report.shard =
            std::to_string(options.shardIndex) + "/" + std::to_string(options.shardCount);
    }
    report.results = grader::gradeBatch(setup, part, partNames, jobs);
    return printResults(report, options.report);
}
