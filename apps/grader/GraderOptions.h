#pragma once

#include <string>
#include <vector>

#include "util/OptionTable.h"

namespace ORVEX::grader {

// The grader's command line.
struct GraderOptions {
    // Longer than the simulator's own default: see the help of --grace.
    static constexpr int kDefaultGraceMs = 1000;

    std::string exercise;  // NAME or DIR; empty: the folder holding the first script's exercise
    // A class: one folder per exercise, named after it, holding the students' scripts;
    // empty: the scripts are the arguments.
    std::string classFolder;
    int jobs = 0;        // 0: the number of cores
    std::string report;  // .md, .csv or .json; empty: none
    int shardIndex = 1;  // this part, 1 .. shardCount
    int shardCount = 1;
    bool shardGiven = false;
    std::string outputDirectory = "grading";
    std::string robotDirectory;  // robot files for exercises without their own
    double wallLimit = 0;        // wall-clock seconds; 0: the exercise's, else its time limit + 30
    int graceMs = kDefaultGraceMs;
    bool pictures = true;
    bool check = true;
    bool unconfined = false;  // run scripts without confinement where it cannot be set up
    bool merge = false;       // the arguments are JSON reports to merge
    std::vector<std::string> arguments;  // scripts, or reports with --merge
};

enum class GraderParse { Run, Help, Version, ManOptions, Error };

// The grader's options: each one's name, value, default, help line and what it sets in
// `options`, which must outlive the table. The other arguments are the scripts (or reports).
OptionTable graderOptionTable(GraderOptions& options);

// Parses argv[1 ..]. Help: --help or -h. Version, ManOptions: --version or --man-options
// alone. Error: one line in `error`, naming the option where one is at fault.
GraderParse parseGraderOptions(int argc, const char* const* argv, GraderOptions& options,
                               std::string& error);

// What the grader prints and returns for an outcome other than Run, with the `error` of
// parseGraderOptions: exit code 0 or 2, the text for standard output or the one line for
// standard error.
OptionExit graderExit(GraderParse outcome, const std::string& error);

// The --help text.
std::string graderUsage();

// The scripts of part `index` of `count` equal parts of `sorted` (contiguous, in order; the
// sizes differ by one at most).
std::vector<std::string> shardOf(const std::vector<std::string>& sorted, int index, int count);

// Names for the output files of `scripts`: the path below the scripts' common folder with
// "/" as "-" and without ".txt" ("alice-square" for class/alice/square.txt beside
// class/bob/square.txt); "solution" for a single exercises/x/solution.txt. A "-" or "_" of the
// path is written "_-" or "__", and a script not named .txt gets a final "_", so no two
// scripts of a batch share a name.
std::vector<std::string> outputNames(const std::vector<std::string>& scripts);

}  // namespace ORVEX::grader
