#pragma once

#include <string>
#include <vector>

#include "apps/grader/ScriptGrade.h"

namespace ORVEX::grader {

// The results of a batch, or of several merged: what the table and the report files show.
struct BatchReport {
    std::string exercise;  // the exercise's name
    std::string shard;     // "I/N" when the batch was one part of a list; empty otherwise
    std::vector<ScriptResult> results;  // in the sorted order of the scripts

    int passed() const;
};

// The lines that say why a script failed: "run: problem", then "goal: reason" for each
// failed goal.
std::vector<std::string> failureReasons(const ScriptResult& result);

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
