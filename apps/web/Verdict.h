#pragma once

#include <string>
#include <vector>

#include "apps/grader/GoalCheck.h"
#include "formats/Exercise.h"
#include "formats/RunRecord.h"

namespace ORVEX::web {

// The grader's verdict on one run in the page: the goals checked over the run record as the
// grader checks them, and what the grader's report and picture show of it.
struct Verdict {
    formats::RunRecord record;
    bool readable = false;  // the record could be read; else `problem` says why
    std::vector<grader::GoalOutcome> goals;
    std::string end;  // the record's end reason, "cut off" for a record without its end
    double simulatedSeconds = 0;
    std::string problem;

    int goalsMet() const;
    bool passed() const;
};

// Reads the run record in `recordFile` and checks the goals of `exercise` over it.
Verdict judgeRun(const formats::Exercise& exercise, const std::string& recordFile);

// The verdict as JSON with the fields of a result in the grader's JSON report: "exercise",
// "passed", "goals_met", "goal_count", "simulated_seconds", "end", "problem" and "goals" (each
// "goal", "met", "reason").
std::string verdictJson(const formats::Exercise& exercise, const Verdict& verdict);

// The grader's picture of the run, captioned for the script `name` as the grader captions it,
// as a binary PPM image ("P6", 8-bit RGB). Empty, with one line in `error`, when the record
// could not be read or its scene built.
std::string picturePpm(const formats::Exercise& exercise, const Verdict& verdict,
                       const std::string& name, std::string& error);

}  // namespace ORVEX::web
