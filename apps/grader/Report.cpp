/*
 * Turns a batch of script results into a terminal table, Markdown, CSV or JSON, and picks the file
 * format by the report name's extension. Small helpers supply the result word, score, time and
 * reasons, so the text formats word them alike; the table and Markdown also split a class into one
 * section per exercise. JSON is the form that travels: formatJson stores the part's "I/N" and the
 * full script list, readJsonReport restores them, and mergeReports checks the parts against them
 * before joining their rows. Nothing is kept between calls, and the functions that can fail return
 * false with the cause in `error`.
 */
#include "apps/grader/Report.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>

#include "apps/grader/GraderOptions.h"
#include "apps/grader/HtmlReport.h"
#include "apps/grader/Json.h"
#include "util/FileAccess.h"

namespace ORVEX::grader {

namespace {

// `text` on one line of a terminal: a line feed, carriage return or tab as "\\n", "\\r",
// "\\t", any other control character as "\\xNN".
std::string printable(const std::string& text) {
    std::string out;
    for (const char c : text) {
        // Where char is signed, bytes past ASCII are negative: they would pass the `< 0x20` test
        // and index kHex below zero. As unsigned they fall through to the last branch, so UTF-8
        // names print unchanged.
        const unsigned char byte = static_cast<unsigned char>(c);
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (byte < 0x20 || byte == 0x7F) {
            static const char kHex[] = "0123456789abcdef";
            out += "\\x";
            // High four bits first, then the low four: the escape character 0x1B gives digits '1'
            // and 'b', printed as \x1b.
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        } else {
            out += c;
        }
    }
    return out;
}

std::string resultWord(const ScriptResult& result) {
    return result.passed() ? "pass" : "FAIL";
}

std::string score(const ScriptResult& result) {
    return std::to_string(result.goalsMet()) + "/" + std::to_string(result.goalCount());
}

std::string timeText(const ScriptResult& result) {
    return shortNumber(result.simulatedSeconds, 1) + " s";
}

// The lines that say why a script failed: "goal: reason" per failed goal, "run: problem".
std::vector<std::string> reasons(const ScriptResult& result) {
    std::vector<std::string> out;
    // The run's own problem comes before the goals, which keep their order in the result. A result
    // with no problem and no unmet goal gives an empty list.
    if (!result.problem.empty()) {
        out.push_back("run: " + result.problem);
    }
    for (const GoalOutcome& goal : result.goals) {
        if (!goal.met) {
            out.push_back(goal.goal + ": " + goal.reason);
        }
    }
    return out;
}

std::string padded(const std::string& text, size_t width) {
    // A text that fills or exceeds the column still gets one space, so neighbouring columns do not
    // run together; the row merely shifts. With width 8, "pass" gets four spaces. Width is counted
    // in bytes.
    return text.size() >= width ? text + " " : text + std::string(width - text.size(), ' ');
}

std::string summary(const std::vector<ScriptResult>& results) {
    const size_t passed = static_cast<size_t>(std::count_if(
        results.begin(), results.end(), [](const ScriptResult& r) { return r.passed(); }));
    return std::to_string(results.size()) + (results.size() == 1 ? " script, " : " scripts, ") +
           std::to_string(passed) + " passed";
}

std::string partText(const BatchReport& report) {
    return report.shard.empty() ? "" : " (part " + report.shard + ")";
}

// The results of each exercise of a class, in the order the exercises first come.
std::vector<std::pair<std::string, std::vector<ScriptResult>>> byExercise(
    const BatchReport& report) {
    // A vector of pairs, not a map, because a map would sort the exercises by name and lose the
    // order in which they first come.
    std::vector<std::pair<std::string, std::vector<ScriptResult>>> groups;
    for (const ScriptResult& result : report.results) {
        // A result that names no exercise belongs to the report's own exercise.
        const std::string& exercise = result.exercise.empty() ? report.exercise : result.exercise;
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&](const auto& g) { return g.first == exercise; });
        if (group == groups.end()) {
            groups.push_back({exercise, {}});
            // push_back may move the vector's storage, which invalidates `group`, so the iterator
            // is taken again from the end.
            group = groups.end() - 1;
        }
        group->second.push_back(result);
    }
    return groups;
}

std::string classHeading(const BatchReport& report) {
    // The groups are built here just to be counted, with the same fallback for unnamed exercises
    // as the sections below the heading, so the number matches the sections.
    const size_t exercises = byExercise(report).size();
    return "Class " + report.className + partText(report) + ": " + std::to_string(exercises) +
           (exercises == 1 ? " exercise, " : " exercises, ") + summary(report.results);
}

std::string extension(const std::string& fileName) {
    const size_t dot = fileName.find_last_of('.');
    const size_t slash = fileName.find_last_of('/');
    // A dot before the last slash belongs to a folder: "out.d/report" has no extension, while
    // "out.d/report.CSV" gives "csv". A name ending in a dot gives an empty extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return "";
    }
    std::string ext = fileName.substr(dot + 1);
    // The lambda takes unsigned char because std::tolower is undefined for negative values other
    // than EOF.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

// A bare pipe would end the cell and a line feed would end the table row, so both are replaced.
// This is also how several reasons joined with line feeds become separate lines within one cell.
std::string markdownCell(std::string text) {
    std::string out;
    for (const char c : text) {
        if (c == '|') {
            out += "\\|";
        } else if (c == '\n') {
            out += "<br>";
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::string csvField(const std::string& text) {
    // A field is quoted only when it holds a comma, a quote or a line break; other text goes out
    // unchanged.
    if (text.find_first_of(",\"\n\r") == std::string::npos) {
        return text;
    }
    std::string out = "\"";
    for (const char c : text) {
        // A quote inside a quoted field is doubled: a"b becomes "a""b". Both branches build a
        // std::string so that the conditional has one type.
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    }
    return out + "\"";
}

std::string joined(const std::vector<std::string>& parts, const std::string& separator) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        out += (i == 0 ? "" : separator) + parts[i];
    }
    return out;
}

std::string jsonNumber(double value) {
    return shortNumber(value, 6);
}

}  // namespace

std::vector<std::string> reportLines(const ScriptResult& result) {
    // The timing and check lines are added whether or not there are failure reasons, so a run that
    // met its goals can still have lines to show.
    std::vector<std::string> lines = reasons(result);
    if (!result.timing.empty()) {
        lines.push_back("timing: " + result.timing);
    }
    for (const std::string& message : result.checkMessages) {
        lines.push_back("check: " + message);
    }
    return lines;
}

int BatchReport::passed() const {
    return static_cast<int>(std::count_if(results.begin(), results.end(),
                                          [](const ScriptResult& r) { return r.passed(); }));
}

int BatchReport::exitCode() const {
    // A grader fault outranks failed scripts: one fault among nine passes still gives
    // kExitGradingFailed. This test must therefore come before the count.
    if (std::any_of(results.begin(), results.end(),
                    [](const ScriptResult& r) { return r.graderFault; })) {
        return kExitGradingFailed;
    }
    // With no results the comparison is 0 == 0, so an empty batch counts as all passed.
    return passed() == static_cast<int>(results.size()) ? kExitAllPassed : kExitSomeFailed;
}

namespace {

// The table of one exercise's results under `heading`.
std::string exerciseTable(const std::string& heading, const std::vector<ScriptResult>& results) {
    // Starts at the length of the heading "Script". Names are measured in their printable form,
    // since escapes make them longer than the raw text.
    size_t width = 6;
    for (const ScriptResult& result : results) {
        width = std::max(width, printable(result.script).size());
    }
    // Two more columns separate the name from the result, up to 60 in all: a longest name of 10
    // gives 12, one of 80 gives 60, and padded then lets that row run over.
    width = std::min<size_t>(width + 2, 60);
    std::string out = heading + ": " + summary(results) + "\n\n";
    out += padded("Script", width) + "Result  Score  Time\n";
    for (const ScriptResult& result : results) {
        // The widths 8 and 7 match "Result" and "Score" with their two spaces in the heading line;
        // change both places together.
        out += padded(printable(result.script), width) + padded(resultWord(result), 8) +
               padded(score(result), 7) + timeText(result) + "\n";
        for (const std::string& reason : reasons(result)) {
            out += "    " + reason + "\n";
        }
        if (!result.timing.empty()) {
            out += "    timing: " + result.timing + "\n";
        }
        for (const std::string& message : result.checkMessages) {
            out += "    check: " + message + "\n";
        }
    }
    return out;
}

// A Markdown table of one exercise's results, its links relative to the folder `linksFrom`.
std::string markdownRows(const std::vector<ScriptResult>& results, const std::string& linksFrom) {
    // The heading, the separator line and each row below must keep the same seven columns.
    std::string out = "| Script | Result | Score | Time | Why it failed | Picture | Log |\n";
    out += "|---|---|---|---|---|---|---|\n";
    for (const ScriptResult& result : results) {
        // The joined lines reach markdownCell with line feeds between them, which it turns into
        // breaks inside the cell.
        const std::vector<std::string> why = reportLines(result);
        // A run without a picture or log leaves that cell blank instead of dropping it, so the
        // later columns stay in place.
        out +=
            "| " + markdownCell(result.script) + " | " + resultWord(result) + " | " +
            score(result) + " | " + timeText(result) + " | " + markdownCell(joined(why, "\n")) +
            " | " +
            (result.pictureFile.empty() ? ""
                                        : "![" + markdownCell(result.name) + "](" +
                                              relativeLink(result.pictureFile, linksFrom) + ")") +
            " | " +
            (result.logFile.empty() ? ""
                                    : "[log](" + relativeLink(result.logFile, linksFrom) + ")") +
            " |\n";
    }
    return out;
}

}  // namespace

std::string relativeLink(const std::string& file, const std::string& folder) {
    if (file.empty()) {
        return "";
    }
    namespace fs = std::filesystem;
    // With an error_code the filesystem calls report trouble through it instead of throwing, so a
    // path that cannot be resolved does not stop the report.
    std::error_code ignored;
    // Both paths are made absolute and normalised first, because lexically_relative compares only
    // their text. weakly_canonical accepts a path whose end does not exist yet. An empty folder,
    // which parent_path gives for a bare name such as "report.md", means the current directory.
    const fs::path from =
        fs::weakly_canonical(fs::absolute(folder.empty() ? "." : folder, ignored), ignored);
    const fs::path to = fs::weakly_canonical(fs::absolute(file, ignored), ignored);
    fs::path relative = to.lexically_relative(from);
    // No relative path exists between different roots, such as two Windows drives; the link then
    // falls back to the absolute path.
    if (relative.empty()) {
        relative = to;
    }
    static const char kHex[] = "0123456789ABCDEF";
    std::string link;
    // generic_string puts forward slashes between folders on every platform, as a URL needs, and
    // the slash is among the characters kept below.
    for (const char c : relative.generic_string()) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || std::strchr("-._~/", c) != nullptr) {
            link += c;
        } else {
            // Writes the byte as '%' and two hex digits: "run 1#.png" becomes "run%201%23.png".
            link += '%';
            link += kHex[byte >> 4];
            link += kHex[byte & 15];
        }
    }
    return link;
}

std::string formatTable(const BatchReport& report) {
    // An empty class name means one exercise: a single table whose heading carries the part.
    // Otherwise the class heading carries it, and the exercise headings below leave it out.
    if (report.className.empty()) {
        return exerciseTable("Exercise " + report.exercise + partText(report), report.results);
    }
    std::string out = classHeading(report) + "\n";
    for (const auto& [exercise, results] : byExercise(report)) {
        out += "\n" + exerciseTable("Exercise " + exercise, results);
    }
    return out;
}

std::string formatMarkdown(const BatchReport& report, const std::string& linksFrom) {
    if (report.className.empty()) {
        return "# Exercise " + report.exercise + partText(report) + "\n\n" +
               summary(report.results) + ".\n\n" + markdownRows(report.results, linksFrom);
    }
    std::string out = "# " + classHeading(report) + "\n";
    // The exercises come in byExercise's order, as in formatTable, so both reports list them
    // alike.
    for (const auto& [exercise, results] : byExercise(report)) {
        out += "\n## Exercise " + exercise + "\n\n" + summary(results) + ".\n\n" +
               markdownRows(results, linksFrom);
    }
    return out;
}

std::string formatCsv(const BatchReport& report) {
    // A class names each row's exercise in a first column; one exercise's rows stay as they
    // always were.
    const bool withExercise = !report.className.empty();
    // The column names must stay in the order in which the loop below writes the fields, with the
    // optional exercise column first in both.
    std::string out =
        std::string(withExercise ? "exercise," : "") +
        "script,result,score,goals_met,goals,simulated_seconds,problem,failed_goals,check\n";
    for (const ScriptResult& result : report.results) {
        if (withExercise) {
            out += csvField(result.exercise) + ",";
        }
        // Collected here rather than with reasons(), because the run's problem has a column of its
        // own and would otherwise appear twice.
        std::vector<std::string> failed;
        for (const GoalOutcome& goal : result.goals) {
            if (!goal.met) {
                failed.push_back(goal.goal + ": " + goal.reason);
            }
        }
        // Free text goes through csvField, since a goal's reason may hold a comma. Lists are
        // joined with "; " to stay within one field.
        out += csvField(result.script) + "," + resultWord(result) + "," + score(result) + "," +
               std::to_string(result.goalsMet()) + "," + std::to_string(result.goalCount()) + "," +
               shortNumber(result.simulatedSeconds, 3) + "," + csvField(result.problem) + "," +
               csvField(joined(failed, "; ")) + "," + csvField(joined(result.checkMessages, "; ")) +
               "\n";
    }
    return out;
}

std::string formatJson(const BatchReport& report) {
    // readJsonReport looks for this "report" value and for the keys written below, so a renamed
    // key has to change in both functions. The "scripts" and "passed" counts are derived from the
    // results and are not read back.
    std::string out = "{\n  \"report\": \"orvex grade\",\n  \"version\": 1,\n  \"exercise\": " +
                      jsonString(report.exercise) +
                      ",\n  \"class\": " + jsonString(report.className) +
                      ",\n  \"shard\": " + jsonString(report.shard) +
                      ",\n  \"scripts\": " + std::to_string(report.results.size()) +
                      ",\n  \"passed\": " + std::to_string(report.passed()) + ",\n  \"batch\": [";
    // The comma goes before each item but the first, so none trails. With an empty list the line
    // break is left out too, giving "[]"; the results and goals below follow the same pattern.
    for (size_t i = 0; i < report.batch.size(); ++i) {
        out += std::string(i == 0 ? "\n    " : ",\n    ") + jsonString(report.batch[i]);
    }
    out += std::string(report.batch.empty() ? "" : "\n  ") + "],\n  \"results\": [";
    for (size_t i = 0; i < report.results.size(); ++i) {
        const ScriptResult& r = report.results[i];
        // "passed" is written beside the goals it follows from, and readJsonReport compares the
        // two. "timing" appears only when there is one.
        out += std::string(i == 0 ? "\n" : ",\n") + "    {\"script\": " + jsonString(r.script) +
               ", \"name\": " + jsonString(r.name) + ", \"exercise\": " + jsonString(r.exercise) +
               ", \"grader_fault\": " + (r.graderFault ? "true" : "false") +
               ", \"passed\": " + (r.passed() ? "true" : "false") +
               ", \"goals_met\": " + std::to_string(r.goalsMet()) +
               ", \"goal_count\": " + std::to_string(r.goalCount()) +
               ", \"simulated_seconds\": " + jsonNumber(r.simulatedSeconds) +
               ", \"end\": " + jsonString(r.endReason) + ", \"problem\": " + jsonString(r.problem) +
               (r.timing.empty() ? "" : ", \"timing\": " + jsonString(r.timing)) +
               ", \"wall_seconds\": " + jsonNumber(r.wallSeconds) +
               ",\n     \"record\": " + jsonString(r.recordFile) +
               ", \"picture\": " + jsonString(r.pictureFile) +
               ", \"log\": " + jsonString(r.logFile) + ",\n     \"check\": [";
        for (size_t k = 0; k < r.checkMessages.size(); ++k) {
            out += (k == 0 ? "" : ", ") + jsonString(r.checkMessages[k]);
        }
        out += "],\n     \"goals\": [";
        for (size_t k = 0; k < r.goals.size(); ++k) {
            const GoalOutcome& goal = r.goals[k];
            out += std::string(k == 0 ? "\n" : ",\n") +
                   "       {\"goal\": " + jsonString(goal.goal) +
                   ", \"met\": " + (goal.met ? "true" : "false") +
                   ", \"reason\": " + jsonString(goal.reason) + "}";
        }
        out += std::string(r.goals.empty() ? "" : "\n     ") + "]}";
    }
    out += std::string(report.results.empty() ? "" : "\n  ") + "]\n}\n";
    return out;
}

bool knownReportFormat(const std::string& fileName) {
    const std::string ext = extension(fileName);
    // This list must match the branches of writeReport; an extension added only here would be
    // accepted and then refused on writing.
    return ext == "md" || ext == "csv" || ext == "json" || ext == "html";
}

bool writeReport(const std::string& fileName, const BatchReport& report, std::string& error) {
    const std::string ext = extension(fileName);
    std::string text;
    if (ext == "md") {
        // Links in the document have to work from the folder it is written to, so that folder is
        // passed on; the HTML page gets it as well.
        text = formatMarkdown(report, std::filesystem::path(fileName).parent_path().string());
    } else if (ext == "csv") {
        text = formatCsv(report);
    } else if (ext == "json") {
        text = formatJson(report);
    } else if (ext == "html") {
        text = formatHtml(report, std::filesystem::path(fileName).parent_path().string());
    } else {
        // An unknown extension returns before the file is touched, so an existing file of that
        // name stays as it was.
        error = "report '" + fileName + "': the name must end in .md, .csv, .json or .html";
        return false;
    }
    // Through a temporary file: an interrupted grader leaves an old report whole.
    if (!replaceFile(fileName, text)) {
        error = "cannot write report '" + fileName + "'";
        return false;
    }
    return true;
}

bool readJsonReport(const std::string& fileName, BatchReport& report, std::string& error) {
    std::string text;
    const FileStatus status = readRegularFile(fileName, kReportFileLimit, text);
    if (status != FileStatus::Read) {
        error = "cannot read report '" + fileName + "'";
        // A missing file needs no further cause; other statuses add their text, which is given the
        // size limit as well.
        if (status != FileStatus::Missing) {
            error += ": " + fileStatusText(status, kReportFileLimit);
        }
        return false;
    }
    JsonValue root;
    if (!parseJson(text, root, error)) {
        error = fileName + ": " + error;
        return false;
    }
    // Both tests are needed: the marker tells the grader's report from other JSON, and the array
    // test keeps a report without results from passing as an empty batch. Up to here `report` is
    // unchanged, and nothing after this returns false.
    if (root["report"].str() != "orvex grade" || root["results"].type != JsonValue::Type::Array) {
        error = fileName + ": not a JSON report of the grader";
        return false;
    }
    report.exercise = root["exercise"].str();
    report.className = root["class"].str();
    report.shard = root["shard"].str();
    // The caller may pass a report that was used before, so both lists are emptied before items
    // are added.
    report.batch.clear();
    for (const JsonValue& script : root["batch"].items) {
        report.batch.push_back(script.str());
    }
    report.results.clear();
    for (const JsonValue& item : root["results"].items) {
        ScriptResult result;
        result.script = item["script"].str();
        result.name = item["name"].str();
        result.exercise = item["exercise"].str();
        result.graderFault = item["grader_fault"].flag();
        result.simulatedSeconds = item["simulated_seconds"].num();
        result.endReason = item["end"].str();
        result.problem = item["problem"].str();
        result.timing = item["timing"].str();
        result.wallSeconds = item["wall_seconds"].num();
        result.recordFile = item["record"].str();
        result.pictureFile = item["picture"].str();
        result.logFile = item["log"].str();
        for (const JsonValue& message : item["check"].items) {
            result.checkMessages.push_back(message.str());
        }
        for (const JsonValue& goal : item["goals"].items) {
            result.goals.push_back({goal["met"].flag(), goal["goal"].str(), goal["reason"].str()});
        }
        // A report whose pass flag disagrees with its goals was edited by hand; the goals win,
        // but a pass without goals is taken as it stands.
        if (!item["passed"].flag() && result.passed()) {
            // Reached when the file says failed but the goals alone would pass. A problem text
            // already there is kept; otherwise this one records why the script counts as failed.
            result.problem =
                result.problem.empty() ? "failed (as the report says)" : result.problem;
        }
        report.results.push_back(result);
    }
    return true;
}

bool parseShard(const std::string& text, int& index, int& count) {
    const size_t slash = text.find('/');
    // Accepts digits around exactly one slash, with one to six digits on each side; signs and
    // spaces are refused. `slash` equals the number of digits before it, and size minus slash is
    // one more than the digits after it, hence the limits 6 and 7. Six digits fit an int, so
    // std::stoi cannot throw below.
    if (slash == std::string::npos || slash == 0 || slash + 1 == text.size() ||
        text.find_first_not_of("0123456789/") != std::string::npos ||
        text.find('/', slash + 1) != std::string::npos || slash > 6 || text.size() - slash > 7) {
        return false;
    }
    index = std::stoi(text.substr(0, slash));
    count = std::stoi(text.substr(slash + 1));
    // "2/5" passes; "0/5" and "6/5" do not, though `index` and `count` have been overwritten by
    // then. Success therefore also means that count is at least 1.
    return index >= 1 && index <= count;
}

bool mergeReports(const std::vector<ReportPart>& parts, BatchReport& merged, std::string& error) {
    // Starts from an empty report whatever the caller passed. After a false return it may be
    // partly filled and is not a usable merge.
    merged = BatchReport();
    // The parts cut from one list: their count, the list and which file brought each part.
    int count = 0;
    // These pointers refer into `parts`, which does not change during the call, so they stay valid
    // throughout.
    const ReportPart* first = nullptr;
    std::vector<const ReportPart*> byIndex;
    for (const ReportPart& part : parts) {
        const BatchReport& report = part.report;
        if (!merged.exercise.empty() && !report.exercise.empty() &&
            report.exercise != merged.exercise) {
            error =
                part.file + " is about exercise " + report.exercise + ", not " + merged.exercise;
            return false;
        }
        // The first exercise name found becomes the merged one, and a report without a name
        // conflicts with none: "", "maze", "" merge as "maze".
        if (merged.exercise.empty()) {
            merged.exercise = report.exercise;
        }
        if (merged.className.empty()) {
            merged.className = report.className;
        }
        // Such a report skips the checks on parts, but its scripts still go through the search for
        // duplicates below.
        if (report.shard.empty()) {
            continue;  // a whole batch of its own
        }
        int index = 0;
        int partCount = 0;
        if (!parseShard(report.shard, index, partCount)) {
            error = part.file + ": the part '" + report.shard + "' is not I/N";
            return false;
        }
        // The first part met sets the count and the list that later parts are compared with.
        if (first == nullptr) {
            first = &part;
            count = partCount;
            // Parts are numbered from 1, so slot 0 stays unused: "2/3" makes four slots.
            // parseShard's limit of six digits also bounds this size.
            byIndex.assign(static_cast<size_t>(count) + 1, nullptr);
        } else if (partCount != count) {
            error = part.file + " is part " + report.shard + " and " + first->file + " part " +
                    first->report.shard + ": they are not parts of one list";
            return false;
        } else if (report.batch != first->report.batch) {
            error = part.file + " and " + first->file +
                    " are parts of different lists of scripts (graded with other scripts or "
                    "options)";
            return false;
        }
        // A reference to the pointer in the vector, so the assignment below fills byIndex itself.
        const ReportPart*& slot = byIndex[static_cast<size_t>(index)];
        if (slot != nullptr) {
            error = "part " + report.shard + " is given twice: " + slot->file + " and " + part.file;
            return false;
        }
        slot = &part;
        if (!report.batch.empty()) {
            // The share is worked out again from the full list and compared in order, so a script
            // that is absent, extra or out of place is refused.
            const std::vector<std::string> share = shardOf(report.batch, index, count);
            std::vector<std::string> held;
            for (const ScriptResult& result : report.results) {
                held.push_back(result.script);
            }
            if (held != share) {
                error = part.file + ": part " + report.shard + " does not hold the " +
                        std::to_string(share.size()) + " scripts of that part of its list";
                return false;
            }
        }
    }
    if (first != nullptr) {
        // All gaps are gathered before reporting, so one message names them together: "parts 2, 4
        // of 5 are missing".
        std::vector<std::string> missing;
        for (int i = 1; i <= count; ++i) {
            if (byIndex[static_cast<size_t>(i)] == nullptr) {
                missing.push_back(std::to_string(i));
            }
        }
        if (!missing.empty()) {
            error = (missing.size() == 1 ? "part " : "parts ") + joined(missing, ", ") + " of " +
                    std::to_string(count) + (missing.size() == 1 ? " is" : " are") +
                    " missing: the merge would leave out their scripts";
            return false;
        }
    }
    // Each script once: the same report given twice, or two batches that share scripts,
    // would count a script twice.
    std::vector<std::pair<std::string, const std::string*>> seen;  // (exercise \n script, file)
    for (const ReportPart& part : parts) {
        for (const ScriptResult& result : part.report.results) {
            const std::string& exercise =
                result.exercise.empty() ? part.report.exercise : result.exercise;
            // The key holds the exercise as well, so scripts of the same name in two exercises are
            // not taken for duplicates.
            seen.push_back({exercise + '\n' + result.script, &part.file});
            merged.results.push_back(result);
            // Once merged, a row no longer shows which report it came from, so the exercise is
            // written into the copy. `exercise` refers into `parts`, not into merged.results, so
            // the push_back above cannot invalidate it.
            if (merged.results.back().exercise.empty()) {
                merged.results.back().exercise = exercise;
            }
        }
    }
    // Sorting puts equal keys side by side, so comparing neighbours finds every duplicate. Being
    // stable, it keeps the order of the parts, and the message names the earlier file first.
    std::stable_sort(seen.begin(), seen.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 1; i < seen.size(); ++i) {
        if (seen[i].first == seen[i - 1].first) {
            // Cuts the exercise and the separator off the key again, leaving the script's name for
            // the message.
            const std::string script = seen[i].first.substr(seen[i].first.find('\n') + 1);
            error = "script " + printable(script) + " is in " +
                    (*seen[i].second == *seen[i - 1].second
                         ? *seen[i].second + " twice"
                         : *seen[i - 1].second + " and in " + *seen[i].second);
            return false;
        }
    }
    // Restores the order by script that BatchReport::results promises. Scripts of the same name in
    // different exercises keep the order of their parts.
    std::stable_sort(
        merged.results.begin(), merged.results.end(),
        [](const ScriptResult& a, const ScriptResult& b) { return a.script < b.script; });
    // `shard` and `batch` were left empty, so the merged report counts as a whole batch if it is
    // merged again.
    return true;
}

}  // namespace ORVEX::grader
