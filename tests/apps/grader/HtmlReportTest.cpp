// The HTML report's page as text: names and logs that hold markup cannot break out of their
// places, each run's record is inside as base64 and its files are linked from the page's
// folder, the viewer's script is inside, and runs whose files are gone still give a page.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "apps/grader/HtmlReport.h"
#include "tests/support/TempDirectory.h"

namespace ORVEX::grader {
namespace {

size_t count(const std::string& text, const std::string& part) {
    size_t found = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++found;
    }
    return found;
}

TEST(HtmlReport, CarriesRecordsLogsAndTheViewerWithoutBreakingOutOfThem) {
    support::TempDirectory folder;
    // A record with nothing but its info, naming the square's exercise folder.
    const std::string info = std::string("exercise=") + ORVEX_SOURCE_DIR + "/exercises/square\n";
    std::string record = std::string("ORVEXREC\x01\x00\x00\x00\x01", 13);
    for (int shift = 0; shift < 32; shift += 8) {
        record += static_cast<char>((info.size() >> shift) & 0xFF);
    }
    folder.write("grading/evil.rec", record + info);
    folder.write("grading/evil.log", "it printed </script><script>alert(1)</script>\n");
    BatchReport report;
    report.exercise = "square";
    ScriptResult evil;
    evil.script = "class/<b>evil</b> & \"co\".txt";
    evil.name = "evil";
    evil.goals = {{true, "robots: at least 1", ""},
                  {false, "visit ...", "visited 0 of 4 areas"},
                  {false, "walls: none", "touched a wall </script> 2 times"}};
    evil.recordFile = folder.path() + "/grading/evil.rec";
    evil.logFile = folder.path() + "/grading/evil.log";
    evil.pictureFile = folder.path() + "/grading/evil.png";
    ScriptResult gone;
    gone.script = "class/gone.txt";
    gone.name = "gone";
    gone.recordFile = folder.path() + "/grading/gone.rec";
    gone.logFile = folder.path() + "/grading/gone.log";
    report.results = {evil, gone};

    const std::string page = formatHtml(report, folder.path() + "/reports");
    // Only the page's own three script elements end; the markup of names, reasons and logs
    // is text.
    EXPECT_EQ(count(page, "</script>"), 3u);
    EXPECT_EQ(count(page, "<b>"), 0u);
    EXPECT_NE(page.find("class/&lt;b&gt;evil&lt;/b&gt; &amp; &quot;co&quot;.txt"),
              std::string::npos);
    EXPECT_NE(page.find("touched a wall &lt;/script&gt; 2 times"), std::string::npos);
    EXPECT_NE(page.find("it printed \\u003c/script>\\u003cscript>alert(1)\\u003c/script>\\n"),
              std::string::npos);
    // The record as base64 (its first 12 bytes "ORVEXREC" 01 00 00 00), the goal areas of the
    // exercise it names, the files from the page's folder.
    EXPECT_NE(page.find("\"record\": \"T1JWRVhSRUMBAAAA"), std::string::npos);
    EXPECT_NE(page.find("{\"key\": \"visit\", \"goal\": \"visit ...\", \"met\": false, "
                        "\"reason\": \"visited 0 of 4 areas\", \"areas\": [{\"x\": -1.093, "
                        "\"y\": -0.172, \"radius\": 0.1}, {\"x\": -0.641"),
              std::string::npos)
        << page.substr(page.find("\"goals\""), 300);
    EXPECT_NE(page.find("href=\"../grading/evil.png\""), std::string::npos);
    EXPECT_NE(page.find("\"log\": \"../grading/evil.log\""), std::string::npos);
    // The run whose files are gone: no record, no log, still a row.
    EXPECT_NE(page.find("\"record\": null"), std::string::npos);
    EXPECT_NE(page.find("\"logText\": null"), std::string::npos);
    EXPECT_NE(page.find("data-script=\"class/gone.txt\""), std::string::npos);
    // The viewer and the report's own script are inside.
    EXPECT_NE(page.find("global.OrvexReplay = "), std::string::npos);
    EXPECT_NE(page.find("window.orvexReport = "), std::string::npos);
}

TEST(HtmlReport, IsTheReportOfAnHtmlFileName) {
    support::TempDirectory folder;
    BatchReport report;
    report.exercise = "square";
    std::string error;
    ASSERT_TRUE(writeReport(folder.path() + "/class.HTML", report, error)) << error;
    std::ifstream in(folder.path() + "/class.HTML");
    const std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(page.rfind("<!doctype html>", 0), 0u);
    EXPECT_NE(page.find("0 scripts, 0 passed."), std::string::npos);
    EXPECT_TRUE(knownReportFormat("x.html"));
}

// A class's page is headed by the class and names each row's exercise in a column to sort by.
TEST(HtmlReport, AClassNamesEachRowsExercise) {
    BatchReport report;
    report.className = "class1";
    ScriptResult line;
    line.script = "class1/line/carol.txt";
    line.exercise = "line";
    report.results = {line};
    const std::string page = formatHtml(report, ".");
    EXPECT_NE(page.find("<h1>Class class1</h1>"), std::string::npos);
    EXPECT_NE(page.find("<th data-key=\"exercise\">"), std::string::npos);
    EXPECT_NE(page.find("data-exercise=\"line\""), std::string::npos);
    EXPECT_NE(page.find("<td>line</td>"), std::string::npos);
    report.className.clear();
    report.exercise = "line";
    EXPECT_EQ(formatHtml(report, ".").find("data-key=\"exercise\""), std::string::npos);
}

}  // namespace
}  // namespace ORVEX::grader
