// OrvexGrader: grades robot scripts against an exercise (see docs/exercises.md). Each script
// runs in a simulator of its own without a window; the goals are checked over the run's
// record; a table goes to standard output, progress to standard error.

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <thread>

#include "apps/grader/Batch.h"
#include "apps/grader/GraderOptions.h"
#include "apps/grader/PrivateNetwork.h"
#include "apps/grader/Report.h"
#include "util/DataPaths.h"

namespace {

namespace fs = std::filesystem;
using namespace ORVEX;

// The folder of this program, where the simulator and the interpreter are built beside it.
fs::path programFolder() {
    // The error-code overload returns an empty path instead of throwing when the link cannot be
    // read, and the current folder then stands in for the program's own.
    std::error_code ignored;
    const fs::path self = fs::read_symlink("/proc/self/exe", ignored);
    return self.empty() ? fs::current_path(ignored) : self.parent_path();
}

// Where an exercise of that name is looked for: exercises/NAME below the current folder, then
// the exercises beside the program (those of its source tree, or those installed with it).
std::vector<fs::path> exerciseCandidates(const std::string& name) {
    const fs::path program = programFolder();
    return {fs::path("exercises") / name, program.parent_path().parent_path() / "exercises" / name,
            program.parent_path() / "share" / "orvex" / "exercises" / name};
}

bool isExercise(const fs::path& folder) {
    std::error_code ignored;
    return fs::is_regular_file(folder / formats::kExerciseFileName, ignored);
}

// The exercise folder for --exercise NAME|DIR, or the one holding `firstScript`.
std::string findExercise(const std::string& given, const std::string& firstScript) {
    std::error_code ignored;
    if (given.empty()) {
        for (fs::path folder = fs::absolute(firstScript, ignored).parent_path();
             !folder.empty() && folder != folder.root_path(); folder = folder.parent_path()) {
            if (isExercise(folder)) {
                return folder.string();
            }
        }
        return "";
    }
    std::vector<fs::path> candidates = exerciseCandidates(given);
    candidates.insert(candidates.begin(), given);
    for (const fs::path& candidate : candidates) {
        if (isExercise(candidate)) {
            return candidate.string();
        }
    }
    return fs::is_directory(given, ignored) ? given : "";
}

// The scripts of a class folder, sorted, each with its exercise folder: for each folder
// NAME of `folder`, the .txt and .py files directly in it (not those of folders below, where a
// student may keep the files a script reads), graded against the exercise NAME. False with
// one line in `error` for a folder that cannot be read, a folder named after no exercise, or
// a class without scripts.
bool listClass(const std::string& folder, std::vector<std::string>& scripts,
               std::vector<std::string>& exerciseFolders, std::string& error) {
    std::error_code failed;
    std::vector<std::pair<std::string, std::string>> found;  // (script, exercise folder)
    std::vector<fs::path> exercises;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, failed)) {
        std::error_code ignored;
        if (entry.is_directory(ignored) && entry.path().filename().string()[0] != '.') {
            exercises.push_back(entry.path());
        }
    }
    if (failed) {
        error = "cannot read the class folder '" + folder + "': " + failed.message();
        return false;
    }
    std::sort(exercises.begin(), exercises.end());
    for (const fs::path& exercise : exercises) {
        const std::string name = exercise.filename().string();
        std::string exerciseFolder;
        for (const fs::path& candidate : exerciseCandidates(name)) {
            if (isExercise(candidate)) {
                exerciseFolder = candidate.string();
                break;
            }
        }
        if (exerciseFolder.empty()) {
            error = "the class folder " + exercise.string() + " is named after no exercise ('" +
                    name + "' is not in exercises/)";
            return false;
        }
        for (const fs::directory_entry& entry : fs::directory_iterator(exercise, failed)) {
            std::error_code ignored;
            const std::string file = entry.path().filename().string();
            const std::string extension = entry.path().extension().string();
            if (file[0] != '.' && (extension == ".txt" || extension == ".py") &&
                !entry.is_directory(ignored)) {
                found.push_back({entry.path().string(), exerciseFolder});
            }
        }
        if (failed) {
            error = "cannot read the class folder '" + exercise.string() + "': " + failed.message();
            return false;
        }
    }
    if (found.empty()) {
        error = "no scripts in the class folder '" + folder +
                "' (it holds a folder per exercise, named after it, with the scripts)";
        return false;
    }
    std::sort(found.begin(), found.end());
    for (const auto& [script, exerciseFolder] : found) {
        scripts.push_back(script);
        exerciseFolders.push_back(exerciseFolder);
    }
    return true;
}

// The name a class is shown with: the last name of its folder.
std::string className(const std::string& folder) {
    std::error_code ignored;
    fs::path path = fs::absolute(folder, ignored).lexically_normal();
    if (path.filename().empty()) {
        path = path.parent_path();
    }
    return path.filename().string();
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

// The setup of the runs against the exercise in `exerciseFolder`. False with the message
// already on standard error when its exercise file is refused.
bool makeSetup(const std::string& exerciseFolder, const grader::GraderOptions& options,
               grader::GradeSetup& setup) {
    std::string error;
    if (!formats::readExercise(exerciseFolder, setup.exercise, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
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
    return true;
}

// Prints the table and writes --report; returns the exit code.
int printResults(const grader::BatchReport& report, const std::string& reportFile) {
    std::fputs(grader::formatTable(report).c_str(), stdout);
    std::fflush(stdout);
    if (!reportFile.empty()) {
        std::string error;
        if (!grader::writeReport(reportFile, report, error)) {
            std::fprintf(stderr, "OrvexGrader: %s\n", error.c_str());
            return grader::kExitUsage;
        }
    }
    return report.exitCode();
}

int merge(const grader::GraderOptions& options) {
    std::vector<grader::ReportPart> parts;
    for (const std::string& file : options.arguments) {
        grader::ReportPart part{file, {}};
        std::string error;
        if (!grader::readJsonReport(file, part.report, error)) {
            std::fprintf(stderr, "OrvexGrader: %s\n", error.c_str());
            return grader::kExitUsage;
        }
        parts.push_back(std::move(part));
    }
    grader::BatchReport merged;
    std::string error;
    if (!grader::mergeReports(parts, merged, error)) {
        std::fprintf(stderr, "OrvexGrader: --merge: %s\n", error.c_str());
        return grader::kExitUsage;
    }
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
    // An ordinary user may not make the runs' network namespaces; in a user namespace of the
    // grader's own it may. Unconfined runs stay in the machine's network, which they need.
    // Where that fails, the confinement probe below says what cannot be made.
    if (geteuid() != 0 && !options.unconfined) {
        std::string ignored;
        grader::PrivateNetwork::takeUserNamespace(ignored);
    }

    // The whole list, sorted, with each script's exercise folder.
    std::vector<std::string> scripts;
    std::vector<std::string> exerciseFolders;
    if (!options.classFolder.empty()) {
        if (!listClass(options.classFolder, scripts, exerciseFolders, error)) {
            std::fprintf(stderr, "OrvexGrader: %s\n", error.c_str());
            return grader::kExitUsage;
        }
    } else {
        scripts = options.arguments;
        std::sort(scripts.begin(), scripts.end());
        scripts.erase(std::unique(scripts.begin(), scripts.end()), scripts.end());
        const std::string exerciseFolder = findExercise(options.exercise, scripts.front());
        if (exerciseFolder.empty()) {
            std::fprintf(stderr, "OrvexGrader: %s\n",
                         options.exercise.empty()
                             ? "no --exercise given and no exercise folder holds the first script"
                             : ("no exercise '" + options.exercise + "'").c_str());
            return grader::kExitUsage;
        }
        exerciseFolders.assign(scripts.size(), exerciseFolder);
    }

    // One setup per exercise; std::map keeps each where the jobs point to it.
    std::map<std::string, grader::GradeSetup> setups;
    for (const std::string& folder : exerciseFolders) {
        if (setups.count(folder) == 0 && !makeSetup(folder, options, setups[folder])) {
            return grader::kExitUsage;
        }
    }
    std::error_code ignored;
    fs::create_directories(options.outputDirectory, ignored);
    if (!fs::is_directory(options.outputDirectory, ignored)) {
        std::fprintf(stderr, "OrvexGrader: cannot make the folder '%s'\n",
                     options.outputDirectory.c_str());
        return grader::kExitUsage;
    }

    // Every script of the batch, which a confined script must not see, and one probe of the
    // confinement for all exercises: they run the same programs.
    std::vector<std::string> batchScripts;
    for (const std::string& script : scripts) {
        batchScripts.push_back(fs::absolute(script, ignored).lexically_normal().string());
    }
    grader::GradeSetup& probe = setups.begin()->second;
    std::string why;
    const bool confined = probe.confinement.find(why) && grader::confinementWorks(probe, why);
    if (!confined) {
        if (!options.unconfined) {
            std::fprintf(stderr,
                         "OrvexGrader: the scripts cannot be confined here (%s); refusing to "
                         "grade (--unconfined grades them without confinement)\n",
                         why.c_str());
            return grader::kExitUsage;
        }
        std::fprintf(stderr, "OrvexGrader: grading without confinement: %s\n", why.c_str());
    }
    for (auto& [folder, setup] : setups) {
        setup.batchScripts = batchScripts;
        setup.confinement = probe.confinement;
        setup.confined = confined;
    }

    const std::vector<std::string> names = grader::outputNames(scripts);
    std::vector<std::string> part = scripts;
    std::vector<std::string> partNames = names;
    std::vector<std::string> partExercises = exerciseFolders;
    if (options.shardGiven) {
        part = grader::shardOf(scripts, options.shardIndex, options.shardCount);
        partNames = grader::shardOf(names, options.shardIndex, options.shardCount);
        partExercises = grader::shardOf(exerciseFolders, options.shardIndex, options.shardCount);
    }
    std::vector<grader::GradeJob> jobs;
    for (size_t i = 0; i < part.size(); ++i) {
        jobs.push_back({&setups.at(partExercises[i]), part[i], partNames[i]});
    }
    const int workers = options.jobs > 0
                            ? options.jobs
                            : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));

    grader::BatchReport report;
    if (options.classFolder.empty()) {
        report.exercise = setups.begin()->second.exercise.name;
    } else {
        report.className = className(options.classFolder);
    }
    if (options.shardGiven) {
        report.shard =
            std::to_string(options.shardIndex) + "/" + std::to_string(options.shardCount);
        report.batch = scripts;
    }
    report.results = grader::gradeBatch(jobs, workers);
    return printResults(report, options.report);
}
