// The real grader, simulators and interpreters on the shipped exercises: every reference
// solution passes and every wrong script fails for the reason it states; grading twice gives
// the same result, record and picture; scripts that crash, never connect, loop or flood fail
// with that reason without stopping the batch; shards merge into the whole; exercise file
// errors end with exit code 2.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "apps/grader/Report.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDirectory.h"

namespace ORVEX::grader {
namespace {

// Runs the built grader as a child process in a temporary folder and judges it from outside, by
// its exit code, its output and the files it leaves. grade() starts a batch, readReport() parses
// the JSON it wrote, and failedGoals() reduces a result to a set that can be compared. Relative
// names on the command line belong to the temporary folder, so reports are read from there once
// the run has ended. Exit code 0 stands for a batch that passed, 1 for one with a failed script
// and 2 for input that could not be used.
const std::string kExercises = std::string(ORVEX_SOURCE_DIR) + "/exercises";
const std::string kGrader = std::string(ORVEX_BINARY_DIR) + "/bin/OrvexGrader";
const std::string kSimulator = std::string(ORVEX_BINARY_DIR) + "/bin/OrvexSimulator";
// Four minutes for a whole batch, since the scripts run against the real simulator. Tests that
// expect an immediate refusal pass a much shorter limit of their own, so that a hang shows up as a
// failure.
constexpr int kTimeoutMs = 240000;

// A file that cannot be opened gives an empty string, not an error. Two missing files therefore
// compare equal, which is why callers also check the size or the exact text.
std::string fileBytes(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Runs the grader in `folder` with `args` (scripts, options); its report in report.json.
support::ProgramRun grade(const support::TempDirectory& folder, std::vector<std::string> args) {
    // `args` is a copy, so putting the program in front leaves the caller's vector as it was.
    args.insert(args.begin(), kGrader);
    // The last argument labels the run: its standard error ends up in "grader.err" in the folder,
    // where the exercise error test reads it.
    return support::runProgram(args, folder.path(), "", kTimeoutMs, "grader");
}

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. After a failed
// read the caller still gets a report, so tests assert the number of results before they index
// into them.
BatchReport readReport(const std::string& file) {
    BatchReport report;
    std::string error;
    EXPECT_TRUE(readJsonReport(file, report, error)) << error;
    return report;
}

// The keys of the goals a result failed ("walls", "visit", ...).
std::set<std::string> failedGoals(const ScriptResult& result) {
    std::set<std::string> keys;
    for (const GoalOutcome& goal : result.goals) {
        if (!goal.met) {
            // Cuts the goal's text at the first space or colon, so "walls: none" becomes "walls".
            // Text with neither is kept whole, because substr() with npos takes everything.
            // Several failed goals with the same key count once in the set.
            keys.insert(goal.goal.substr(0, goal.goal.find_first_of(" :")));
        }
    }
    return keys;
}

// Each exercise is graded as one batch of its solution and its wrong scripts. The sets are
// compared for equality, so a wrong script that fails an additional goal breaks the test just as
// one that fails too few. A new wrong script has to be entered in the table here to be covered.
TEST(Grader, SolutionsPassAndWrongScriptsFailForTheirStatedReasons) {
    // For each exercise, each wrong script and the goals it says it fails.
    const std::map<std::string, std::map<std::string, std::set<std::string>>> expected = {
        {"square", {{"wrong/turns-right.txt", {"visit"}}, {"wrong/one-side.txt", {"visit"}}}},
        {"walls", {{"wrong/straight.txt", {"walls"}}}},
        {"line",
         {{"wrong/straight-on.txt", {"line", "walls"}},
          {"wrong/no-line-sensor.txt", {"line", "walls"}}}},
        {"collect", {{"wrong/top-only.txt", {"collect"}}}},
        {"meet", {{"wrong/no-signals.txt", {"signals", "meet"}}}},
    };
    for (const auto& [exercise, wrongs] : expected) {
        // A new folder for each exercise keeps its report and pictures apart from those of the
        // exercise before.
        support::TempDirectory folder;
        std::vector<std::string> args = {"--exercise", kExercises + "/" + exercise, "--report",
                                         "report.json",
                                         kExercises + "/" + exercise + "/solution.txt"};
        for (const auto& [script, goals] : wrongs) {
            args.push_back(kExercises + "/" + exercise + "/" + script);
        }
        const support::ProgramRun run = grade(folder, args);
        // The exit code is 1 although the solution passes, because each of these batches also
        // holds at least one wrong script.
        EXPECT_EQ(run.exitCode, 1) << exercise << "\n" << run.output;
        const BatchReport report = readReport(folder.path() + "/report.json");
        // The extra one is the solution. A mismatch ends the whole test, including the exercises
        // still to come.
        ASSERT_EQ(report.results.size(), wrongs.size() + 1) << exercise;
        EXPECT_EQ(report.exercise, exercise);
        for (const ScriptResult& result : report.results) {
            // Strips the exercise's folder from the absolute path. The 2 stands for the slashes
            // before and after the exercise name: for "square" the prefix is kExercises plus
            // "/square/", 6 + 2 characters longer than kExercises, which leaves
            // "wrong/one-side.txt".
            const std::string relative =
                result.script.substr(kExercises.size() + exercise.size() + 2);
            // The wrong scripts are wrong in what they make the robot do, not in how they are
            // written, so the check has nothing to say about them either.
            EXPECT_TRUE(result.checkMessages.empty()) << result.script;
            if (relative == "solution.txt") {
                EXPECT_TRUE(result.passed()) << exercise << "\n" << run.output;
                // A relative path would be looked up from this test's working directory, not from
                // the grader's, so the path read back must be usable from here.
                EXPECT_TRUE(std::filesystem::exists(result.pictureFile)) << result.pictureFile;
                continue;
            }
            EXPECT_FALSE(result.passed()) << result.script;
            // An empty problem means that the run itself went well and the script failed on its
            // goals alone.
            EXPECT_EQ(result.problem, "") << result.script;
            // at() throws for a script that is not in the table, so an unexpected name cannot pass
            // unnoticed.
            EXPECT_EQ(failedGoals(result), wrongs.at(relative)) << result.script << "\n"
                                                                << run.output;
        }
    }
}

TEST(Grader, GradingTwiceGivesTheSameResultRecordAndPicture) {
    support::TempDirectory folder;
    const std::string script = kExercises + "/walls/solution.txt";
    std::string tables[2];
    for (int i = 0; i < 2; ++i) {
        const std::string out = "run" + std::to_string(i);
        // No --exercise is given, so the grader has to find the exercise by itself. Each round
        // gets its own output folder and report, so the second cannot overwrite what the first is
        // compared with.
        const support::ProgramRun run =
            grade(folder, {"--out", out, "--report", out + ".json", script,
                           kExercises + "/walls/wrong/straight.txt"});
        EXPECT_EQ(run.exitCode, 1) << run.output;
        // The reports are compared as formatted tables, so what has to agree is what the table
        // prints, not each field of the JSON.
        tables[i] = formatTable(readReport(folder.path() + "/" + out + ".json"));
    }
    EXPECT_EQ(tables[0], tables[1]);
    // Output names come from the path below the scripts' common folder: "wrong/straight.txt"
    // becomes "wrong-straight".
    for (const char* file :
         {"solution.rec", "solution.png", "wrong-straight.rec", "wrong-straight.png"}) {
        const std::string first = fileBytes(folder.path() + "/run0/" + file);
        // Without this, two missing files would both read as empty and pass the comparison below.
        EXPECT_GT(first.size(), 100u) << file;
        EXPECT_EQ(first, fileBytes(folder.path() + "/run1/" + file)) << file;
    }
}

// A script that meets every goal and then stops with an error (the interpreter's exit code
// 1) is graded by its goals. (The exercise's own solution is hidden from graded scripts, so
// the script runs a copy beside it.)
TEST(Grader, AnErrorAfterTheGoalsLeavesTheGrade) {
    support::TempDirectory folder;
    folder.write("square.txt", fileBytes(kExercises + "/square/solution.txt"));
    folder.write("late-error.txt", "begin\n    (file square.txt)\n    (/ 1 0)\nend\n");
    const support::ProgramRun run = grade(folder, {"--exercise", kExercises + "/square", "--report",
                                                   "report.json", "late-error.txt"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const BatchReport report = readReport(folder.path() + "/report.json");
    ASSERT_EQ(report.results.size(), 1u);
    EXPECT_EQ(report.results[0].problem, "");
    EXPECT_TRUE(report.results[0].passed());
}

TEST(Grader, ScriptsThatMisbehaveFailWithTheirReasonAndTheBatchGoesOn) {
    support::TempDirectory folder;
    folder.write("quiet.txt", "print_one_line (string \"no robot today\")\n");
    folder.write("stuck.txt", "while 1 nop\n");
    folder.write("flood.txt",
                 "begin (orvex::connect 0) (orvex::add_robot bob 0)\n"
                 "    (while 1 (orvex::move_command bob 1)))\n");
    folder.write("idle.txt", "begin (orvex::connect 0) (orvex::add_robot bob 0) (while 1 nop))\n");
    const support::ProgramRun run =
        grade(folder, {"--exercise", kExercises + "/square", "--wall-limit", "4", "--report",
                       "report.json", "quiet.txt", "stuck.txt", "flood.txt", "idle.txt"});
    EXPECT_EQ(run.exitCode, 1) << run.output;
    const BatchReport report = readReport(folder.path() + "/report.json");
    ASSERT_EQ(report.results.size(), 4u);
    std::map<std::string, ScriptResult> by;
    for (const ScriptResult& result : report.results) {
        by[result.script] = result;
        EXPECT_FALSE(result.passed()) << result.script;
    }
    EXPECT_EQ(by["quiet.txt"].problem, "the script never connected to the simulator");
    EXPECT_EQ(by["stuck.txt"].problem, "the script never connected to the simulator");
    EXPECT_LT(by["stuck.txt"].wallSeconds, 12);
    // A flood of moves either uses up the simulated time (each message is a frame) or, when
    // it outruns the simulator by far, gets its connection dropped: which comes first depends
    // on the machine, but either is reported for what it is.
    if (by["flood.txt"].endReason == "disconnect") {
        EXPECT_EQ(by["flood.txt"].problem, "the simulator dropped the script's connection");
    } else {
        EXPECT_EQ(by["flood.txt"].endReason, "time limit");
        EXPECT_EQ(by["flood.txt"].problem, "");
    }
    // A script that only computes advances the world by its work, one frame per 100000
    // statements, not by the wall clock: it runs into the wall-clock limit before the
    // simulated time runs out.
    EXPECT_EQ(by["idle.txt"].problem.rfind("stopped at the wall-clock limit of 4 s", 0), 0u)
        << by["idle.txt"].problem;
    EXPECT_GT(by["idle.txt"].simulatedSeconds, 0.0);
}

TEST(Grader, AnInterpreterThatCrashesIsReportedAsSuch) {
    support::TempDirectory folder;
    // An interpreter that connects nowhere and dies of a segmentation fault: a shell script,
    // so unconfined (a confined run has no shell); the sandbox's way of passing on a signal
    // is tested in ConfinementTest.
    folder.write("bin/OrvexInterpreter",
                 "#!/bin/sh\n[ \"$1\" = --check ] && exit 0\nkill -SEGV $$\n");
    std::filesystem::permissions(folder.path() + "/bin/OrvexInterpreter",
                                 std::filesystem::perms::owner_all);
    std::filesystem::create_symlink(kSimulator, folder.path() + "/bin/OrvexSimulator");
    folder.write("s.txt", "print 1\n");
    const int code =
        support::shell("cd '" + folder.path() + "' && ORVEX_BIN_DIR='" + folder.path() + "/bin' '" +
                       kGrader + "' --unconfined --exercise '" + kExercises +
                       "/square' --report r.json s.txt >/dev/null 2>&1");
    EXPECT_EQ(code, 1);
    const BatchReport report = readReport(folder.path() + "/r.json");
    ASSERT_EQ(report.results.size(), 1u);
    EXPECT_EQ(report.results[0].problem.rfind("the script never connected to the simulator; "
                                              "the interpreter crashed (signal 11",
                                              0),
              0u)
        << report.results[0].problem;
}

TEST(Grader, ShardsMergeIntoTheWholeBatch) {
    support::TempDirectory folder;
    std::vector<std::string> scripts = {kExercises + "/square/solution.txt",
                                        kExercises + "/square/wrong/one-side.txt",
                                        kExercises + "/square/wrong/turns-right.txt"};
    // Shards count from 1. The three scripts split into contiguous parts: shard 1/2 gets the
    // solution, shard 2/2 the two wrong scripts.
    for (int i = 1; i <= 2; ++i) {
        std::vector<std::string> args = {"--no-pictures", "--shard", std::to_string(i) + "/2",
                                         "--report", "part" + std::to_string(i) + ".json"};
        args.insert(args.end(), scripts.begin(), scripts.end());
        grade(folder, args);
    }
    EXPECT_EQ(readReport(folder.path() + "/part1.json").results.size(), 1u);
    EXPECT_EQ(readReport(folder.path() + "/part2.json").results.size(), 2u);
    // The parts are named in reverse on purpose of the check below: the solution, from part 1,
    // must still come before "one-side.txt", from part 2, so the merged order does not depend on
    // the order of the arguments.
    const support::ProgramRun merged =
        grade(folder, {"--merge", "part2.json", "part1.json", "--report", "all.csv"});
    EXPECT_EQ(merged.exitCode, 1);
    EXPECT_NE(merged.output.find("Exercise square: 3 scripts, 1 passed"), std::string::npos)
        << merged.output;
    const std::string csv = fileBytes(folder.path() + "/all.csv");
    EXPECT_LT(csv.find("solution.txt,pass"), csv.find("one-side.txt,FAIL")) << csv;
}

// A class folder, a folder per exercise: one call grades them all into one table, and the
// parts of a sharded class merge into the same table.
TEST(Grader, AClassIsGradedInOneCallAndItsPartsMergeIntoTheSameTable) {
    support::TempDirectory folder;
    folder.write("class1/square/alice.txt", fileBytes(kExercises + "/square/solution.txt"));
    folder.write("class1/square/bob.txt", fileBytes(kExercises + "/square/wrong/one-side.txt"));
    folder.write("class1/square/helpers/not-graded.txt", "print 1\n");
    folder.write("class1/line/carol.txt", fileBytes(kExercises + "/line/solution.txt"));
    folder.write("class1/line/dan.py", fileBytes(kExercises + "/line/solution.py"));
    folder.write("class1/notes.md", "not an exercise\n");
    // The class's exercises are found by name beside the grader.
    const support::ProgramRun whole =
        grade(folder, {"--class", "class1", "--no-pictures", "--report", "class.csv"});
    EXPECT_EQ(whole.exitCode, 1) << whole.output;
    EXPECT_EQ(whole.output.rfind("Class class1: 2 exercises, 4 scripts, 3 passed\n\n"
                                 "Exercise line: 2 scripts, 2 passed\n",
                                 0),
              0u)
        << whole.output;
    EXPECT_NE(whole.output.find("\nExercise square: 2 scripts, 1 passed\n"), std::string::npos);
    EXPECT_NE(fileBytes(folder.path() + "/class.csv").find("\nsquare,class1/square/bob.txt,FAIL"),
              std::string::npos);
    for (int i = 1; i <= 2; ++i) {
        const std::string part = std::to_string(i);
        grade(folder, {"--class", "class1", "--no-pictures", "--shard", part + "/2", "--out",
                       "grading/part" + part, "--report", "part" + part + ".json"});
    }
    const support::ProgramRun merged = grade(folder, {"--merge", "part1.json", "part2.json"});
    EXPECT_EQ(merged.exitCode, 1);
    EXPECT_EQ(merged.output, whole.output);
    const support::ProgramRun half = grade(folder, {"--merge", "part2.json"});
    EXPECT_EQ(half.exitCode, 2);
    EXPECT_EQ(fileBytes(folder.path() + "/grader.err"),
              "OrvexGrader: --merge: part 1 of 2 is missing: the merge would leave out their "
              "scripts\n");
    folder.write("class1/nothing/x.txt", "print 1\n");
    EXPECT_EQ(grade(folder, {"--class", "class1"}).exitCode, 2);
    EXPECT_NE(fileBytes(folder.path() + "/grader.err").find("is named after no exercise"),
              std::string::npos);
}

// A run the grader cannot carry out is its own failure, not the script's: exit code 3.
TEST(Grader, ProgramsThatDoNotStartEndWithExitCodeThree) {
    support::TempDirectory folder;
    // Unconfined: the confinement probe would find no interpreter to confine first.
    const support::ProgramRun run = support::runProgram(
        {"/usr/bin/env", "ORVEX_BIN_DIR=" + folder.path() + "/none", kGrader, "--unconfined",
         "--no-pictures", "--no-check", kExercises + "/square/solution.txt"},
        folder.path(), "", kTimeoutMs, "fault");
    EXPECT_EQ(run.exitCode, 3) << run.output;
    EXPECT_NE(run.output.find("    run: the simulator could not start"), std::string::npos)
        << run.output;
}

// Script names with any characters are graded as they are; a link out of the folder is
// never read; a line feed in a name is shown escaped in the table.
TEST(Grader, ScriptNamesOfAnyCharactersAndLinksOutOfTheFolder) {
    support::TempDirectory folder;
    const std::string solution = fileBytes(kExercises + "/square/solution.txt");
    // Names with quotes, a shell substitution, a leading dash, letters outside ASCII and a line
    // feed. They all hold the same passing solution, so a failure can come from nothing but the
    // handling of the name.
    const std::vector<std::string> names = {"square (1).txt", "say \"hi\".txt", "$(id).txt",
                                            "-lead.txt",      "ünïcöde.txt",    "two\nlines.txt"};
    std::vector<std::string> args = {
        "--exercise", kExercises + "/square", "--no-pictures", "--report", "r.json", "--out",
        "out"};
    for (const std::string& name : names) {
        folder.write("in/" + name, solution);
        // The folder's path goes in front, so "-lead.txt" does not reach the option parser as a
        // word that begins with a dash.
        args.push_back(folder.path() + "/in/" + name);
    }
    // /etc/passwd is readable by all users and has a line that begins with "root:", which makes a
    // leak easy to find in the outputs below.
    ASSERT_EQ(::symlink("/etc/passwd", (folder.path() + "/in/link.txt").c_str()), 0);
    args.push_back(folder.path() + "/in/link.txt");
    const support::ProgramRun run = grade(folder, args);
    // The link is the one script that fails, and it alone turns the exit code to 1.
    EXPECT_EQ(run.exitCode, 1) << run.output;
    const BatchReport report = readReport(folder.path() + "/r.json");
    ASSERT_EQ(report.results.size(), names.size() + 1);
    for (const ScriptResult& result : report.results) {
        if (result.name == "link") {
            EXPECT_EQ(result.problem,
                      "the script is a symbolic link to a file outside its folder; it was not "
                      "read");
            // Check messages can quote words of a script, so there must be none for a file that
            // was not to be read.
            EXPECT_TRUE(result.checkMessages.empty());
        } else {
            EXPECT_TRUE(result.passed()) << result.script << ": " << result.problem;
        }
    }
    EXPECT_EQ(fileBytes(folder.path() + "/r.json").find("root:"), std::string::npos);
    EXPECT_EQ(run.output.find("root:"), std::string::npos);
    EXPECT_NE(run.output.find("in/two\\nlines.txt"), std::string::npos) << run.output;
    // The log keeps what the script printed, without the line every connection leaves.
    const std::string log = fileBytes(folder.path() + "/out/square (1).log");
    EXPECT_FALSE(log.empty());
    EXPECT_EQ(log.find("closing socket."), std::string::npos) << log;
    EXPECT_EQ(run.output.find("two\nlines"), std::string::npos) << run.output;
}

// A script that prints far more than a log keeps: the log has its first lines and its last
// ones (where it failed), with a line saying how much was cut between them.
TEST(Grader, ALongLogKeepsItsStartAndItsEnd) {
    support::TempDirectory folder;
    folder.write("chatty.txt",
                 "begin\n"
                 "    (print_one_line (string \"FIRST LINE\")) (print_new_line 0)\n"
                 "    (new integer i)\n"
                 "    (while (comp.lt (get i) 6000)\n"
                 "        (set i (+ (get i) 1))\n"
                 "        (print_one_line (string \"a line of about a hundred bytes of output, "
                 "written again and again by this chatty script\"))\n"
                 "        (print_new_line 0))\n"
                 "    (print_one_line (string \"LAST LINE\")) (print_new_line 0)\n"
                 "end\n");
    const support::ProgramRun run = grade(folder, {"--exercise", kExercises + "/square",
                                                   "--no-pictures", "--no-check", "chatty.txt"});
    EXPECT_EQ(run.exitCode, 1) << run.output;
    const std::string log = fileBytes(folder.path() + "/grading/chatty.log");
    EXPECT_EQ(log.find("FIRST LINE\n"), 0u) << log.substr(0, 200);
    EXPECT_NE(log.find("LAST LINE\n"), std::string::npos) << log.substr(log.size() - 200);
    EXPECT_NE(log.find(" bytes cut here ...]\n"), std::string::npos);
    EXPECT_LE(log.size(), 256u * 1024 + 100);
}

// Parts that are no regular file end the merge with exit code 2 and one line, at once.
TEST(Grader, UnreadableMergePartsAndExerciseFilesEndWithExitCodeTwo) {
    support::TempDirectory folder;
    // Opening a FIFO for reading normally waits until a writer comes, and /dev/zero never ends.
    // The kind of file must therefore be found out before its contents are read, or the run hits
    // the 10 second limit.
    ASSERT_EQ(::mkfifo((folder.path() + "/fifo.json").c_str(), 0600), 0);
    // Writing a file below it is what creates the directory "dir".
    folder.write("dir/x", "");
    const std::pair<const char*, std::string> cases[] = {
        {"dir", "OrvexGrader: cannot read report 'dir': not a regular file\n"},
        {"/dev/zero", "OrvexGrader: cannot read report '/dev/zero': not a regular file\n"},
        {"fifo.json", "OrvexGrader: cannot read report 'fifo.json': not a regular file\n"},
        {"none.json", "OrvexGrader: cannot read report 'none.json'\n"},
    };
    for (const auto& [part, said] : cases) {
        const support::ProgramRun run =
            support::runProgram({kGrader, "--merge", part}, folder.path(), "", 10000, "merge");
        EXPECT_EQ(run.exitCode, 2) << part;
        EXPECT_EQ(fileBytes(folder.path() + "/merge.err"), said);
    }
    ASSERT_EQ(::mkdir((folder.path() + "/ex").c_str(), 0700), 0);
    // The link has an ordinary name but leads to a device, so the check has to look at the target
    // and not at the link.
    ASSERT_EQ(::symlink("/dev/zero", (folder.path() + "/ex/exercise.txt").c_str()), 0);
    folder.write("s.txt", "print 1\n");
    const support::ProgramRun run = support::runProgram({kGrader, "--exercise", "ex", "s.txt"},
                                                        folder.path(), "", 10000, "zero");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(fileBytes(folder.path() + "/zero.err"),
              "ex/exercise.txt:0: cannot read the exercise file: not a regular file\n");
}

TEST(Grader, ExerciseFileErrorsEndWithExitCodeTwo) {
    support::TempDirectory folder;
    // The mistake is on the third line, where the radius is missing; the message must give that
    // line number and the count of 2 values.
    folder.write("ex/exercise.txt", "seed = 1\ntime = 10\nreach = 1, 2\n");
    folder.write("ex/track.txt", "shape = line, 0, 0, 1, 0\n");
    folder.write("s.txt", "print 1\n");
    const support::ProgramRun run = grade(folder, {"--exercise", "ex", "s.txt"});
    EXPECT_EQ(run.exitCode, 2);
    // Read at once, since the grader runs again in this folder further down.
    const std::string said = fileBytes(folder.path() + "/grader.err");
    EXPECT_EQ(said, "ex/exercise.txt:3: 'reach' needs x, y, radius, it has 2 values\n");
    // The simulator has to refuse the same folder in exactly the same words, and to exit rather
    // than start simulating.
    const support::ProgramRun simulator = support::runProgram(
        {kSimulator, "--headless", "--exercise", "ex"}, folder.path(), "", 20000, "simulator");
    EXPECT_EQ(simulator.exitCode, 2);
    EXPECT_EQ(fileBytes(folder.path() + "/simulator.err"), said);
    // An exercise folder that does not exist and a job count that is no number are refused with
    // the same exit code.
    EXPECT_EQ(grade(folder, {"--exercise", "nowhere", "s.txt"}).exitCode, 2);
    EXPECT_EQ(grade(folder, {"--jobs", "x", "s.txt"}).exitCode, 2);
}

}  // namespace
}  // namespace ORVEX::grader
