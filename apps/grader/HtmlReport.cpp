/*
 * Builds the page in one pass over the batch's results, writing for each run a table row into the
 * markup and an entry into a JSON array that is put in the page after the table. Row and entry
 * share the run's index, which is how the page's script can get from one to the other. Record
 * files are read and parsed here to find the exercise they name, whose goal areas are added to the
 * entry. Text from the runs is escaped for the place it lands in: HTML for the table, JSON and
 * then the script element for the data.
 */
#include "apps/grader/HtmlReport.h"

#include <map>
#include <optional>
#include <vector>

#include "apps/grader/HtmlAssets.h"
#include "formats/Exercise.h"
#include "formats/RunRecord.h"
#include "util/FileAccess.h"
#include "util/JsonText.h"

namespace ORVEX::grader {

namespace {

// The most of a log the page carries; the log file itself is linked.
constexpr size_t kLogLimit = 1u << 20;

// Works in a single pass, so the ampersands it writes are not escaped again. Both kinds of quote
// are replaced too, so the result fits a quoted attribute as well as element text.
std::string escapeHtml(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Packs three bytes into 24 bits and writes them as four digits of 6 bits, with "=" for each byte
// the last group lacks. "Hi" is 0x48 0x69, so the group is 0x486900, its digits are 18, 6 and 36,
// and the result is "SGk=".
std::string base64(const std::string& bytes) {
    static const char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t left = bytes.size() - i;
        // The step through unsigned char matters where char is signed: a byte from 0x80 up would
        // otherwise be sign-extended and set bits that belong to its neighbours.
        uint32_t group = static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
        if (left > 1) {
            group |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
        }
        if (left > 2) {
            group |= static_cast<unsigned char>(bytes[i + 2]);
        }
        out += kDigits[(group >> 18) & 63];
        out += kDigits[(group >> 12) & 63];
        out += left > 1 ? kDigits[(group >> 6) & 63] : '=';
        out += left > 2 ? kDigits[group & 63] : '=';
    }
    return out;
}

std::string jsonNumber(double value) {
    return shortNumber(value, 6);
}

// The exercises the runs' records name, each read once.
class ExerciseCache {
  public:
    // The exercise in `directory`, or null when it cannot be read.
    const formats::Exercise* find(const std::string& directory) {
        // A directory that could not be read is kept as an empty optional, so a class whose runs
        // all name it costs one attempt. The pointer returned stays valid while the cache lives,
        // because a map does not move its elements when others are added.
        auto it = exercises_.find(directory);
        if (it == exercises_.end()) {
            formats::Exercise exercise;
            std::string error;
            const bool read =
                !directory.empty() && formats::readExercise(directory, exercise, error);
            it = exercises_.emplace(directory, read ? std::optional(exercise) : std::nullopt).first;
        }
        return it->second ? &*it->second : nullptr;
    }

  private:
    std::map<std::string, std::optional<formats::Exercise>> exercises_;
};

// The goals of a run for the viewer: each with its key, whether it was met and its areas (from
// the exercise its record names, when that can be read and has the same goals).
std::string goalsJson(const ScriptResult& result, const formats::Exercise* exercise) {
    // Goals are paired with the exercise's by position, so the counts must agree before
    // exercise->goals[g] may be indexed below.
    const bool matches = exercise != nullptr && exercise->goals.size() == result.goals.size();
    std::string out = "[";
    for (size_t g = 0; g < result.goals.size(); ++g) {
        const GoalOutcome& goal = result.goals[g];
        // Without a matching exercise the key is the goal's text up to its first space or colon,
        // so "reach: A" gives "reach". Text with neither is taken whole, as find_first_of then
        // returns npos.
        std::string key = goal.goal.substr(0, goal.goal.find_first_of(" :"));
        std::string areas;
        if (matches) {
            key = exercise->goals[g].key;
            for (const formats::GoalArea& area : exercise->goals[g].areas) {
                areas += std::string(areas.empty() ? "" : ", ") + "{\"x\": " + jsonNumber(area.x) +
                         ", \"y\": " + jsonNumber(area.y) +
                         ", \"radius\": " + jsonNumber(area.radius) + "}";
            }
        }
        out += std::string(g == 0 ? "" : ", ") + "{\"key\": " + jsonString(key) +
               ", \"goal\": " + jsonString(goal.goal) +
               ", \"met\": " + (goal.met ? "true" : "false") +
               ", \"reason\": " + jsonString(goal.reason) + ", \"areas\": [" + areas + "]}";
    }
    return out + "]";
}

// One run's entry of the page's data: its names, links, log, record and goals.
std::string runJson(const ScriptResult& result, const std::string& linksFrom,
                    ExerciseCache& exercises) {
    std::string record;
    const formats::Exercise* exercise = nullptr;
    // From here on a non-empty `record` means that the file was read and parsed; each failure
    // clears it, and the entry then gets null for its record. The exercise stays null as well,
    // which leaves the goals without areas.
    if (!result.recordFile.empty() &&
        readRegularFile(result.recordFile, kRecordFileLimit, record) == FileStatus::Read) {
        formats::RunRecord parsed;
        std::string error;
        if (formats::parseRunRecord(record, parsed, error)) {
            exercise = exercises.find(parsed.infoValue("exercise"));
        } else {
            record.clear();  // the viewer could not play it either
        }
    } else {
        record.clear();
    }
    std::string log;
    // Kept apart from the text itself, so that an empty log is written as "" and one that could
    // not be read as null.
    bool hasLog = !result.logFile.empty() &&
                  readRegularFile(result.logFile, kLogLimit, log) == FileStatus::Read;
    const std::vector<std::string> why = reportLines(result);
    std::string whyJson;
    for (const std::string& line : why) {
        whyJson += (whyJson.empty() ? "" : ", ") + jsonString(line);
    }
    // The base64 text goes between plain quotes because its alphabet has no character that JSON
    // needs escaped. Everything else that is free text passes through jsonString.
    return "{\"script\": " + jsonString(result.script) + ", \"name\": " + jsonString(result.name) +
           ", \"passed\": " + (result.passed() ? "true" : "false") + ", \"why\": [" + whyJson +
           "]" + ", \"picture\": " + jsonString(relativeLink(result.pictureFile, linksFrom)) +
           ", \"log\": " + jsonString(relativeLink(result.logFile, linksFrom)) +
           ", \"logText\": " + (hasLog ? jsonString(log) : "null") +
           ", \"recordFile\": " + jsonString(relativeLink(result.recordFile, linksFrom)) +
           ", \"goals\": " + goalsJson(result, exercise) +
           ", \"record\": " + (record.empty() ? "null" : "\"" + base64(record) + "\"") + "}";
}

// `json` made safe inside a <script> element: no "<" can end it early. JSON has "<" only inside
// strings, where \u003c means the same.
std::string scriptSafe(const std::string& json) {
    std::string out;
    out.reserve(json.size());
    for (const char c : json) {
        if (c == '<') {
            out += "\\u003c";
        } else {
            out += c;
        }
    }
    return out;
}

// A link cell's <a>, or nothing for a file the run does not have.
std::string fileLink(const std::string& file, const std::string& label,
                     const std::string& linksFrom) {
    if (file.empty()) {
        return "";
    }
    // `label` is written as it stands, so it must be fixed text of the caller's. The space at the
    // end separates the links of one cell.
    return "<a href=\"" + escapeHtml(relativeLink(file, linksFrom)) + "\">" + label + "</a> ";
}

}  // namespace

std::string formatHtml(const BatchReport& report, const std::string& linksFrom) {
    // A class's rows name their exercise in a column of its own.
    const bool isClass = !report.className.empty();
    // Holds raw text and is escaped at both places it is used. A class "7b" with shard "2/3" gives
    // "Class 7b (part 2/3)".
    const std::string title =
        (isClass ? "Class " + report.className : "Exercise " + report.exercise) +
        (report.shard.empty() ? "" : " (part " + report.shard + ")");
    // The Exercise heading appears only for a class, and the rows below add their cell under the
    // same condition; the two must change together or the columns shift.
    std::string out =
        "<!doctype html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
        escapeHtml(title) + "</title>\n<style>\n" + kReportStyles + kReplayStyles +
        "</style>\n</head>\n<body>\n<h1>" + escapeHtml(title) + "</h1>\n<p id=\"summary\">" +
        std::to_string(report.results.size()) +
        (report.results.size() == 1 ? " script, " : " scripts, ") +
        std::to_string(report.passed()) +
        " passed. Choose a column's name to sort by it, a script to see its run.</p>\n"
        "<table id=\"results\">\n<thead><tr>" +
        (isClass ? "<th data-key=\"exercise\"><button type=\"button\">Exercise</button></th>"
                 : "") +
        "<th data-key=\"script\" aria-sort=\"ascending\"><button "
        "type=\"button\">Script</button></th>"
        "<th data-key=\"result\"><button type=\"button\">Result</button></th>"
        "<th data-key=\"score\"><button type=\"button\">Score</button></th>"
        "<th data-key=\"time\"><button type=\"button\">Time</button></th>"
        "<th>Why it failed</th><th>Files</th></tr></thead>\n<tbody>\n";
    std::string data = "[";
    ExerciseCache exercises;
    for (size_t i = 0; i < report.results.size(); ++i) {
        const ScriptResult& r = report.results[i];
        // A run without goals scores 0 rather than dividing by zero. The cast keeps the fraction:
        // 3 goals of 4 give 0.75, where whole numbers would give 0.
        const double score =
            r.goalCount() == 0 ? 0 : static_cast<double>(r.goalsMet()) / r.goalCount();
        const std::vector<std::string> why = reportLines(r);
        std::string whyCell;
        // Each line is escaped before it is joined, so the <br> between them stays markup.
        for (const std::string& line : why) {
            whyCell += (whyCell.empty() ? "" : "<br>") + escapeHtml(line);
        }
        // The position in the results names the row, its link target "#run-N" and the entry's
        // place in the data array, so both must be filled in the same order with none skipped.
        const std::string index = std::to_string(i);
        // The data- attributes are named after the headings' data-key values and carry plain
        // values to sort by: 1 or 0 for the result, the fraction for the score. The cells hold the
        // readable forms, such as "3/4".
        out += "<tr id=\"row-" + index + "\" data-run=\"" + index + "\" data-exercise=\"" +
               escapeHtml(r.exercise) + "\" data-script=\"" + escapeHtml(r.script) +
               "\" data-result=\"" + (r.passed() ? "1" : "0") + "\" data-score=\"" +
               jsonNumber(score) + "\" data-time=\"" + jsonNumber(r.simulatedSeconds) + "\">" +
               (isClass ? "<td>" + escapeHtml(r.exercise) + "</td>" : "") +
               "<td><a class=\"open\" href=\"#run-" + index + "\">" + escapeHtml(r.script) +
               "</a></td><td class=\"" + (r.passed() ? "pass\">pass" : "fail\">FAIL") +
               "</td><td>" + std::to_string(r.goalsMet()) + "/" + std::to_string(r.goalCount()) +
               "</td><td>" + shortNumber(r.simulatedSeconds, 1) + " s</td><td>" + whyCell +
               "</td><td>" + fileLink(r.pictureFile, "picture", linksFrom) +
               fileLink(r.logFile, "log", linksFrom) + fileLink(r.recordFile, "record", linksFrom) +
               "</td></tr>\n";
        // The separator goes before an entry, so no comma trails the last one, and a batch without
        // results still closes as a valid empty array.
        data += (i == 0 ? "\n" : ",\n") + runJson(r, linksFrom, exercises);
    }
    // Inline scripts run in the order they stand in the page, so the run section, the data and the
    // replay script come before the report's own script, which can then find all three. The
    // section starts hidden and empty.
    out +=
        "</tbody>\n</table>\n"
        "<section id=\"run\" hidden>\n<h2 id=\"run-title\"></h2>\n<ul id=\"run-why\"></ul>\n"
        "<div class=\"run-views\">\n<figure id=\"run-figure\"><img id=\"run-picture\" alt=\"\">"
        "<figcaption>The picture of the run</figcaption></figure>\n"
        "<div id=\"run-replay\"></div>\n</div>\n"
        "<h3>Log <a id=\"run-log-link\" href=\"\">(the file)</a></h3>\n"
        "<pre id=\"run-log\"></pre>\n</section>\n"
        "<script type=\"application/json\" id=\"orvex-runs\">" +
        scriptSafe(data + "\n]") + "</script>\n<script>\n" + kReplayScript +
        "</script>\n<script>\n" + kReportScript + "</script>\n</body>\n</html>\n";
    return out;
}

}  // namespace ORVEX::grader
