// Reading exercise files: the settings and goals of a good file, and the one-line
// "FILE:LINE: what is wrong" for every kind of mistake.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "formats/Exercise.h"
#include "tests/support/TempDirectory.h"

namespace ORVEX::formats {
namespace {

// Writes the text as exercise.txt beside a one-line track.txt, then reads the folder, so a text
// that names no track still finds one and fails only for its own mistake. A second call on the
// same folder writes the same two files again.
bool readText(const support::TempDirectory& folder, const std::string& text,
              formats::Exercise& exercise, std::string& error) {
    folder.write("exercise.txt", text);
    folder.write("track.txt", "shape = line, 0, 0, 1, 0\n");
    return formats::readExercise(folder.path(), exercise, error);
}

TEST(ExerciseFile, ReadsSettingsAndEveryKindOfGoal) {
    support::TempDirectory folder;
    formats::Exercise exercise;
    std::string error;
    ASSERT_TRUE(readText(folder,
                         "# a comment\n\nseed = 42\ntime = 30\nwall = 12\n"
                         "reach = 1.5, 0.5, 0.3\n"
                         "visit = 0, 0, 0.1, 1, 1, 0.2, robot 1\n"
                         "collect = 3, any\nwalls = 0\nline = 0.75, robot 0\nrobots = 2\n"
                         "meet = 0.4\nsignals = 1, robot 1\n",
                         exercise, error))
        << error;
    EXPECT_EQ(exercise.seed, 42u);
    EXPECT_EQ(exercise.timeLimit, 30);
    EXPECT_EQ(exercise.wallLimit, 12);
    // The text names no track, so the reader falls back to track.txt in the exercise folder.
    EXPECT_EQ(exercise.trackFile, folder.path() + "/track.txt");
    EXPECT_TRUE(exercise.robotDirectory.empty());
    // Goals keep the order of the file: reach, visit, collect, walls, line, robots, meet, signals,
    // at indexes 0 to 7.
    ASSERT_EQ(exercise.goals.size(), 8u);
    EXPECT_EQ(exercise.goals[0].kind, formats::Goal::Kind::Reach);
    // A goal without a robot reads as -1, the same value that 'any' gives the collect goal below.
    EXPECT_EQ(exercise.goals[0].robot, -1);
    EXPECT_EQ(exercise.goals[0].line, 6);
    // Six numbers make two areas of x, y, radius; the trailing robot 1 is not counted among them.
    ASSERT_EQ(exercise.goals[1].areas.size(), 2u);
    EXPECT_EQ(exercise.goals[1].areas[1].radius, 0.2);
    EXPECT_EQ(exercise.goals[1].robot, 1);
    EXPECT_EQ(exercise.goals[2].robot, -1);
    EXPECT_EQ(exercise.goals[4].amount, 0.75);
    EXPECT_EQ(exercise.goals[4].robot, 0);
    EXPECT_EQ(formats::describeGoal(exercise.goals[0]), "reach (1.5, 0.5) within 0.3");
    EXPECT_EQ(formats::describeGoal(exercise.goals[3]), "walls: none");
}

TEST(ExerciseFile, RobotFilesInTheFolderAreTheExercisesOwn) {
    support::TempDirectory folder;
    // The robot file must be there before the read: its presence is what makes robotDirectory the
    // exercise folder instead of empty.
    folder.write("Robot0.txt", "shape = circle, 0, 0, 0.125\n");
    formats::Exercise exercise;
    std::string error;
    ASSERT_TRUE(readText(folder, "time = 5\nrobots = 1\n", exercise, error)) << error;
    EXPECT_EQ(exercise.robotDirectory, folder.path());
    EXPECT_EQ(exercise.seed, 1u);  // the default seed
}

TEST(ExerciseFile, MistakesNameTheFileAndLine) {
    struct Case {
        const char* text;
        const char* expected;  // after "FILE:"
    };
    // A mistake in a line is reported at that line, and a repeated key at its second use. What is
    // missing from the file as a whole is reported at the last line: seed, blank line, robots
    // gives 3 for the absent time. A bad line comes before such a gap, so seed = 1.5 is reported
    // although time is missing too.
    const Case cases[] = {
        {"time = 5\nspeed = 3\n", "2: unknown key 'speed'"},
        {"time = 5\nReach = 1, 1, 1\n", "2: unknown key 'Reach'"},
        {"time =\nrobots = 1\n", "1: 'time' needs a value"},
        {"time = 5\nreach = 1, 1\n", "2: 'reach' needs x, y, radius, it has 2 values"},
        {"time = 5\nreach = 1, , 1\n", "2: value 2 of 'reach' is missing"},
        {"time = 5\nreach = 1, 1x, 1\n", "2: '1x' is not a number (value 2 of 'reach')"},
        {"time = 5\nvisit = 1, 1, 1, 2\n", "2: 'visit' needs x, y, radius for each area, it has 4"},
        {"time = 5\ncollect = 2.5\n", "2: 'collect' needs a whole number of 0 or more"},
        {"time = 5\nline = 1.5\n", "2: 'line' needs a fraction from 0 to 1"},
        {"time = 5\nreach = 1, 1, 0\n", "2: the radius of an area must be above 0"},
        {"time = 5\nrobots = 2, robot 1\n", "2: 'robots' is about all robots and takes no robot"},
        {"time = 5\ncollect = 2, robotx\n", "2: 'robotx' is not a robot: write 'robot N' or 'any'"},
        {"time = 5\ntime = 6\nrobots = 1\n", "2: 'time' is given twice (first on line 1)"},
        {"time = -1\nrobots = 1\n", "1: 'time' must be a number of seconds above 0"},
        {"seed = 1.5\n", "1: the seed must be a whole number"},
        {"time = 5, 6\n", "1: 'time' takes one value, not 2"},
        {"seed = 3\n\nrobots = 1\n", "3: no 'time = SECONDS' line"},
        {"time = 5\n", "1: no goal"},
        {"time = 5\ntrack = nowhere.txt\nrobots = 1\n", "2: cannot read track file"},
        {"time = 5\ntrack = .\nrobots = 1\n", "2: cannot read track file '"},
        {"\xEF\xBB\xBFtime = 5\n\xEF\xBB\xBFrobots = 1\n", "2: unknown key '\xEF\xBB\xBFrobots'"},
    };
    for (const Case& c : cases) {
        support::TempDirectory folder;
        formats::Exercise exercise;
        std::string error;
        EXPECT_FALSE(readText(folder, c.text, exercise, error)) << c.text;
        const std::string prefix = folder.path() + "/exercise.txt:";
        // With position 0, rfind can match only at the start and then returns 0, so the message
        // has to begin with the expected text and may go on after it.
        EXPECT_EQ(error.rfind(prefix + c.expected, 0), 0u) << c.text << "\n  gave: " << error;
    }
}

TEST(ExerciseFile, AByteOrderMarkLeadsTheFileANulByteIsRefused) {
    support::TempDirectory folder;
    formats::Exercise exercise;
    std::string error;
    EXPECT_TRUE(readText(folder, "\xEF\xBB\xBFtime = 5\nrobots = 1\n", exercise, error)) << error;
    EXPECT_EQ(exercise.timeLimit, 5);
    using namespace std::string_literals;
    // The s suffix keeps the NUL and the text after it; a plain literal turned into a string would
    // end at the NUL and read as a good file.
    EXPECT_FALSE(readText(folder, "time = 5\nrobots = 1\0 # hidden\n"s, exercise, error));
    EXPECT_EQ(error, folder.path() + "/exercise.txt:2: a NUL byte in the line");
}

// An exercise file that is no regular file is refused at once, never waited for or read on.
TEST(ExerciseFile, SpecialExerciseFilesAreRefusedWithoutWaiting) {
    // Reading /dev/zero would never end, and opening a pipe that has no writer would block, so the
    // kind of file has to be checked before its content is read.
    for (const char* target : {"/dev/zero", "/dev/null", "fifo", "folder"}) {
        support::TempDirectory folder;
        const std::string file = folder.path() + "/exercise.txt";
        const std::string name = target;
        if (name == "fifo") {
            ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
        } else if (name == "folder") {
            ASSERT_EQ(::mkdir(file.c_str(), 0700), 0);
        } else {
            ASSERT_EQ(::symlink(target, file.c_str()), 0);
        }
        formats::Exercise exercise;
        std::string error;
        EXPECT_FALSE(formats::readExercise(folder.path(), exercise, error));
        EXPECT_EQ(error, file + ":0: cannot read the exercise file: not a regular file") << target;
    }
}

TEST(ExerciseFile, MissingFolderOrFileIsRefused) {
    formats::Exercise exercise;
    std::string error;
    // Called directly, because readText would write the files whose absence is tested.
    EXPECT_FALSE(formats::readExercise("/nonexistent/exercise", exercise, error));
    EXPECT_NE(error.find("/nonexistent/exercise/exercise.txt:0:"), std::string::npos) << error;
}

}  // namespace
}  // namespace ORVEX::formats
