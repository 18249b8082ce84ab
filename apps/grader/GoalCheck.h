#pragma once

#include <string>
#include <vector>

#include "formats/Exercise.h"
#include "formats/RunRecord.h"

namespace ORVEX::grader {

// What one goal came to in one run.
struct GoalOutcome {
    bool met = false;
    std::string goal;    // the goal as text (formats::describeGoal)
    std::string reason;  // one line saying why it was not met; empty when met
};

// Evaluates every goal of `exercise` over the frames of `record` that lie within the
// exercise's time limit, in the order of the exercise file.
std::vector<GoalOutcome> checkGoals(const formats::Exercise& exercise,
                                    const formats::RunRecord& record);

// A number as the reports show it: at most `decimals` decimals, no trailing zeros.
std::string shortNumber(double value, int decimals = 2);

}  // namespace ORVEX::grader
