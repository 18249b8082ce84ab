/*
 * Builds a JSON verdict from a run's record by checking the exercise's goals against it. An
 * unreadable record still gives a complete object, with no goals, zero seconds and the cause under
 * "problem".
 */
#include "apps/web/Verdict.h"

#include <cstdio>
#include <vector>

#include "apps/grader/GoalCheck.h"
#include "apps/grader/Json.h"
#include "formats/RunRecord.h"

namespace ORVEX::web {

std::string verdictJson(const formats::Exercise& exercise, const std::string& recordFile) {
    formats::RunRecord record;
    std::string problem;
    std::vector<grader::GoalOutcome> goals;
    std::string end;
    double seconds = 0;
    if (formats::readRunRecord(recordFile, record, problem)) {
        // A non-empty problem means failure below, so text left by a successful read must not
        // remain.
        problem.clear();
        goals = grader::checkGoals(exercise, record);
        // A record without its end is still checked against the goals, but reports "cut off".
        end = record.complete ? record.endReason : "cut off";
        if (!record.frames.empty()) {
            seconds = record.frames.back().seconds;
        }
    } else {
        problem = "no record of the run: " + problem;
    }
    int met = 0;
    std::string list;
    for (const grader::GoalOutcome& goal : goals) {
        met += goal.met ? 1 : 0;
        list += std::string(list.empty() ? "\n" : ",\n") +
                "    {\"goal\": " + grader::jsonString(goal.goal) +
                ", \"met\": " + (goal.met ? "true" : "false") +
                ", \"reason\": " + grader::jsonString(goal.reason) + "}";
    }
    char number[32];
    std::snprintf(number, sizeof number, "%.6g", seconds);
    // With an unreadable record both counts are 0 and match; only the problem text keeps passed
    // false.
    const bool passed = problem.empty() && met == static_cast<int>(goals.size());
    return "{\"exercise\": " + grader::jsonString(exercise.name) +
           ", \"passed\": " + (passed ? "true" : "false") +
           ", \"goals_met\": " + std::to_string(met) +
           ", \"goal_count\": " + std::to_string(goals.size()) +
           ", \"simulated_seconds\": " + number + ", \"end\": " + grader::jsonString(end) +
           ", \"problem\": " + grader::jsonString(problem) + ",\n  \"goals\": [" + list +
           (list.empty() ? "" : "\n  ") + "]}\n";
}

}  // namespace ORVEX::web
