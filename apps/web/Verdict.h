#pragma once

#include <string>

#include "formats/Exercise.h"

namespace ORVEX::web {

// The grader's verdict on one run in the page, as JSON with the fields of a result in the
// grader's JSON report: "exercise", "passed", "goals_met", "goal_count",
// "simulated_seconds", "end" ("cut off" for a record without its end), "problem" and
// "goals" (each "goal", "met", "reason"). The goals are checked over the run record in
// `recordFile` as the grader checks them; a record that cannot be read is the problem.
std::string verdictJson(const formats::Exercise& exercise, const std::string& recordFile);

}  // namespace ORVEX::web
