// Fuzz target: the run-record reader on arbitrary bytes, and what the grader does with a
// record it accepted: the goal checks of an exercise with a goal of every kind, and the
// picture of the run (drawn into a file of this process's work folder).

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "apps/grader/GoalCheck.h"
#include "apps/grader/RunPicture.h"
#include "formats/Exercise.h"
#include "formats/RunRecord.h"

namespace {

using ORVEX::formats::Goal;

// An exercise with one goal of each kind, about any robot and about robot 0.
ORVEX::formats::Exercise everyGoal() {
    ORVEX::formats::Exercise exercise;
    exercise.name = "fuzz";
    exercise.timeLimit = 10;
    const Goal::Kind kinds[] = {Goal::Kind::Reach, Goal::Kind::Visit,  Goal::Kind::Collect,
                                Goal::Kind::Walls, Goal::Kind::Line,   Goal::Kind::Robots,
                                Goal::Kind::Meet,  Goal::Kind::Signals};
    for (const Goal::Kind kind : kinds) {
        for (const int robot : {-1, 0}) {
            Goal goal;
            goal.kind = kind;
            goal.key = "goal";
            goal.robot = robot;
            goal.areas = {{0.5, 0.5, 0.3}, {-1, 1, 0.2}};
            goal.amount = kind == Goal::Kind::Line ? 0.5 : 1;
            exercise.goals.push_back(goal);
        }
    }
    return exercise;
}

std::string pictureFile() {
    return (std::filesystem::temp_directory_path() /
            ("orvex-record-fuzz-" + std::to_string(::getpid()) + ".png"))
        .string();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const ORVEX::formats::Exercise exercise = everyGoal();
    static const std::string picture = pictureFile();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    ORVEX::formats::RunRecord record;
    std::string error;
    if (!ORVEX::formats::parseRunRecord(bytes, record, error)) {
        return 0;
    }
    const std::vector<ORVEX::grader::GoalOutcome> goals =
        ORVEX::grader::checkGoals(exercise, record);
    ORVEX::grader::writeRunPicture(picture, record, exercise, goals, "fuzz", "", error);
    std::error_code ignored;
    std::filesystem::remove(picture, ignored);
    return 0;
}
