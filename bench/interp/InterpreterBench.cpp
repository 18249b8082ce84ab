// Interpreter speed beside Tcl 8.6 running the equivalent loop in the same run.
//
// Each case reports, per loop iteration, `ns_per_iter` for this interpreter (the fastest
// of the benchmark's runs of the loop), `tcl_ns_per_iter` for tclsh8.6 (the loop in a proc,
// the fastest of 7 runs after one warm-up run, in each of three processes) and `ratio` =
// ns_per_iter / tcl_ns_per_iter. The fastest runs are compared because the machine's other load
// only ever slows a run down. tcl_ns_per_iter is -1 when tclsh8.6 is not installed. The summary at
// the end also gives the counting loop's cost with 50 and 1000 variables in scope relative to none.
//
//   CountingLoop/G   a counting loop of 100 000 iterations, with G global variables
//                    declared first (0, 50 and 1000: the cost must not depend on G)
//   ScriptFileLoop   a loop of 10 000 iterations whose body runs a script file

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "script/Console.h"
#include "script/ScriptInterpreter.h"

namespace {

using ORVEX::script::Console;
using ORVEX::script::LibraryList;
using ORVEX::script::Object;
using ORVEX::script::ScriptInterpreter;

constexpr int kCountingIterations = 100000;
constexpr int kFileIterations = 10000;

// A directory for the script files of this run.
const std::string& workDirectory() {
    static const std::string dir = [] {
        char pattern[] = "/tmp/interp_bench_XXXXXX";
        const char* made = ::mkdtemp(pattern);
        return std::string(made != nullptr ? made : "/tmp");
    }();
    return dir;
}

std::string writeFile(const std::string& name, const std::string& text) {
    const std::string path = workDirectory() + "/" + name;
    std::ofstream(path) << text;
    return path;
}

// Runs a Tcl script that prints the microseconds of one run of its loop; returns
// nanoseconds per iteration, or -1 when tclsh8.6 cannot run it. Cached per script.
double tclNanosecondsPerIteration(const std::string& script, int iterations) {
    static std::map<std::string, double> cache;
    auto it = cache.find(script);
    if (it != cache.end()) {
        return it->second;
    }
    const std::string path = writeFile("loop" + std::to_string(cache.size()) + ".tcl", script);
    const std::string command =
        "cd '" + workDirectory() + "' && tclsh8.6 '" + path + "' 2>/dev/null";
    // Three processes: how fast one tclsh runs the loop also varies from process to process.
    double result = -1;
    for (int process = 0; process < 3; ++process) {
        if (FILE* pipe = ::popen(command.c_str(), "r")) {
            double microseconds = 0;
            if (std::fscanf(pipe, "%lf", &microseconds) == 1 && microseconds > 0) {
                const double perIteration = microseconds * 1000.0 / iterations;
                result = result < 0 || perIteration < result ? perIteration : result;
            }
            ::pclose(pipe);
        }
    }
    cache.emplace(script, result);
    return result;
}

// The Tcl program: declares `globals` global variables, defines `run` with `body`, runs
// it once to compile it, then prints the microseconds of the fastest of seven runs.
std::string tclProgram(int globals, const std::string& body) {
    std::ostringstream tcl;
    tcl << "for {set k 0} {$k < " << globals << "} {incr k} { set ::g$k 0 }\n"
        << "proc run {} {\n"
        << body << "\n}\n"
        << "run\n"
        << "set best [lindex [time run 1] 0]\n"
        << "for {set r 1} {$r < 7} {incr r} {\n"
        << "    set t [lindex [time run 1] 0]\n"
        << "    if {$t < $best} { set best $t }\n"
        << "}\n"
        << "puts $best\n";
    return tcl.str();
}

// Fastest ns per iteration of each case, for the summary.
std::map<std::string, std::pair<double, double>>& bestFigures() {
    static std::map<std::string, std::pair<double, double>> figures;  // ours, Tcl
    return figures;
}

// Times `loop` (one statement running `iterations` passes) at the shell level and
// reports the per-iteration figures beside Tcl's.
void timeLoop(benchmark::State& state, const std::string& name,
              const std::vector<std::string>& setup, const std::string& loop, int iterations,
              const std::string& tclScript) {
    const int devNull = ::open("/dev/null", O_RDONLY);
    Console console(devNull);
    std::ostringstream sink;
    ScriptInterpreter interpreter(sink, console);
    const LibraryList libraries;
    Object result;
    for (const std::string& line : setup) {
        interpreter.execute(line, interpreter.globals, result, libraries, false, true);
    }
    double best = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        interpreter.execute(loop, interpreter.globals, result, libraries, false, true);
        const auto end = std::chrono::steady_clock::now();
        const double run = std::chrono::duration<double, std::nano>(end - start).count();
        best = best == 0 || run < best ? run : best;
        benchmark::DoNotOptimize(result.payload);
    }
    ::close(devNull);
    const double ours = best / iterations;
    const double tcl = tclNanosecondsPerIteration(tclScript, iterations);
    state.counters["ns_per_iter"] = ours;
    state.counters["tcl_ns_per_iter"] = tcl;
    state.counters["ratio"] = tcl > 0 ? ours / tcl : 0;
    bestFigures()[name] = {ours, tcl};
}

void CountingLoop(benchmark::State& state) {
    const int globals = static_cast<int>(state.range(0));
    std::vector<std::string> setup;
    for (int k = 0; k < globals; ++k) {
        setup.push_back("global (new integer g" + std::to_string(k) + ")");
    }
    const std::string n = std::to_string(kCountingIterations);
    timeLoop(state, "CountingLoop/" + std::to_string(globals), setup,
             "begin (new integer i) (while (comp.lt (get i) " + n + ") (set i (+ (get i) 1)))",
             kCountingIterations,
             tclProgram(globals, "set i 0\nwhile {$i < " + n + "} { set i [expr {$i + 1}] }"));
}
BENCHMARK(CountingLoop)->Arg(0)->Arg(50)->Arg(1000)->Unit(benchmark::kMillisecond);

void ScriptFileLoop(benchmark::State& state) {
    const std::string script = writeFile("increment.txt", "set i (+ (get i) 1)\n");
    const std::string tclScript = writeFile("increment.tcl", "set i [expr {$i + 1}]\n");
    const std::string n = std::to_string(kFileIterations);
    timeLoop(state, "ScriptFileLoop", {},
             "begin (new integer i) (while (comp.lt (get i) " + n + ") (file " + script + "))",
             kFileIterations,
             tclProgram(0, "set i 0\nwhile {$i < " + n + "} { source " + tclScript + " }"));
}
BENCHMARK(ScriptFileLoop)->Unit(benchmark::kMillisecond);

void printSummary() {
    const auto& figures = bestFigures();
    std::printf("\nfastest runs, ns per loop iteration:\n");
    for (const auto& [name, pair] : figures) {
        std::printf("  %-22s this interpreter %8.1f   tclsh8.6 %8.1f   ratio %5.2f\n", name.c_str(),
                    pair.first, pair.second, pair.second > 0 ? pair.first / pair.second : 0.0);
    }
    const auto none = figures.find("CountingLoop/0");
    for (const char* name : {"CountingLoop/50", "CountingLoop/1000"}) {
        const auto with = figures.find(name);
        if (none != figures.end() && with != figures.end() && none->second.first > 0) {
            std::printf("  %s costs %.2f times the loop with no variables in scope\n", name,
                        with->second.first / none->second.first);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    printSummary();
    benchmark::Shutdown();
    return 0;
}
