#pragma once

#include <string>
#include <vector>

#include "apps/grader/Confinement.h"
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
    // Scripts run confined (Confinement, each run in a PrivateNetwork of its own); false: as
    // the grader's user, with its environment, their simulators listening on 127.0.0.1.
    bool confined = true;
    Confinement confinement;  // its tools found, when confined
    // The shipped OrvexModule, the one module a script may load (where it would be, when it is
    // not there: then no module loads).
    std::string robotModule;
    // Python scripts (.py): the Python program, and the grading runner of the Python client
    // (clients/python/src/orvex/grading.py), whose package folder the scripts import from.
    std::string python;
    std::string pythonRunner;
    // Every script of the batch (absolute): a confined script sees none but its own.
    std::vector<std::string> batchScripts;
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
// port of its own, the script run by the interpreter (or, for a .py file, by Python with the
// project's client) in the script's folder with ORVEX_PORT set, confined when the setup says
// so, both ended at the time limit, when the script disconnects or at the wall-clock limit;
// then the goals over the record and the picture. Never throws; whatever goes wrong is in the
// result's `problem`.
ScriptResult gradeScript(const GradeSetup& setup, const std::string& script,
                         const std::string& name);

// Whether scripts can be confined on this machine: runs the interpreter confined once, in a
// network of its own. False with one line in `error` saying what is missing.
bool confinementWorks(const GradeSetup& setup, std::string& error);

// The exit code of `OrvexInterpreter --run` for a script that stopped with an error or could
// not be read: no problem of the run, the goals decide.
constexpr int kScriptStoppedWithAnError = 1;

// The problem line for the way the interpreter ended (exit code or signal); empty for a
// normal end or kScriptStoppedWithAnError.
std::string interpreterEnd(int exitCode, int signal);

}  // namespace ORVEX::grader
