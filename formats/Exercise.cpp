/*
 * Turns an exercise folder into a checked Exercise and words its goals for people. readExercise
 * sets the paths first, because the error texts and the default track path are built from them,
 * then hands the lines to an ExerciseReader one at a time and calls finish after the last. The
 * reader fills the caller's Exercise directly and keeps the current line's fields and number and
 * the settings seen so far. The first failed check writes the error and returns false up to the
 * caller, which leaves the Exercise partly filled.
 */
#include "formats/Exercise.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "util/FileAccess.h"
#include "util/Tokenizer.h"

namespace ORVEX::formats {

namespace {

// Serves only the unknown-key message; the keys accepted are those in readLine and kGoalSyntax, so
// a new key has to be added here as well.
constexpr const char* kKnownKeys =
    "seed, time, wall, track, reach, visit, collect, walls, line, robots, meet, signals";

// What a goal key takes besides the optional robot field.
struct GoalSyntax {
    const char* key;
    Goal::Kind kind;
    const char* values;  // for the messages
    bool robotField;     // may name a robot
};

constexpr GoalSyntax kGoalSyntax[] = {
    {"reach", Goal::Kind::Reach, "x, y, radius", true},
    {"visit", Goal::Kind::Visit, "x, y, radius for each area", true},
    {"collect", Goal::Kind::Collect, "a number of entities", true},
    {"walls", Goal::Kind::Walls, "the most wall contacts allowed", true},
    {"line", Goal::Kind::Line, "a fraction of the time from 0 to 1", true},
    {"robots", Goal::Kind::Robots, "a number of robots", false},
    {"meet", Goal::Kind::Meet, "a distance", false},
    {"signals", Goal::Kind::Signals, "a number of signals", true},
};

// Blank text gives an empty string; without that case npos would go into substr and throw. Only
// spaces and tabs are cut.
std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return "";
    }
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// The whole field as a finite number.
bool toNumber(const std::string& field, double& out) {
    if (field.empty()) {
        return false;
    }
    // strtod reports a range error through errno and never clears it, so an old value has to be
    // reset first.
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod(field.c_str(), &end);
    // Refuses a value out of range such as 1e999, text left over as in "12abc", and inf or nan,
    // which strtod accepts. out is untouched then.
    if (errno != 0 || *end != '\0' || !std::isfinite(value)) {
        return false;
    }
    out = value;
    return true;
}

// The range test lets callers cast the value to an integer type afterwards. 2.5 fails because
// floor gives 2.
bool isWholeNumber(double value, double low, double high) {
    return value == std::floor(value) && value >= low && value <= high;
}

// Reads one exercise file line by line; the first error ends the reading.
class ExerciseReader {
  public:
    ExerciseReader(Exercise& exercise, std::string& error) : exercise_(exercise), error_(error) {}

    bool readLine(const std::string& text, int line) {
        line_ = line;
        const std::string content = trimmed(text);
        if (content.empty() || content[0] == '#') {
            return true;
        }
        Tokenizer tokenizer = Tokenizer::forDataFile();
        tokenizer.setText(content);
        fields_.clear();
        for (int i = 0; i < tokenizer.count(); ++i) {
            fields_.push_back(trimmed(tokenizer.token(i)));
        }
        const std::string key = fields_[0];
        if (key == "seed" || key == "time" || key == "wall" || key == "track") {
            return setting(key);
        }
        for (const GoalSyntax& syntax : kGoalSyntax) {
            if (key == syntax.key) {
                return goal(syntax);
            }
        }
        return fail("unknown key '" + key + "' (known: " + kKnownKeys + ")");
    }

    // Holds the checks that need the whole file, so it must run after the last readLine.
    bool finish(int lines) {
        line_ = std::max(lines, 1);
        if (seen_.count("time") == 0) {
            return fail("no 'time = SECONDS' line: the exercise needs a simulated time limit");
        }
        if (exercise_.goals.empty()) {
            return fail("no goal (reach, visit, collect, walls, line, robots, meet or signals)");
        }
        if (seen_.count("track") == 0) {
            exercise_.trackFile = exercise_.directory + "/track.txt";
        } else {
            // A bad track is reported at the line that named it; with the default name, the last
            // line of the file is given.
            line_ = seen_["track"];
        }
        std::string track;
        // Only the status matters and the text is dropped: a track that can't be read fails the
        // exercise here, not later when it is loaded.
        const FileStatus status = readRegularFile(exercise_.trackFile, kTrackFileLimit, track);
        if (status == FileStatus::Missing) {
            return fail("cannot read track file '" + exercise_.trackFile + "'");
        }
        if (status != FileStatus::Read) {
            return fail("cannot read track file '" + exercise_.trackFile +
                        "': " + fileStatusText(status, kTrackFileLimit));
        }
        return true;
    }

  private:
    bool fail(const std::string& what) {
        error_ = exercise_.fileName + ":" + std::to_string(line_) + ": " + what;
        return false;
    }

    // Goals don't pass through here, so a goal key may be repeated while a setting may not. finish
    // also looks in seen_ to tell whether time and track were given.
    bool once(const std::string& key) {
        const auto it = seen_.find(key);
        if (it != seen_.end()) {
            return fail("'" + key + "' is given twice (first on line " +
                        std::to_string(it->second) + ")");
        }
        seen_[key] = line_;
        return true;
    }

    // Value `index` (1 = the first after the key) of the line as a number.
    bool number(size_t index, double& out) {
        // index must be below fields_.size(); both callers check the number of values first.
        const std::string& field = fields_[index];
        if (field.empty()) {
            return fail("value " + std::to_string(index) + " of '" + fields_[0] + "' is missing");
        }
        if (!toNumber(field, out)) {
            return fail("'" + field + "' is not a number (value " + std::to_string(index) +
                        " of '" + fields_[0] + "')");
        }
        return true;
    }

    bool singleValue(const std::string& key) {
        if (fields_.size() < 2 || (fields_.size() == 2 && fields_[1].empty())) {
            return fail("'" + key + "' needs a value");
        }
        if (fields_.size() > 2) {
            return fail("'" + key + "' takes one value, not " + std::to_string(fields_.size() - 1));
        }
        return true;
    }

    // Duplicates are refused before the value is looked at, and singleValue guarantees that
    // fields_[1] exists for the code below.
    bool setting(const std::string& key) {
        if (!once(key) || !singleValue(key)) {
            return false;
        }
        if (key == "track") {
            exercise_.trackFile = exercise_.directory + "/" + fields_[1];
            return true;
        }
        double value = 0;
        if (!number(1, value)) {
            return false;
        }
        if (key == "seed") {
            // The upper bound is the largest uint32_t, which makes the cast below exact.
            if (!isWholeNumber(value, 0, 4294967295.0)) {
                return fail("the seed must be a whole number from 0 to 4294967295");
            }
            exercise_.seed = static_cast<uint32_t>(value);
        } else if (value <= 0 || value > 1e6) {
            // Shared by time and wall, so this test has to come before the branches that store
            // them: 0 is refused and 1000000 is still taken.
            return fail("'" + key + "' must be a number of seconds above 0 (at most 1000000)");
        } else if (key == "time") {
            exercise_.timeLimit = value;
        } else {
            exercise_.wallLimit = value;
        }
        return true;
    }

    // Takes the optional robot off the end of the line, checks the number of values left, and only
    // then converts them. With the fields visit, 0, 0, 1, 4, 2, 1, robot 3 there are 7 values;
    // robot 3 leaves 6, which make two areas. The goal joins the exercise only after every check
    // has passed.
    bool goal(const GoalSyntax& syntax) {
        Goal goal;
        goal.kind = syntax.kind;
        goal.key = syntax.key;
        goal.line = line_;
        size_t values = fields_.size() - 1;
        const std::string& last = fields_.back();
        // The test for values > 0 matters when the key robots is alone on its line: the last field
        // is then the key itself, which starts with "robot" too.
        if (values > 0 && (last == "any" || last.rfind("robot", 0) == 0)) {
            if (!syntax.robotField) {
                return fail("'" + goal.key + "' is about all robots and takes no robot");
            }
            if (last != "any") {
                double id = 0;
                // substr(5) drops the word robot and strtod skips the space after it, so "robot 3"
                // gives 3. A bare "robot" leaves an empty string and is refused.
                if (!toNumber(last.substr(5), id) || !isWholeNumber(id, 0, 1e6)) {
                    return fail("'" + last + "' is not a robot: write 'robot N' or 'any'");
                }
                goal.robot = static_cast<int>(id);
            }
            // With any, the robot stays at -1, but the field is still used up.
            --values;
        }
        const bool areas = goal.kind == Goal::Kind::Reach || goal.kind == Goal::Kind::Visit;
        const size_t wanted = areas ? 3 : 1;
        if (values == 0 || (values == 1 && fields_[1].empty())) {
            return fail("'" + goal.key + "' needs " + syntax.values);
        }
        // Visit takes any number of triples, the others an exact count: 6 values pass for visit
        // and 4 don't. Zero values were refused above, as 0 % 3 would pass here.
        if (goal.kind == Goal::Kind::Visit ? values % 3 != 0 : values != wanted) {
            return fail("'" + goal.key + "' needs " + syntax.values + ", it has " +
                        std::to_string(values) + (values == 1 ? " value" : " values"));
        }
        std::vector<double> numbers(values);
        for (size_t i = 0; i < values; ++i) {
            if (!number(i + 1, numbers[i])) {
                return false;
            }
        }
        if (areas) {
            for (size_t i = 0; i < values; i += 3) {
                if (numbers[i + 2] <= 0) {
                    return fail("the radius of an area must be above 0");
                }
                goal.areas.push_back({numbers[i], numbers[i + 1], numbers[i + 2]});
            }
        } else {
            goal.amount = numbers[0];
            // Line and Meet take fractions. The other kinds in this branch count things; 0 passes,
            // so walls can ask for no contact at all.
            const bool whole = goal.kind != Goal::Kind::Line && goal.kind != Goal::Kind::Meet;
            if (whole && !isWholeNumber(goal.amount, 0, 1e9)) {
                return fail("'" + goal.key + "' needs a whole number of 0 or more");
            }
            if (goal.kind == Goal::Kind::Line && (goal.amount < 0 || goal.amount > 1)) {
                return fail("'line' needs a fraction from 0 to 1");
            }
            if (goal.kind == Goal::Kind::Meet && goal.amount <= 0) {
                return fail("'meet' needs a distance above 0");
            }
        }
        exercise_.goals.push_back(goal);
        return true;
    }

    Exercise& exercise_;
    std::string& error_;
    int line_ = 0;
    std::vector<std::string> fields_;
    std::map<std::string, int> seen_;  // setting key -> its line
};

std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

std::string area(const GoalArea& area) {
    return "(" + number(area.x) + ", " + number(area.y) + ")";
}

}  // namespace

bool readExercise(const std::string& directory, Exercise& exercise, std::string& error) {
    exercise = Exercise();
    exercise.directory = directory;
    // A lone "/" is kept, as cutting it would turn the root into an empty path.
    while (exercise.directory.size() > 1 && exercise.directory.back() == '/') {
        exercise.directory.pop_back();
    }
    exercise.name = std::filesystem::path(exercise.directory).filename().string();
    // The path "." doesn't tell the folder's name. Made absolute and normalised, /a/b/. becomes
    // /a/b/, whose last part is empty, hence the step to the parent /a/b and its name b.
    if (exercise.name.empty() || exercise.name == ".") {
        exercise.name = std::filesystem::absolute(exercise.directory)
                            .lexically_normal()
                            .parent_path()
                            .filename()
                            .string();
    }
    exercise.fileName = exercise.directory + "/" + kExerciseFileName;
    std::string content;
    const FileStatus status = readRegularFile(exercise.fileName, kExerciseFileLimit, content);
    if (status != FileStatus::Read) {
        error = exercise.fileName + ":0: cannot read the exercise file";
        if (status != FileStatus::Missing) {
            error += ": " + fileStatusText(status, kExerciseFileLimit);
        }
        return false;
    }
    stripByteOrderMark(content);
    ExerciseReader reader(exercise, error);
    int line = 0;
    // A newline at the very end starts no further line, and a last line without one is still read.
    for (size_t start = 0; start < content.size();) {
        size_t end = content.find('\n', start);
        if (end == std::string::npos) {
            end = content.size();
        }
        std::string text = content.substr(start, end - start);
        start = end + 1;
        ++line;
        // trimmed keeps a carriage return, so a file with CRLF endings would carry it into the
        // last field.
        if (!text.empty() && text.back() == '\r') {
            text.pop_back();
        }
        // toNumber works on C strings, where a NUL ends the text: 5 followed by a NUL and more
        // would pass as 5.
        if (text.find('\0') != std::string::npos) {
            error = exercise.fileName + ":" + std::to_string(line) + ": a NUL byte in the line";
            return false;
        }
        if (!reader.readLine(text, line)) {
            return false;
        }
    }
    if (!reader.finish(line)) {
        return false;
    }
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(exercise.directory, ignored)) {
        const std::string file = entry.path().filename().string();
        // Robot.txt itself has 9 characters and is left out; Robot7.txt has 10 and counts.
        if (file.rfind("Robot", 0) == 0 && file.size() > 9 &&
            file.compare(file.size() - 4, 4, ".txt") == 0) {
            exercise.robotDirectory = exercise.directory;
            break;
        }
    }
    return true;
}

// Expects a goal as ExerciseReader makes it: Reach reads areas[0] without looking at the size.
std::string describeGoal(const Goal& goal) {
    std::string text = goal.key;
    switch (goal.kind) {
        case Goal::Kind::Reach:
            text += " " + area(goal.areas[0]) + " within " + number(goal.areas[0].radius);
            break;
        case Goal::Kind::Visit:
            for (size_t i = 0; i < goal.areas.size(); ++i) {
                text += (i == 0 ? " " : " then ") + area(goal.areas[i]);
            }
            break;
        case Goal::Kind::Walls:
            text += goal.amount == 0 ? ": none" : ": at most " + number(goal.amount);
            break;
        case Goal::Kind::Line:
            text += ": " + number(goal.amount * 100) + "% of the time";
            break;
        case Goal::Kind::Meet:
            text += " within " + number(goal.amount);
            break;
        // Collect, Robots and Signals share one form, such as "collect: at least 3".
        default:
            text += ": at least " + number(goal.amount);
            break;
    }
    // Robot 0 is a real robot, so only a negative id goes unmentioned.
    if (goal.robot >= 0) {
        text += " (robot " + std::to_string(goal.robot) + ")";
    }
    return text;
}

}  // namespace ORVEX::formats
