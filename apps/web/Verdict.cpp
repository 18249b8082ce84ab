/*
 * Turns a run's record file into a verdict, then renders that verdict as JSON text or as a binary
 * image. judgeRun comes first: it fills the Verdict that the other two functions only read. A
 * record that cannot be read still yields a verdict, which the JSON reports as a failed run and
 * the picture refuses.
 */
#include "apps/web/Verdict.h"

#include <algorithm>
#include <cstdio>

#include "apps/grader/Json.h"
#include "apps/grader/RasterCanvas.h"
#include "apps/grader/RunPicture.h"

namespace ORVEX::web {

int Verdict::goalsMet() const {
    return static_cast<int>(std::count_if(
        goals.begin(), goals.end(), [](const grader::GoalOutcome& goal) { return goal.met; }));
}

// The check of `problem` matters for an unreadable record: its goal list is empty, so 0 met of 0
// would otherwise count as passed.
bool Verdict::passed() const {
    return problem.empty() && goalsMet() == static_cast<int>(goals.size());
}

Verdict judgeRun(const formats::Exercise& exercise, const std::string& recordFile) {
    Verdict verdict;
    std::string problem;
    verdict.readable = formats::readRunRecord(recordFile, verdict.record, problem);
    if (!verdict.readable) {
        verdict.problem = "no record of the run: " + problem;
        return verdict;
    }
    verdict.goals = grader::checkGoals(exercise, verdict.record);
    // A cut-off record leaves `problem` empty, so such a run still passes if its goals are met.
    verdict.end = verdict.record.complete ? verdict.record.endReason : "cut off";
    // back() on an empty vector is undefined; without frames the time stays 0.
    if (!verdict.record.frames.empty()) {
        verdict.simulatedSeconds = verdict.record.frames.back().seconds;
    }
    return verdict;
}

std::string verdictJson(const formats::Exercise& exercise, const Verdict& verdict) {
    std::string list;
    for (const grader::GoalOutcome& goal : verdict.goals) {
        // The separator goes before each entry, so none trails the last; without goals the array
        // is written as [].
        list += std::string(list.empty() ? "\n" : ",\n") +
                "    {\"goal\": " + grader::jsonString(goal.goal) +
                ", \"met\": " + (goal.met ? "true" : "false") +
                ", \"reason\": " + grader::jsonString(goal.reason) + "}";
    }
    char number[32];
    // Six significant digits: 12.3456789 is written as 12.3457.
    std::snprintf(number, sizeof number, "%.6g", verdict.simulatedSeconds);
    return "{\"exercise\": " + grader::jsonString(exercise.name) +
           ", \"passed\": " + (verdict.passed() ? "true" : "false") +
           ", \"goals_met\": " + std::to_string(verdict.goalsMet()) +
           ", \"goal_count\": " + std::to_string(verdict.goals.size()) +
           ", \"simulated_seconds\": " + number + ", \"end\": " + grader::jsonString(verdict.end) +
           ", \"problem\": " + grader::jsonString(verdict.problem) + ",\n  \"goals\": [" + list +
           (list.empty() ? "" : "\n  ") + "]}\n";
}

std::string picturePpm(const formats::Exercise& exercise, const Verdict& verdict,
                       const std::string& name, std::string& error) {
    if (!verdict.readable) {
        error = verdict.problem;
        return "";
    }
    const std::string caption =
        grader::runCaption(name, verdict.passed(), verdict.goalsMet(),
                           static_cast<int>(verdict.goals.size()), verdict.simulatedSeconds);
    grader::RasterCanvas canvas(grader::kPictureWidth, grader::kPictureHeight);
    if (!grader::drawRunPicture(canvas, verdict.record, exercise, verdict.goals, caption,
                                verdict.problem, error)) {
        return "";
    }
    const std::string header =
        "P6\n" + std::to_string(canvas.width()) + " " + std::to_string(canvas.height()) + "\n255\n";
    // Built from iterators, the string keeps zero bytes, which black pixels contain.
    return header + std::string(canvas.pixels().begin(), canvas.pixels().end());
}

}  // namespace ORVEX::web
