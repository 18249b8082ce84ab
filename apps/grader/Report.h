#pragma once

#include <string>
#include <vector>

#include "apps/grader/ScriptGrade.h"

namespace ORVEX::grader {

// The grader's exit codes. A script that fails is the students' matter (1); a run the grader
// could not carry out is the grader's (3), so a scheduler can tell the two apart.
enum GraderExit : int {
    kExitAllPassed = 0,
    kExitSomeFailed = 1,
    kExitUsage = 2,  // the command line, an exercise file, a report or a folder is at fault
    kExitGradingFailed = 3,
};

// The results of a batch, or of several merged: what the table and the report files show.
struct BatchReport {
    std::string exercise;   // the exercise's name; empty for a class of several
    std::string className;  // the class folder's name (--class); empty otherwise
    std::string shard;      // "I/N" when the batch was one part of a list; empty otherwise
    // Every script of the list the parts were cut from, sorted (--shard only): what --merge
    // holds the parts to.
    std::vector<std::string> batch;
    std::vector<ScriptResult> results;  // in the sorted order of the scripts

    int passed() const;
    // kExitGradingFailed when a result is a grader fault, else kExitSomeFailed when a script
    // failed, else kExitAllPassed.
    int exitCode() const;
};

// Reads "I/N" with 1 <= I <= N into `index` and `count`; false for anything else.
bool parseShard(const std::string& text, int& index, int& count);

// One report given to --merge, with the file it came from (for the messages).
struct ReportPart {
    std::string file;
    BatchReport report;
};

// Merges the parts into one report sorted by script. Parts cut from one list (--shard) must
// all be there, each once, and each must hold its share of that list; no script may appear
// in two parts; reports of two different exercises do not merge. False with one line in
// `error` naming the files otherwise.
bool mergeReports(const std::vector<ReportPart>& parts, BatchReport& merged, std::string& error);

// The lines a report shows under a run: "run: problem", "goal: reason" for each failed goal,
// "timing: ..." when the run waited on the wall clock, then "check: ..." for each --check
// message.
std::vector<std::string> reportLines(const ScriptResult& result);

// The table for the terminal: a header line, one row per script (result, score, simulated
// time), and under a row that failed one indented line per failed goal and for a problem of
// the run, then the --check messages.
std::string formatTable(const BatchReport& report);
// The same as a Markdown document, with each run's picture shown and its log linked by paths
// relative to `linksFrom`, the folder the document is written to.
std::string formatMarkdown(const BatchReport& report, const std::string& linksFrom = ".");
// One CSV row per script with a header row.
std::string formatCsv(const BatchReport& report);
// Everything, as JSON that readJsonReport reads back.
std::string formatJson(const BatchReport& report);

// Writes the report in the format its file name's extension says (.md, .csv, .json or .html,
// the page of HtmlReport.h). False
// with one line in `error` for another extension or a file that cannot be written.
bool writeReport(const std::string& fileName, const BatchReport& report, std::string& error);
// True when the extension is one writeReport knows.
bool knownReportFormat(const std::string& fileName);

// `file` as a link from a document in `folder` (both relative to the current directory unless
// absolute): the relative path, with every byte a URL cannot hold as it is (a space, "#", "?",
// "%", parentheses, bytes past ASCII, ...) percent-encoded. Empty for an empty `file`.
std::string relativeLink(const std::string& file, const std::string& folder);

// Reads a JSON report written by formatJson. False with one line in `error` when the file
// cannot be read or is not such a report.
bool readJsonReport(const std::string& fileName, BatchReport& report, std::string& error);

}  // namespace ORVEX::grader
