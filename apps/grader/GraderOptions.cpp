/*
 * Describes the grader's command line as one table, from which parsing, the help text and the exit
 * handling are all derived. The setters in the table write straight into a GraderOptions object,
 * so parsing fills the caller's options, while the help and exit paths bind a throwaway object
 * with the defaults. Rules that involve several options are checked after the table has parsed
 * them one by one. Two helpers then work on script lists: one cuts out the part a shard grades,
 * the other gives scripts distinct names for their output files.
 */
#include "apps/grader/GraderOptions.h"

#include <filesystem>
#include <functional>

#include "service/SimulatorOptions.h"

namespace ORVEX::grader {

namespace {

// A setter for an option whose value is kept as it is; refuses only an empty value.
std::function<std::string(const std::string&)> text(std::string& target) {
    return [&target](const std::string& value) -> std::string {
        if (value.empty()) {
            return "a value";
        }
        target = value;
        return "";
    };
}

}  // namespace

// The setters keep references to `o`, so it must outlive the table and stay where it is. The
// default shown for --out is read from `o` while the table is built, which is why the table has to
// be made before parsing changes the options.
OptionTable graderOptionTable(GraderOptions& o) {
    OptionTable table("OrvexGrader");
    table.synopsis = {"[OPTION]... SCRIPT...", "--class DIR [OPTION]...",
                      "--merge REPORT.json... [--report FILE]"};
    table.about =
        "Grades robot scripts against an exercise: each script runs in a fresh simulator\n"
        "without a window, and its run is checked against the exercise's goals.\n";
    table.footer =
        "Exit codes: 0 when every script passed, 1 when any failed, 2 for a usage error, an\n"
        "exercise file that is refused or reports that do not merge, 3 when a run could not\n"
        "be carried out (a simulator or an interpreter did not start, a run left no record).\n";
    table.operand = [&o](const std::string& argument) { o.arguments.push_back(argument); };

    table.value("--exercise", "NAME|DIR", "the exercise folder that holds the first script",
                "the exercise: a folder, or a name in exercises/", text(o.exercise));
    table.value("--class", "DIR", "",
                "grade a class: DIR holds a folder per exercise, named after it, with the "
                "students' scripts (the .txt and .py files directly in it); one table for all",
                text(o.classFolder));
    table.value("--jobs", "N", "the number of cores", "grade N scripts at a time",
                [&o](const std::string& value) -> std::string {
                    // Parsed into a wide number first; the range check guarantees that the cast to
                    // int below loses nothing.
                    long long number = 0;
                    if (!OptionTable::wholeNumber(value, 1, 1024, number)) {
                        return "a number from 1 to 1024";
                    }
                    o.jobs = static_cast<int>(number);
                    return "";
                });
    table.value("--report", "FILE", "",
                "also write the results to FILE as Markdown (.md), CSV (.csv), JSON (.json) or "
                "an HTML page (.html)",
                [&o](const std::string& value) -> std::string {
                    const size_t dot = value.find_last_of('.');
                    // Only the part after the last dot counts, and case matters: "week.1.csv"
                    // passes, "week.CSV" and a name without a dot are refused. A refused value
                    // leaves o.report as it was.
                    const std::string ext = dot == std::string::npos ? "" : value.substr(dot + 1);
                    if (ext != "md" && ext != "csv" && ext != "json" && ext != "html") {
                        return "a file name ending in .md, .csv, .json or .html";
                    }
                    o.report = value;
                    return "";
                });
    table.value("--shard", "I/N", "", "grade only part I of N equal parts of the sorted scripts",
                [&o](const std::string& value) -> std::string {
                    const size_t slash = value.find('/');
                    long long index = 0;
                    long long count = 0;
                    // The missing slash is tested first, as the substr calls rely on a valid
                    // position. The comparison comes last, when both numbers have been read: "2/3"
                    // gives index 2 and count 3, and "4/3" is refused.
                    if (slash == std::string::npos ||
                        !OptionTable::wholeNumber(value.substr(0, slash), 1, 100000, index) ||
                        !OptionTable::wholeNumber(value.substr(slash + 1), 1, 100000, count) ||
                        index > count) {
                        return "I/N with 1 <= I <= N";
                    }
                    o.shardIndex = static_cast<int>(index);
                    o.shardCount = static_cast<int>(count);
                    o.shardGiven = true;
                    return "";
                });
    table.value("--out", "DIR", o.outputDirectory,
                "folder for the records, pictures and script output", text(o.outputDirectory));
    table.value("--robots", "DIR", "", "robot definition files for exercises without their own",
                text(o.robotDirectory));
    table
        .value("--wall-limit", "S", "the exercise's wall limit, else its time limit + 30",
               "wall-clock seconds one script's run may take before it is stopped as a "
               "failure; the exercise's time limit counts simulated seconds instead",
               [&o](const std::string& value) -> std::string {
                   return OptionTable::positiveNumber(value, 1e6, o.wallLimit) ? ""
                                                                               : "seconds above 0";
               })
        .alias = "--for";
    table.value("--grace", "MS", std::to_string(GraderOptions::kDefaultGraceMs),
                "the simulators' --grace, in wall-clock milliseconds; longer than the "
                "simulator's own " +
                    std::to_string(service::SimulatorOptions::kDefaultGraceMs) +
                    " because the runs of a batch share the cores, and a script slowed down by "
                    "them must still hold its frames, so that its grade does not depend on the "
                    "machine's load",
                [&o](const std::string& value) -> std::string {
                    // Zero is allowed here, unlike for --jobs; the upper bound is ten minutes.
                    long long number = 0;
                    if (!OptionTable::wholeNumber(value, 0, 600000, number)) {
                        return "milliseconds from 0 to 600000";
                    }
                    o.graceMs = static_cast<int>(number);
                    return "";
                });
    table.flag("--no-pictures", "write no pictures", [&o] { o.pictures = false; });
    table.flag("--no-check", "do not run the script check first", [&o] { o.check = false; });
    table.flag("--unconfined",
               "where scripts cannot be confined, run them anyway, as this user with this "
               "environment: a script can then read and write what this user can, start "
               "programs and use the network; without it the grader refuses to grade there",
               [&o] { o.unconfined = true; });
    table.flag("--merge", "merge JSON reports (of the parts of a batch) into one",
               [&o] { o.merge = true; });
    return table;
}

// `error` must be empty on entry, because the --class branch decides between Run and Error by
// whether a message was written to it.
GraderParse parseGraderOptions(int argc, const char* const* argv, GraderOptions& options,
                               std::string& error) {
    const OptionParse parsed = graderOptionTable(options).parse(argc, argv);
    switch (parsed.outcome) {
        case OptionParse::Outcome::Run:
            break;
        case OptionParse::Outcome::Help:
            return GraderParse::Help;
        case OptionParse::Outcome::Version:
            return GraderParse::Version;
        case OptionParse::Outcome::ManOptions:
            return GraderParse::ManOptions;
        case OptionParse::Outcome::Error:
            error = parsed.error;
            return GraderParse::Error;
    }
    // Handled before the test for missing arguments, since a class takes its scripts from the
    // folder and has none on the command line. When several conflicts apply, the first one in this
    // chain is reported.
    if (!options.classFolder.empty()) {
        if (options.merge) {
            error = "--class and --merge do not go together";
        } else if (!options.exercise.empty()) {
            error = "--class takes each exercise from the name of its folder; give no --exercise";
        } else if (!options.arguments.empty()) {
            error = "--class grades the scripts of its folder; give no scripts beside it";
        }
        return error.empty() ? GraderParse::Run : GraderParse::Error;
    }
    // The operands are scripts, or JSON reports with --merge; either way at least one is needed.
    if (options.arguments.empty()) {
        error = options.merge ? "--merge needs the JSON reports to merge"
                              : "no script to grade (try --help)";
        return GraderParse::Error;
    }
    return GraderParse::Run;
}

// Translates the outcome back into the table's own type, so that the table decides how the program
// ends. That includes errors found after parsing, such as --class with --merge, which the table
// itself never saw.
OptionExit graderExit(GraderParse outcome, const std::string& error) {
    OptionParse parsed{OptionParse::Outcome::Run, error};
    switch (outcome) {
        case GraderParse::Run:
            break;
        case GraderParse::Help:
            parsed.outcome = OptionParse::Outcome::Help;
            break;
        case GraderParse::Version:
            parsed.outcome = OptionParse::Outcome::Version;
            break;
        case GraderParse::ManOptions:
            parsed.outcome = OptionParse::Outcome::ManOptions;
            break;
        case GraderParse::Error:
            parsed.outcome = OptionParse::Outcome::Error;
            break;
    }
    GraderOptions scratch;
    return graderOptionTable(scratch).exitFor(parsed);
}

std::string graderUsage() {
    // Fresh options make the help show the built-in defaults, whatever was given on the command
    // line.
    GraderOptions scratch;
    return graderOptionTable(scratch).usage();
}

// Needs 1 <= index <= count and the same sorted list for each part. The end of one part is the
// start of the next, so the parts cover the list without gaps or overlaps: 10 scripts in 3 parts
// give [0,3), [3,6) and [6,10). With more parts than scripts some are empty: 2 scripts in 3 parts
// give [0,0), [0,1) and [1,2).
std::vector<std::string> shardOf(const std::vector<std::string>& sorted, int index, int count) {
    const size_t n = sorted.size();
    const size_t begin = n * static_cast<size_t>(index - 1) / static_cast<size_t>(count);
    const size_t end = n * static_cast<size_t>(index) / static_cast<size_t>(count);
    return std::vector<std::string>(sorted.begin() + static_cast<long>(begin),
                                    sorted.begin() + static_cast<long>(end));
}

// The names come in the order of `scripts`, so the two lists can be matched by index. A name
// depends on the whole list, because the common folder does: the same script may be named
// differently in another batch.
std::vector<std::string> outputNames(const std::vector<std::string>& scripts) {
    namespace fs = std::filesystem;
    std::vector<fs::path> paths;
    for (const std::string& script : scripts) {
        std::error_code ignored;
        // Normalised by text alone, so "./a.txt" and "a.txt" become the same path and get the same
        // name; symbolic links are not resolved.
        paths.push_back(fs::absolute(script, ignored).lexically_normal());
    }
    // The deepest folder that holds every script.
    fs::path common = paths.empty() ? fs::path() : paths[0].parent_path();
    // Climbs from the first script's folder until the path lies below it. For /s/a/x.txt and
    // /s/b/y.txt it starts at /s/a, sees "../b/y.txt", moves up to /s, and the names become "a-x"
    // and "b-y". Paths handled earlier stay inside, since `common` only moves to a parent.
    for (const fs::path& path : paths) {
        while (!common.empty() && common != common.root_path()) {
            const fs::path relative = path.lexically_relative(common);
            if (!relative.empty() && *relative.begin() != "..") {
                break;
            }
            common = common.parent_path();
        }
    }
    std::vector<std::string> names;
    for (const fs::path& path : paths) {
        std::string relative = path.lexically_relative(common).string();
        // A file called just ".txt" is not counted as a text script, as cutting the ending would
        // leave nothing; its name becomes ".txt_".
        const bool text =
            relative.size() > 4 && relative.compare(relative.size() - 4, 4, ".txt") == 0;
        if (text) {
            relative.resize(relative.size() - 4);
        }
        // A code no two paths share: "/" becomes "-", and "_" escapes the characters that
        // could otherwise be read two ways ("a-b/c" is "a_-b-c", "a/b-c" is "a-b_-c"); a
        // script not named .txt ends in a lone "_" ("a" is "a_", "a.txt" is "a").
        std::string name;
        for (const char c : relative) {
            if (c == '/') {
                name += '-';
            } else if (c == '-' || c == '_') {
                name += '_';
                name += c;
            } else {
                name += c;
            }
        }
        // Keeps scripts that differ only in their ending apart: x.txt gives "x" and x.py gives
        // "x.py_". An escaping "_" is followed by "-" or "_", so a lone one at the end cannot be
        // mistaken for it.
        if (!text) {
            name += '_';
        }
        names.push_back(name);
    }
    return names;
}

}  // namespace ORVEX::grader
