// Interpreter speed beside other interpreters running the equivalent loop in the same run.
//
// Each case reports, per loop iteration, `ns_per_iter` for this interpreter (the fastest of the
// benchmark's runs of the loop) and the same for tclsh8.6 (`tcl_ns_per_iter`: the loop in a
// proc), lua5.4 (`lua_ns_per_iter`: in a function, on locals) and python3
// (`python_ns_per_iter`: in a function, on locals), each the fastest of 7 runs after one
// warm-up run, in each of three processes; `ratio` = ns_per_iter / tcl_ns_per_iter. The fastest
// runs are compared because the machine's other load only ever slows a run down. A figure is -1
// when that program is not installed. The summary at the end sets the figures side by side and
// gives the counting loop's cost with 50 and 1000 variables in scope relative to none.
//
//   CountingLoop/G   a counting loop of 100 000 iterations, with G global variables
//                    declared first (0, 50 and 1000: the cost must not depend on G)
//   ControlLoop      100 000 passes of a robot's control step: read a sensor variable,
//                    compare it, set two numbers (speed and turn), count the pass
//   CommentedControlLoop  the same with a comment (a "nop" statement) opening the loop's
//                    body, which makes the loop statement some 350 characters long
//   ScriptFileLoop   a loop of 10 000 iterations whose body runs a script file

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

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

// The other interpreters, in the order the summary shows them.
struct Peer {
    const char* program;    // the command that runs a script file
    const char* extension;  // of the script files written for it
    const char* counter;    // the benchmark counter of its figure
};
const Peer kPeers[] = {
    {"tclsh8.6", ".tcl", "tcl_ns_per_iter"},
    {"lua5.4", ".lua", "lua_ns_per_iter"},
    {"python3", ".py", "python_ns_per_iter"},
};
constexpr size_t kPeerCount = sizeof(kPeers) / sizeof(kPeers[0]);

// One loop written for each peer, in kPeers order.
using PeerScripts = std::array<std::string, kPeerCount>;

// Runs `script` with `peer`; the script prints the microseconds of its fastest run of the
// loop. Returns nanoseconds per iteration, or -1 when the peer cannot run it. Cached per
// script.
double peerNanosecondsPerIteration(const Peer& peer, const std::string& script, int iterations) {
    static std::map<std::string, double> cache;
    auto it = cache.find(script);
    if (it != cache.end()) {
        return it->second;
    }
    const std::string path =
        writeFile("loop" + std::to_string(cache.size()) + peer.extension, script);
    const std::string command =
        "cd '" + workDirectory() + "' && " + peer.program + " '" + path + "' 2>/dev/null";
    // Three processes: how fast one process runs the loop also varies from process to process.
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

// `text` with every line indented by `indent`.
std::string indented(const std::string& text, const std::string& indent) {
    std::string out;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        out += indent + line + "\n";
    }
    return out;
}

// The programs of the peers: each declares `globals` global variables, defines `run` with
// the loop `body` (Tcl: a proc; Lua and Python: a function whose variables are locals), runs
// it once to warm up, then prints the microseconds of the fastest of seven runs.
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

std::string luaProgram(int globals, const std::string& body) {
    std::ostringstream lua;
    lua << "for k = 0, " << globals - 1 << " do _G[\"g\" .. k] = 0 end\n"
        << "local function run()\n"
        << indented(body, "    ") << "end\n"
        << "run()\n"
        << "local best = nil\n"
        << "for r = 1, 7 do\n"
        << "    local start = os.clock()\n"
        << "    run()\n"
        << "    local t = (os.clock() - start) * 1e6\n"
        << "    if best == nil or t < best then best = t end\n"
        << "end\n"
        << "print(string.format(\"%.3f\", best))\n";
    return lua.str();
}

std::string pythonProgram(int globals, const std::string& body) {
    std::ostringstream python;
    python << "import time\n"
           << "for k in range(" << globals << "):\n"
           << "    globals()['g%d' % k] = 0\n"
           << "def run():\n"
           << indented(body, "    ") << "run()\n"
           << "best = None\n"
           << "for r in range(7):\n"
           << "    start = time.perf_counter()\n"
           << "    run()\n"
           << "    t = (time.perf_counter() - start) * 1e6\n"
           << "    if best is None or t < best:\n"
           << "        best = t\n"
           << "print('%.3f' % best)\n";
    return python.str();
}

// Fastest ns per iteration of each case, for the summary: this interpreter's, then the
// peers' in kPeers order.
using Figures = std::array<double, 1 + kPeerCount>;
std::map<std::string, Figures>& bestFigures() {
    static std::map<std::string, Figures> figures;
    return figures;
}

// Times `loop` (one statement running `iterations` passes) at the shell level and
// reports the per-iteration figures beside the peers'.
void timeLoop(benchmark::State& state, const std::string& name,
              const std::vector<std::string>& setup, const std::string& loop, int iterations,
              const PeerScripts& peers) {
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
    Figures figures;
    figures[0] = best / iterations;
    state.counters["ns_per_iter"] = figures[0];
    for (size_t p = 0; p < kPeerCount; ++p) {
        figures[1 + p] = peerNanosecondsPerIteration(kPeers[p], peers[p], iterations);
        state.counters[kPeers[p].counter] = figures[1 + p];
    }
    state.counters["ratio"] = figures[1] > 0 ? figures[0] / figures[1] : 0;
    bestFigures()[name] = figures;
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
             {tclProgram(globals, "set i 0\nwhile {$i < " + n + "} { set i [expr {$i + 1}] }"),
              luaProgram(globals, "local i = 0\nwhile i < " + n + " do i = i + 1 end"),
              pythonProgram(globals, "i = 0\nwhile i < " + n + ":\n    i = i + 1")});
}
BENCHMARK(CountingLoop)->Arg(0)->Arg(50)->Arg(1000)->Unit(benchmark::kMillisecond);

// The control loop; `comment` (a statement and a blank, or nothing) opens the loop's body.
void runControlLoop(benchmark::State& state, const std::string& name, const std::string& comment) {
    const std::string n = std::to_string(kCountingIterations);
    timeLoop(state, name, {},
             "begin (new integer i) (new integer front) (new double speed) (new double turn) "
             "(while (comp.lt (get i) " +
                 n + ") " + comment +
                 "(if (comp.lt (get front) 1) (begin (set speed 0.2) (set turn 0.0)) "
                 "(begin (set speed 0.0) (set turn 60.0))) (set i (+ (get i) 1)))",
             kCountingIterations,
             {tclProgram(0,
                         "set i 0\nset front 0\nset speed 0.0\nset turn 0.0\n"
                         "while {$i < " +
                             n +
                             "} {\n"
                             "    if {$front < 1} { set speed 0.2; set turn 0.0 } "
                             "else { set speed 0.0; set turn 60.0 }\n"
                             "    set i [expr {$i + 1}]\n}"),
              luaProgram(0,
                         "local i, front, speed, turn = 0, 0, 0.0, 0.0\n"
                         "while i < " +
                             n +
                             " do\n"
                             "    if front < 1 then speed = 0.2; turn = 0.0 "
                             "else speed = 0.0; turn = 60.0 end\n"
                             "    i = i + 1\nend"),
              pythonProgram(0,
                            "i, front, speed, turn = 0, 0, 0.0, 0.0\n"
                            "while i < " +
                                n +
                                ":\n"
                                "    if front < 1:\n        speed = 0.2\n        turn = 0.0\n"
                                "    else:\n        speed = 0.0\n        turn = 60.0\n"
                                "    i = i + 1")});
}

void ControlLoop(benchmark::State& state) {
    runControlLoop(state, "ControlLoop", "");
}
BENCHMARK(ControlLoop)->Unit(benchmark::kMillisecond);

// As a script file often has it: a comment inside the loop makes the loop statement long.
// The peers run the loop without it (their comments cost nothing at run time).
void CommentedControlLoop(benchmark::State& state) {
    runControlLoop(state, "CommentedControlLoop",
                   "(nop Each pass looks at the front sensor and sets the two wheel numbers: "
                   "drive on while the way is free, turn on the spot when something is close. "
                   "The counter ends the run after its passes.) ");
}
BENCHMARK(CommentedControlLoop)->Unit(benchmark::kMillisecond);

void ScriptFileLoop(benchmark::State& state) {
    const std::string script = writeFile("increment.txt", "set i (+ (get i) 1)\n");
    const std::string tclScript = writeFile("increment.tcl", "set i [expr {$i + 1}]\n");
    const std::string luaScript = writeFile("increment.lua", "i = i + 1\n");
    const std::string pythonScript = writeFile("increment.py", "i = i + 1\n");
    const std::string n = std::to_string(kFileIterations);
    // Lua and Python run the file in a namespace of its own holding i, as the language does
    // with the file's variables.
    timeLoop(state, "ScriptFileLoop", {},
             "begin (new integer i) (while (comp.lt (get i) " + n + ") (file " + script + "))",
             kFileIterations,
             {tclProgram(0, "set i 0\nwhile {$i < " + n + "} { source " + tclScript + " }"),
              luaProgram(0, "i = 0\nwhile i < " + n + " do dofile('" + luaScript + "') end"),
              pythonProgram(0, "space = {'i': 0}\nwhile space['i'] < " + n + ":\n    with open('" +
                                   pythonScript + "') as f:\n        exec(f.read(), space)")});
}
BENCHMARK(ScriptFileLoop)->Unit(benchmark::kMillisecond);

void printSummary() {
    const auto& figures = bestFigures();
    std::printf("\nfastest runs, ns per loop iteration (-1: not installed):\n");
    std::printf("  %-22s %10s", "", "this");
    for (const Peer& peer : kPeers) {
        std::printf(" %10s", peer.program);
    }
    std::printf("   this/tclsh8.6\n");
    for (const auto& [name, row] : figures) {
        std::printf("  %-22s %10.1f", name.c_str(), row[0]);
        for (size_t p = 0; p < kPeerCount; ++p) {
            std::printf(" %10.1f", row[1 + p]);
        }
        std::printf("   %5.2f\n", row[1] > 0 ? row[0] / row[1] : 0.0);
    }
    const auto none = figures.find("CountingLoop/0");
    for (const char* name : {"CountingLoop/50", "CountingLoop/1000"}) {
        const auto with = figures.find(name);
        if (none != figures.end() && with != figures.end() && none->second[0] > 0) {
            std::printf("  %s costs %.2f times the loop with no variables in scope\n", name,
                        with->second[0] / none->second[0]);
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
