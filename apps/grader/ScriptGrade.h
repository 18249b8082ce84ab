#pragma once

#include <string>
#include <vector>

#include "apps/grader/GoalCheck.h"
#include "apps/grader/GraderOptions.h"
#include "formats/Exercise.h"

namespace ORVEX::grader {

// Everything the runs of one batch share.
struct GradeSetup {
    std::string simulator;  // program files
    std::string interpreter;
    formats::Exercise exercise;
    std::string robotDirectory;   // robot files when the exercise has none; empty: none
    std::string outputDirectory;  // records, pictures and logs go here
    double wallLimit = 0;         // wall-clock seconds a run may take
    int graceMs = GraderOptions::kDefaultGraceMs;  // the simulators' --grace
    bool check = true;                             // run the interpreter's --check first
    bool pictures = true;
};

// The result of grading one script.
struct ScriptResult {
    std::string script;                      // as given
    std::string name;                        // base of the output files
    std::string exercise;                    // the name of the exercise it was graded against
    std::vector<std::string> checkMessages;  // what --check said (warnings only)
    // Why the run itself failed: the interpreter crashed, the script never connected, the
    // wall-clock limit, the simulator could not run. Empty when the run was in order.
    std::string problem;
    // The problem lies with the grading, not with the script: a simulator or an interpreter
    // could not start, or the run left no record. Such a result says nothing about the
    // script, and the grader ends with kExitGradingFailed.
    bool graderFault = false;
    // Why the run may come out otherwise on another machine: lockstep frames went ahead while
    // the script was quiet past its limit. Empty when the run depended only on the script.
    std::string timing;
    std::vector<GoalOutcome> goals;
    double simulatedSeconds = 0;  // of the last recorded frame
    std::string endReason;        // the record's: "time limit", "disconnect", ...
    double wallSeconds = 0;
    std::string recordFile;
    std::string pictureFile;
    std::string logFile;

    int goalsMet() const;
    int goalCount() const { return static_cast<int>(goals.size()); }
    bool passed() const { return problem.empty() && goalsMet() == goalCount(); }
};

// Grades one script: a fresh headless lockstep simulator at full speed with the exercise on a
// port of its own, the script run by the interpreter in the script's folder with ORVEX_PORT
// set, both ended at the time limit, when the script disconnects or at the wall-clock limit;
// then the goals over the record and the picture. Never throws; whatever goes wrong is in the
// result's `problem`.
ScriptResult gradeScript(const GradeSetup& setup, const std::string& script,
                         const std::string& name);

// The exit code of `OrvexInterpreter --run` for a script that stopped with an error or could
// not be read: no problem of the run, the goals decide.
constexpr int kScriptStoppedWithAnError = 1;

// The problem line for the way the interpreter ended (exit code or signal); empty for a
// normal end or kScriptStoppedWithAnError.
std::string interpreterEnd(int exitCode, int signal);

}  // namespace ORVEX::grader
