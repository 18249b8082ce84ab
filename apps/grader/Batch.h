#pragma once

#include <string>
#include <vector>

#include "apps/grader/Report.h"
#include "apps/grader/ScriptGrade.h"

namespace ORVEX::grader {

// One script to grade: the setup of its exercise (owned by the caller, shared by the scripts
// of that exercise), the script as given and the base name of its output files.
struct GradeJob {
    const GradeSetup* setup = nullptr;
    std::string script;
    std::string name;
};

// Grades `jobs` with `workers` runs at a time, each in its own child processes. Shows progress
// on standard error: a bar on a terminal, else one line per finished script. The results come
// in the order of `jobs`, each with the name of its exercise.
std::vector<ScriptResult> gradeBatch(const std::vector<GradeJob>& jobs, int workers);

}  // namespace ORVEX::grader
