// Reports: the table, Markdown, CSV and JSON of a batch; JSON read back for merging; shards
// and output names.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "apps/grader/GraderOptions.h"
#include "apps/grader/Json.h"
#include "apps/grader/Report.h"
#include "tests/support/TempDirectory.h"

namespace ORVEX::grader {
namespace {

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
    EXPECT_NE(table.find("pass    2/2    26 s"), std::string::npos) << table;
    EXPECT_NE(table.find("FAIL    1/2    60 s"), std::string::npos) << table;
    EXPECT_NE(table.find("    run: the interpreter crashed (signal 11)\n"), std::string::npos);
    EXPECT_NE(table.find("    walls: none: touched a wall 1 time | once\n"), std::string::npos);
    EXPECT_NE(table.find("    check: square.txt:3: unknown command word 'prnt'\n"),
              std::string::npos);
}

TEST(Report, MarkdownAndCsvQuoteWhatTheirFormatNeeds) {
    const std::string markdown = formatMarkdown(sample());
    EXPECT_NE(markdown.find("| alice/square.txt | pass | 2/2 | 26 s |  | "
                            "![alice-square](grading/alice-square.png) | "
                            "[log](grading/alice-square.log) |"),
              std::string::npos)
        << markdown;
    EXPECT_NE(markdown.find("touched a wall 1 time \\| once"), std::string::npos);
    const std::string csv = formatCsv(sample());
    EXPECT_EQ(csv.substr(0, csv.find('\n')),
              "script,result,score,goals_met,goals,simulated_seconds,problem,failed_goals,check");
    EXPECT_NE(csv.find("\"bob, \"\"the\"\" great/square.txt\",FAIL,1/2,1,2,60,"), std::string::npos)
        << csv;
}

TEST(Report, LinksArePathsRelativeToTheReportsFolder) {
    struct Case {
        std::string file, folder, link;
    };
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
    EXPECT_EQ(formatTable(back), formatTable(sample()));
    EXPECT_EQ(formatJson(back), formatJson(sample()));

    folder.write("bad.json", "{\"report\": \"something else\", \"results\": []}");
    EXPECT_FALSE(readJsonReport(folder.path() + "/bad.json", back, error));
    folder.write("broken.json", "{\"report\": ");
    EXPECT_FALSE(readJsonReport(folder.path() + "/broken.json", back, error));
    EXPECT_NE(error.find("not valid JSON at byte"), std::string::npos) << error;
    EXPECT_FALSE(writeReport(folder.path() + "/r.txt", sample(), error));
}

TEST(Report, JsonStringsSurviveEscapes) {
    JsonValue value;
    std::string error;
    const std::string text = "tab\t quote\" back\\ line\n bell\a";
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
        const std::vector<std::string> part = shardOf(list, i, 3);
        EXPECT_GE(part.size(), 3u);
        EXPECT_LE(part.size(), 4u);
        joined.insert(joined.end(), part.begin(), part.end());
    }
    EXPECT_EQ(joined, list);
    EXPECT_TRUE(shardOf(list, 4, 20).empty() || shardOf(list, 4, 20).size() == 1);
}

TEST(Shards, OptionsAreChecked) {
    struct Case {
        std::vector<const char*> args;
        const char* error;
    };
    const Case cases[] = {
        {{"g", "--shard", "0/3", "a.txt"}, "option --shard needs I/N"},
        {{"g", "--shard", "4/3", "a.txt"}, "option --shard needs I/N"},
        {{"g", "--jobs", "0", "a.txt"}, "option --jobs needs a number"},
        {{"g", "--report", "r.txt", "a.txt"}, "option --report needs a file name ending"},
        {{"g", "--bogus", "a.txt"}, "unknown option '--bogus'"},
        {{"g"}, "no script to grade"},
        {{"g", "--merge"}, "--merge needs the JSON reports"},
    };
    for (const Case& c : cases) {
        GraderOptions options;
        std::string error;
        EXPECT_EQ(
            parseGraderOptions(static_cast<int>(c.args.size()), c.args.data(), options, error),
            GraderParse::Error);
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
    GraderOptions options;
    std::string error;
    const char* args[] = {"g", "--shard", "2/5", "--jobs", "3", "x.txt", "y.txt"};
    ASSERT_EQ(parseGraderOptions(7, args, options, error), GraderParse::Run) << error;
    EXPECT_EQ(options.shardIndex, 2);
    EXPECT_EQ(options.shardCount, 5);
    EXPECT_EQ(options.jobs, 3);
    EXPECT_EQ(options.arguments.size(), 2u);
}

TEST(OutputNames, ArePathsBelowTheCommonFolder) {
    EXPECT_EQ(outputNames({"/c/alice/square.txt", "/c/bob/square.txt"}),
              (std::vector<std::string>{"alice-square", "bob-square"}));
    EXPECT_EQ(outputNames({"/x/ex/solution.txt"}), (std::vector<std::string>{"solution"}));
    EXPECT_EQ(outputNames({"/x/ex/solution.txt", "/x/ex/wrong/a.txt"}),
              (std::vector<std::string>{"solution", "wrong-a"}));
}

// Paths that the plain "/" to "-" rule would give one name keep names of their own.
TEST(OutputNames, NeverShareANameWhateverThePaths) {
    const std::vector<std::string> scripts = {
        "/c/a-b/c.txt", "/c/a/b-c.txt", "/c/a_b/c.txt", "/c/a/b_c.txt", "/c/a-/b.txt",
        "/c/a/-b.txt",  "/c/x.txt",     "/c/x",         "/c/x_",        "/c/x.txt.txt"};
    const std::vector<std::string> names = outputNames(scripts);
    ASSERT_EQ(names.size(), scripts.size());
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), scripts.size());
    EXPECT_EQ(names[0], "a_-b-c");
    EXPECT_EQ(names[1], "a-b_-c");
    EXPECT_EQ(names[7], "x_");
}

}  // namespace
}  // namespace ORVEX::grader
