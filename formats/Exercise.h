#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ORVEX::formats {

// A circle on the track a goal is about, world units.
struct GoalArea {
    double x = 0;
    double y = 0;
    double radius = 0;
};

// One goal of an exercise, as its line in exercise.txt gives it (docs/exercises.md).
struct Goal {
    enum class Kind {
        Reach,    // a robot's centre comes within an area
        Visit,    // a robot's centre comes within each of several areas, in order
        Collect,  // at least `amount` entities collected
        Walls,    // at most `amount` wall contacts
        Line,     // a line sensor reads the floor line for at least `amount` of the time
        Robots,   // at least `amount` robots created
        Meet,     // two robots' centres come within `amount` of each other
        Signals,  // at least `amount` signals sent
    };
    Kind kind = Kind::Reach;
    int line = 0;    // line of exercise.txt
    int robot = -1;  // the robot it is about, by id (0: the first one created); -1: any
    std::vector<GoalArea> areas;  // Reach: one, Visit: the areas in order
    double amount = 0;
    std::string key;  // the key as written: "reach", "visit", ...
};

// An exercise folder: its settings and goals from exercise.txt.
struct Exercise {
    std::string directory;  // as given, without a trailing slash
    std::string name;       // the folder's own name
    std::string fileName;   // directory + "/exercise.txt"
    std::string trackFile;  // directory + "/" + the track key (default track.txt)
    // Folder of the exercise's robot definition files: the directory itself when it holds a
    // Robot<N>.txt file, else empty (the simulator's default).
    std::string robotDirectory;
    uint32_t seed = 1;
    double timeLimit = 0;  // simulated seconds
    double wallLimit = 0;  // wall-clock seconds for a graded run; 0: time limit + 30
    std::vector<Goal> goals;
};

// File name of the goals inside an exercise folder.
constexpr const char* kExerciseFileName = "exercise.txt";

// Reads `directory`/exercise.txt. False with one line "FILE:LINE: what is wrong" in `error`
// for an unknown key, a missing or superfluous value, a bad number, a key given twice, a
// missing time limit, a NUL byte in a line, or an exercise or track file that cannot be read
// as a regular file of at most kExerciseFileLimit / kTrackFileLimit bytes (util/FileAccess.h).
// A UTF-8 byte-order mark at the start of the file is skipped.
bool readExercise(const std::string& directory, Exercise& exercise, std::string& error);

// The goal's line as a short text: "reach (1.5, 0.5) r 0.3", "collect 3 by robot 1", ...
std::string describeGoal(const Goal& goal);

}  // namespace ORVEX::formats
