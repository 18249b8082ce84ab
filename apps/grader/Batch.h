#pragma once

#include <string>
#include <vector>

#include "apps/grader/Report.h"
#include "apps/grader/ScriptGrade.h"

namespace ORVEX::grader {

// Grades `scripts` (output names in `names`, same order) with `jobs` runs at a time, each in
// its own child processes. Shows progress on standard error: a bar on a terminal, else one
// line per finished script. The results come in the order of `scripts`.
std::vector<ScriptResult> gradeBatch(const GradeSetup& setup,
                                     const std::vector<std::string>& scripts,
                                     const std::vector<std::string>& names, int jobs);

}  // namespace ORVEX::grader
