// Reports: the table, Markdown, CSV and JSON of a batch; JSON read back for merging; shards
// and output names.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>

#include "apps/grader/GraderOptions.h"
#include "apps/grader/Json.h"
#include "apps/grader/Report.h"
#include "tests/support/TempDirectory.h"

namespace ORVEX::grader {
namespace {

// One passing and one failing result, filled with characters that each format has to handle: the
// comma and quotes in bob's path are for CSV, the "|" in the wall reason is for Markdown. The
// failing one also carries a problem and a check message, so every kind of failure text appears
// once. One of its two goals is met, which gives the score 1/2.
BatchReport sample() {
    BatchReport report;
    report.exercise = "square";
    ScriptResult pass;
    pass.script = "alice/square.txt";
    pass.name = "alice-square";
    pass.goals = {{true, "robots: at least 1", ""}, {true, "walls: none", ""}};
    pass.simulatedSeconds = 26.04;
    pass.pictureFile = "grading/alice-square.png";
    pass.logFile = "grading/alice-square.log";
    ScriptResult fail;
    fail.script = "bob, \"the\" great/square.txt";
    fail.name = "bob";
    fail.goals = {{true, "robots: at least 1", ""},
                  {false, "walls: none", "touched a wall 1 time | once"}};
    fail.problem = "the interpreter crashed (signal 11)";
    fail.checkMessages = {"square.txt:3: unknown command word 'prnt'"};
    fail.simulatedSeconds = 60;
    report.results = {pass, fail};
    return report;
}

TEST(Report, TableShowsEveryScriptAndWhyOneFailed) {
    const std::string table = formatTable(sample());
    EXPECT_NE(table.find("Exercise square: 2 scripts, 1 passed"), std::string::npos) << table;
    EXPECT_NE(table.find("alice/square.txt"), std::string::npos);
    // Seconds are shown whole here: 26.04 becomes "26 s".
    EXPECT_NE(table.find("pass    2/2    26 s"), std::string::npos) << table;
    EXPECT_NE(table.find("FAIL    1/2    60 s"), std::string::npos) << table;
    // A failed script's reasons come indented below its row, each with its source in front: "run:"
    // for the problem, the goal's own text for an unmet goal, "check:" for a check message.
    EXPECT_NE(table.find("    run: the interpreter crashed (signal 11)\n"), std::string::npos);
    EXPECT_NE(table.find("    walls: none: touched a wall 1 time | once\n"), std::string::npos);
    EXPECT_NE(table.find("    check: square.txt:3: unknown command word 'prnt'\n"),
              std::string::npos);
}

TEST(Report, MarkdownAndCsvQuoteWhatTheirFormatNeeds) {
    const std::string markdown = formatMarkdown(sample());
    // The empty cell after the time is where a failing script's reasons would go; alice has none.
    // The picture is embedded and the log is a plain link.
    EXPECT_NE(markdown.find("| alice/square.txt | pass | 2/2 | 26 s |  | "
                            "![alice-square](grading/alice-square.png) | "
                            "[log](grading/alice-square.log) |"),
              std::string::npos)
        << markdown;
    // A bare "|" would end the table cell early and shift the columns after it, so it must arrive
    // with a backslash.
    EXPECT_NE(markdown.find("touched a wall 1 time \\| once"), std::string::npos);
    const std::string csv = formatCsv(sample());
    // Compares the header alone. A report with no class name has no exercise column; the class
    // test further down expects one in front.
    EXPECT_EQ(csv.substr(0, csv.find('\n')),
              "script,result,score,goals_met,goals,simulated_seconds,problem,failed_goals,check");
    // The CSV rule for a field with a comma or quotes: the whole field is put in quotes and each
    // quote inside is doubled, so "the" becomes ""the"".
    EXPECT_NE(csv.find("\"bob, \"\"the\"\" great/square.txt\",FAIL,1/2,1,2,60,"), std::string::npos)
        << csv;
}

TEST(Report, LinksArePathsRelativeToTheReportsFolder) {
    struct Case {
        std::string file, folder, link;
    };
    // The encoded characters would spoil a link: a space or a parenthesis can end a Markdown
    // target early and "#" starts a fragment. Bytes outside ASCII are encoded one by one, so the
    // two UTF-8 bytes of a u-umlaut give %C3%BC. "." and "b/.." are folded away, a slash at the
    // folder's end changes nothing, and an empty file name stays empty rather than becoming a link
    // to the folder.
    const Case cases[] = {
        {"grading/a.png", ".", "grading/a.png"},
        {"grading/a.png", "", "grading/a.png"},
        {"/r/out/a b#1 (x).png", "/r", "out/a%20b%231%20%28x%29.png"},
        {"/r/out/a.png", "/r/reports", "../out/a.png"},
        {"/r/out/./b/../a.log", "/r/", "out/a.log"},
        {"/r/\xc3\xbc.log", "/r", "%C3%BC.log"},
        {"", ".", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(relativeLink(c.file, c.folder), c.link) << c.file << " from " << c.folder;
    }
    // Written to a file: from the file's own folder, wherever the grader runs.
    support::TempDirectory folder;
    BatchReport report = sample();
    // Neither file is created: the links come from the paths alone. The report goes into
    // "reports", beside "grading", so a correct link must climb one level first.
    report.results[0].pictureFile = folder.path() + "/grading/alice-square.png";
    report.results[0].logFile = folder.path() + "/grading/alice-square.log";
    std::string error;
    std::filesystem::create_directories(folder.path() + "/reports");
    ASSERT_TRUE(writeReport(folder.path() + "/reports/class.md", report, error)) << error;
    std::ifstream in(folder.path() + "/reports/class.md");
    const std::string written((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    EXPECT_NE(written.find("](../grading/alice-square.png) | [log](../grading/alice-square.log) |"),
              std::string::npos)
        << written;
}

TEST(Report, JsonReadsBackToTheSameTable) {
    support::TempDirectory folder;
    const std::string file = folder.path() + "/part.json";
    std::string error;
    ASSERT_TRUE(writeReport(file, sample(), error)) << error;
    BatchReport back;
    ASSERT_TRUE(readJsonReport(file, back, error)) << error;
    // The reports are compared through their formatted text. The JSON comparison also catches what
    // the table rounds, such as 26.04 s shown as 26 s.
    EXPECT_EQ(formatTable(back), formatTable(sample()));
    EXPECT_EQ(formatJson(back), formatJson(sample()));

    // Valid JSON with a results list, but its "report" entry does not mark it as a grader report,
    // so it must be refused rather than read as an empty batch.
    folder.write("bad.json", "{\"report\": \"something else\", \"results\": []}");
    EXPECT_FALSE(readJsonReport(folder.path() + "/bad.json", back, error));
    folder.write("broken.json", "{\"report\": ");
    EXPECT_FALSE(readJsonReport(folder.path() + "/broken.json", back, error));
    EXPECT_NE(error.find("not valid JSON at byte"), std::string::npos) << error;
    // The format is chosen by the file name's ending, and .txt is not one of the known endings.
    EXPECT_FALSE(writeReport(folder.path() + "/r.txt", sample(), error));
}

TEST(Report, JsonStringsSurviveEscapes) {
    JsonValue value;
    std::string error;
    const std::string text = "tab\t quote\" back\\ line\n bell\a";
    // jsonString adds the surrounding quotes itself, so its result can stand directly in the
    // array.
    ASSERT_TRUE(parseJson("[" + jsonString(text) + ", 2.5, true, null]", value, error)) << error;
    ASSERT_EQ(value.items.size(), 4u);
    EXPECT_EQ(value.items[0].text, text);
    EXPECT_EQ(value.items[1].number, 2.5);
    EXPECT_TRUE(value.items[2].boolean);
    EXPECT_FALSE(parseJson("[1, 2", value, error));
    EXPECT_FALSE(parseJson(std::string(100, '['), value, error));  // too deep
}

TEST(Shards, EqualContiguousPartsCoverTheListOnce) {
    std::vector<std::string> list;
    for (int i = 0; i < 10; ++i) {
        list.push_back("s" + std::to_string(i));
    }
    std::vector<std::string> joined;
    for (int i = 1; i <= 3; ++i) {
        // Parts are numbered from 1, as in --shard I/N. Ten scripts in three parts make two parts
        // of 3 and one of 4.
        const std::vector<std::string> part = shardOf(list, i, 3);
        EXPECT_GE(part.size(), 3u);
        EXPECT_LE(part.size(), 4u);
        joined.insert(joined.end(), part.begin(), part.end());
    }
    // Equality with the list shows at once that no script is lost, doubled or moved.
    EXPECT_EQ(joined, list);
    // With more parts than scripts some parts are empty. That is a valid result, not an error.
    EXPECT_TRUE(shardOf(list, 4, 20).empty() || shardOf(list, 4, 20).size() == 1);
}

TEST(Shards, OptionsAreChecked) {
    struct Case {
        std::vector<const char*> args;
        const char* error;
    };
    // The first argument stands for the program name, as in main. A part number must lie in 1..N,
    // so both 0/3 and 4/3 are refused. The last three cases are options that are valid alone but
    // contradict --class.
    const Case cases[] = {
        {{"g", "--shard", "0/3", "a.txt"}, "option --shard needs I/N"},
        {{"g", "--shard", "4/3", "a.txt"}, "option --shard needs I/N"},
        {{"g", "--jobs", "0", "a.txt"}, "option --jobs needs a number"},
        {{"g", "--report", "r.txt", "a.txt"}, "option --report needs a file name ending"},
        {{"g", "--bogus", "a.txt"}, "unknown option '--bogus'"},
        {{"g"}, "no script to grade"},
        {{"g", "--merge"}, "--merge needs the JSON reports"},
        {{"g", "--class", "c", "a.txt"}, "--class grades the scripts of its folder"},
        {{"g", "--class", "c", "--exercise", "square"}, "--class takes each exercise"},
        {{"g", "--class", "c", "--merge"}, "--class and --merge"},
    };
    for (const Case& c : cases) {
        GraderOptions options;
        std::string error;
        EXPECT_EQ(
            parseGraderOptions(static_cast<int>(c.args.size()), c.args.data(), options, error),
            GraderParse::Error);
        // Only the start of the message is compared, so its wording may go on after the expected
        // text.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
    GraderOptions options;
    std::string error;
    const char* args[] = {"g", "--shard", "2/5", "--jobs", "3", "x.txt", "y.txt"};
    ASSERT_EQ(parseGraderOptions(7, args, options, error), GraderParse::Run) << error;
    EXPECT_EQ(options.shardIndex, 2);
    EXPECT_EQ(options.shardCount, 5);
    EXPECT_EQ(options.jobs, 3);
    // What is left after the options and their values, here the two scripts, ends up in arguments.
    EXPECT_EQ(options.arguments.size(), 2u);
}

TEST(OutputNames, ArePathsBelowTheCommonFolder) {
    // The common folder /c and the .txt ending are dropped and "/" becomes "-". With a single
    // script its own folder is the common one, so just the file name remains.
    EXPECT_EQ(outputNames({"/c/alice/square.txt", "/c/bob/square.txt"}),
              (std::vector<std::string>{"alice-square", "bob-square"}));
    EXPECT_EQ(outputNames({"/x/ex/solution.txt"}), (std::vector<std::string>{"solution"}));
    EXPECT_EQ(outputNames({"/x/ex/solution.txt", "/x/ex/wrong/a.txt"}),
              (std::vector<std::string>{"solution", "wrong-a"}));
}

// Paths that the plain "/" to "-" rule would give one name keep names of their own.
TEST(OutputNames, NeverShareANameWhateverThePaths) {
    // The first six come in pairs that differ only in where "/", "-" and "_" stand; the last four
    // differ only in their endings.
    const std::vector<std::string> scripts = {
        "/c/a-b/c.txt", "/c/a/b-c.txt", "/c/a_b/c.txt", "/c/a/b_c.txt", "/c/a-/b.txt",
        "/c/a/-b.txt",  "/c/x.txt",     "/c/x",         "/c/x_",        "/c/x.txt.txt"};
    const std::vector<std::string> names = outputNames(scripts);
    ASSERT_EQ(names.size(), scripts.size());
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), scripts.size());
    // A "-" that was in the path is written "_-", while a plain "-" stands for "/". So a-b/c gives
    // a_-b-c and a/b-c gives a-b_-c, which would both be a-b-c otherwise.
    EXPECT_EQ(names[0], "a_-b-c");
    EXPECT_EQ(names[1], "a-b_-c");
    // A script without the .txt ending gets a "_" at the end, which keeps /c/x apart from
    // /c/x.txt.
    EXPECT_EQ(names[7], "x_");
}

// A result of `exercise` for `script` that passes or fails.
ScriptResult result(const std::string& exercise, const std::string& script, bool passes) {
    ScriptResult r;
    r.exercise = exercise;
    r.script = script;
    r.name = script;
    // The single goal decides the result: met means passed, unmet means failed with a reason.
    r.goals = {{passes, "robots: at least 1", passes ? "" : "no robot"}};
    return r;
}

// The parts of a list of five scripts cut in three, as --shard writes them.
std::vector<ReportPart> threeParts() {
    const std::vector<std::string> batch = {"c/a.txt", "c/b.txt", "c/c.txt", "c/d.txt", "c/e.txt"};
    std::vector<ReportPart> parts;
    for (int i = 1; i <= 3; ++i) {
        ReportPart part{"part" + std::to_string(i) + ".json", {}};
        part.report.exercise = "square";
        part.report.shard = std::to_string(i) + "/3";
        // Each part carries the full list, not just its own share. That lets a merge tell whether
        // parts belong together and which scripts each of them ought to hold.
        part.report.batch = batch;
        for (const std::string& script : shardOf(batch, i, 3)) {
            // c/b.txt is the one script that fails, hence the 4 passed of 5 after merging.
            part.report.results.push_back(result("square", script, script != "c/b.txt"));
        }
        parts.push_back(part);
    }
    return parts;
}

TEST(Merge, TakesEachPartOnceAndRefusesAnIncompleteOrDoubledSet) {
    BatchReport merged;
    std::string error;
    std::vector<ReportPart> parts = threeParts();
    // The parts are handed over as 3, 2, 1, yet the merged results must start with c/a.txt: the
    // order follows the list, not the arguments.
    std::swap(parts[0], parts[2]);
    ASSERT_TRUE(mergeReports(parts, merged, error)) << error;
    EXPECT_EQ(formatTable(merged).rfind("Exercise square: 5 scripts, 4 passed\n", 0), 0u)
        << formatTable(merged);
    ASSERT_EQ(merged.results.size(), 5u);
    EXPECT_EQ(merged.results.front().script, "c/a.txt");
    EXPECT_EQ(merged.exitCode(), kExitSomeFailed);

    struct Case {
        const char* what;
        std::function<void(std::vector<ReportPart>&)> change;
        const char* error;
    };
    // Each change spoils a complete set in one way, and the message must name the files or parts
    // concerned. Part 2 holds two scripts, c/c.txt among them, which the later cases rely on.
    const Case cases[] = {
        {"a part left out", [](auto& p) { p.erase(p.begin() + 1); },
         "part 2 of 3 is missing: the merge would leave out their scripts"},
        {"two left out", [](auto& p) { p.resize(1); }, "parts 2, 3 of 3 are missing"},
        {"a part twice", [](auto& p) { p.push_back(p[1]); },
         "part 2/3 is given twice: part2.json and part2.json"},
        {"another count", [](auto& p) { p[2].report.shard = "3/4"; },
         "part3.json is part 3/4 and part1.json part 1/3: they are not parts of one list"},
        {"another list", [](auto& p) { p[1].report.batch.pop_back(); },
         "part2.json and part1.json are parts of different lists of scripts"},
        {"a part short of a script", [](auto& p) { p[1].report.results.pop_back(); },
         "part2.json: part 2/3 does not hold the 2 scripts of that part of its list"},
        {"a whole batch beside its parts",
         [](auto& p) {
             // This report has no shard and no list, so comparing parts cannot catch it. The clash
             // shows only because c/c.txt is already in part 2.
             ReportPart whole{"whole.json", {}};
             whole.report.exercise = "square";
             whole.report.results = {result("square", "c/c.txt", true)};
             p.push_back(whole);
         },
         "script c/c.txt is in part2.json and in whole.json"},
        {"another exercise", [](auto& p) { p[1].report.exercise = "line"; },
         "part2.json is about exercise line, not square"},
    };
    for (const Case& c : cases) {
        // A fresh set for each case, since the change alters the parts in place.
        std::vector<ReportPart> changed = threeParts();
        c.change(changed);
        EXPECT_FALSE(mergeReports(changed, merged, error)) << c.what;
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.what << ": " << error;
    }

    // Reports of whole batches merge as they always have, but not one report twice.
    ReportPart whole{"whole.json", {}};
    whole.report.exercise = "square";
    whole.report.results = {result("square", "x.txt", true)};
    // Without shard numbers the repeat is found by its script, and the message names the one file
    // instead of two.
    EXPECT_FALSE(mergeReports({whole, whole}, merged, error));
    EXPECT_EQ(error, "script x.txt is in whole.json twice");
    ReportPart other{"other.json", {}};
    other.report.exercise = "square";
    // This result names no exercise of its own, only its report does.
    other.report.results = {result("", "w.txt", true)};
    ASSERT_TRUE(mergeReports({whole, other}, merged, error)) << error;
    EXPECT_EQ(merged.results[0].exercise, "square");
}

TEST(Report, ExitCodeTellsFailedScriptsFromFailedGrading) {
    BatchReport report;
    report.results = {result("square", "a.txt", true)};
    EXPECT_EQ(report.exitCode(), kExitAllPassed);
    report.results.push_back(result("square", "b.txt", false));
    EXPECT_EQ(report.exitCode(), kExitSomeFailed);
    // The goal is met, but the grading itself broke down. That outranks both the passed script and
    // the failed one already in the report.
    ScriptResult fault = result("square", "c.txt", true);
    fault.problem = "the simulator could not start: no such file";
    fault.graderFault = true;
    report.results.push_back(fault);
    EXPECT_EQ(report.exitCode(), kExitGradingFailed);
}

TEST(Report, AClassShowsEachExerciseAndReadsBack) {
    BatchReport report;
    report.className = "class1";
    // All three scripts are in this part although it is 1 of 2. Formatting and reading back do not
    // compare the results with the part's share; mergeReports does that.
    report.shard = "1/2";
    report.batch = {"class1/line/a.txt", "class1/square/a.txt", "class1/square/b.txt"};
    report.results = {result("line", "class1/line/a.txt", true),
                      result("square", "class1/square/a.txt", false),
                      result("square", "class1/square/b.txt", true)};
    // Set so that reading the JSON back has a raised flag to preserve.
    report.results[1].graderFault = true;
    const std::string table = formatTable(report);
    // The head line sums up the groups below it: 1 of 1 passed for line and 1 of 2 for square make
    // 2 of 3. A count of one takes the singular, "1 script".
    EXPECT_EQ(table.rfind("Class class1 (part 1/2): 2 exercises, 3 scripts, 2 passed\n\n"
                          "Exercise line: 1 script, 1 passed\n",
                          0),
              0u)
        << table;
    // Each exercise gets a heading, its own counts and its own table, so the column heads start
    // again after the blank line.
    EXPECT_NE(table.find("\nExercise square: 2 scripts, 1 passed\n\nScript"), std::string::npos)
        << table;
    EXPECT_NE(formatMarkdown(report).find("\n## Exercise square\n\n2 scripts, 1 passed."),
              std::string::npos);
    const std::string csv = formatCsv(report);
    // For a class the exercise comes first in every CSV row, since the file is one flat table
    // without headings between the groups.
    EXPECT_EQ(csv.substr(0, csv.find('\n')),
              "exercise,script,result,score,goals_met,goals,simulated_seconds,problem,"
              "failed_goals,check");
    EXPECT_NE(csv.find("\nsquare,class1/square/a.txt,FAIL,"), std::string::npos) << csv;

    support::TempDirectory folder;
    std::string error;
    ASSERT_TRUE(writeReport(folder.path() + "/class.json", report, error)) << error;
    BatchReport back;
    ASSERT_TRUE(readJsonReport(folder.path() + "/class.json", back, error)) << error;
    EXPECT_EQ(back.className, "class1");
    EXPECT_EQ(back.batch, report.batch);
    EXPECT_TRUE(back.results[1].graderFault);
    // Equal JSON text covers the remaining fields, such as the shard, beyond those checked one by
    // one above.
    EXPECT_EQ(formatJson(back), formatJson(report));
}

}  // namespace
}  // namespace ORVEX::grader
