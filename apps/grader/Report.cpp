#include "apps/grader/Report.h"

#include <algorithm>

#include "apps/grader/Json.h"
#include "util/FileAccess.h"

namespace ORVEX::grader {

namespace {

// `text` on one line of a terminal: a line feed, carriage return or tab as "\\n", "\\r",
// "\\t", any other control character as "\\xNN".
std::string printable(const std::string& text) {
    std::string out;
    for (const char c : text) {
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
    return text.size() >= width ? text + " " : text + std::string(width - text.size(), ' ');
}

std::string summary(const BatchReport& report) {
    return std::to_string(report.results.size()) +
           (report.results.size() == 1 ? " script, " : " scripts, ") +
           std::to_string(report.passed()) + " passed";
}

std::string extension(const std::string& fileName) {
    const size_t dot = fileName.find_last_of('.');
    const size_t slash = fileName.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return "";
    }
    std::string ext = fileName.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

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
    if (text.find_first_of(",\"\n\r") == std::string::npos) {
        return text;
    }
    std::string out = "\"";
    for (const char c : text) {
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

int BatchReport::passed() const {
    return static_cast<int>(std::count_if(results.begin(), results.end(),
                                          [](const ScriptResult& r) { return r.passed(); }));
}

std::string formatTable(const BatchReport& report) {
    size_t width = 6;
    for (const ScriptResult& result : report.results) {
        width = std::max(width, printable(result.script).size());
    }
    width = std::min<size_t>(width + 2, 60);
    std::string out = "Exercise " + report.exercise +
                      (report.shard.empty() ? "" : " (part " + report.shard + ")") + ": " +
                      summary(report) + "\n\n";
    out += padded("Script", width) + "Result  Score  Time\n";
    for (const ScriptResult& result : report.results) {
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

std::string formatMarkdown(const BatchReport& report) {
    std::string out = "# Exercise " + report.exercise +
                      (report.shard.empty() ? "" : " (part " + report.shard + ")") + "\n\n" +
                      summary(report) + ".\n\n";
    out += "| Script | Result | Score | Time | Why it failed | Picture |\n";
    out += "|---|---|---|---|---|---|\n";
    for (const ScriptResult& result : report.results) {
        std::vector<std::string> why = reasons(result);
        if (!result.timing.empty()) {
            why.push_back("timing: " + result.timing);
        }
        for (const std::string& message : result.checkMessages) {
            why.push_back("check: " + message);
        }
        out += "| " + markdownCell(result.script) + " | " + resultWord(result) + " | " +
               score(result) + " | " + timeText(result) + " | " + markdownCell(joined(why, "\n")) +
               " | " +
               (result.pictureFile.empty()
                    ? ""
                    : "![" + markdownCell(result.name) + "](" + result.pictureFile + ")") +
               " |\n";
    }
    return out;
}

std::string formatCsv(const BatchReport& report) {
    std::string out =
        "script,result,score,goals_met,goals,simulated_seconds,problem,failed_goals,check\n";
    for (const ScriptResult& result : report.results) {
        std::vector<std::string> failed;
        for (const GoalOutcome& goal : result.goals) {
            if (!goal.met) {
                failed.push_back(goal.goal + ": " + goal.reason);
            }
        }
        out += csvField(result.script) + "," + resultWord(result) + "," + score(result) + "," +
               std::to_string(result.goalsMet()) + "," + std::to_string(result.goalCount()) + "," +
               shortNumber(result.simulatedSeconds, 3) + "," + csvField(result.problem) + "," +
               csvField(joined(failed, "; ")) + "," + csvField(joined(result.checkMessages, "; ")) +
               "\n";
    }
    return out;
}

std::string formatJson(const BatchReport& report) {
    std::string out = "{\n  \"report\": \"orvex grade\",\n  \"version\": 1,\n  \"exercise\": " +
                      jsonString(report.exercise) + ",\n  \"shard\": " + jsonString(report.shard) +
                      ",\n  \"scripts\": " + std::to_string(report.results.size()) +
                      ",\n  \"passed\": " + std::to_string(report.passed()) + ",\n  \"results\": [";
    for (size_t i = 0; i < report.results.size(); ++i) {
        const ScriptResult& r = report.results[i];
        out += std::string(i == 0 ? "\n" : ",\n") + "    {\"script\": " + jsonString(r.script) +
               ", \"name\": " + jsonString(r.name) +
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
    return ext == "md" || ext == "csv" || ext == "json";
}

bool writeReport(const std::string& fileName, const BatchReport& report, std::string& error) {
    const std::string ext = extension(fileName);
    std::string text;
    if (ext == "md") {
        text = formatMarkdown(report);
    } else if (ext == "csv") {
        text = formatCsv(report);
    } else if (ext == "json") {
        text = formatJson(report);
    } else {
        error = "report '" + fileName + "': the name must end in .md, .csv or .json";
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
    if (root["report"].str() != "orvex grade" || root["results"].type != JsonValue::Type::Array) {
        error = fileName + ": not a JSON report of the grader";
        return false;
    }
    report.exercise = root["exercise"].str();
    report.shard = root["shard"].str();
    report.results.clear();
    for (const JsonValue& item : root["results"].items) {
        ScriptResult result;
        result.script = item["script"].str();
        result.name = item["name"].str();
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
            result.problem =
                result.problem.empty() ? "failed (as the report says)" : result.problem;
        }
        report.results.push_back(result);
    }
    return true;
}

}  // namespace ORVEX::grader
