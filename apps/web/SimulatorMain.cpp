// OrvexSimulator in a web page: the simulator of OrvexSimulator's options on the page's main
// thread, drawn on the page's canvas `#scene` or headless, serving the page's interpreters on
// a port of the page's own network (wire/SocketLayerWeb.cpp): 50010 unless --port says
// otherwise (0: the first free one, named on standard output as natively). The frames run from
// the page's main loop: animation frames for the window, as fast as the page allows for a
// headless run. Several simulators may run in one page, each its own Module. When the run ends
// the page hears of it through Module.onRunEnded(exitCode).
//
// Three options are the page's own. --verdict FILE, with --exercise, runs the exercise as the
// grader does (its time limit unless --seconds is given, the shipped robots when it has none
// and --robots is not given) and writes the goals checked over the --record file to FILE as
// JSON when the run ends (apps/web/Verdict.h); --picture FILE then also writes the grader's
// picture of the run as a PPM image, captioned as the grader captions the picture of the
// script file named by --name FILE.
// --status and --replay are refused: a page has no descriptors to write to and no replay
// window.

#include <emscripten/emscripten.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "apps/grader/GraderOptions.h"
#include "apps/simulator/Simulator.h"
#include "apps/web/HeadlessFrames.h"
#include "apps/web/Verdict.h"
#include "engine/InfoDisplay.h"
#include "engine/World.h"
#include "formats/Exercise.h"
#include "service/SimulatorOptions.h"
#include "service/StatusChannel.h"
#include "wire/TcpServer.h"

namespace {

using namespace ORVEX;

// clang-format off
EM_JS(void, orvex_page_run_ended, (int code), {
    if (Module['onRunEnded']) {
        Module['onRunEnded'](code);
    }
});
// clang-format on

// Where the page's file system has the shipped robot files.
const char* const kShippedRobots = "data/Robot";

// The wall-clock time one headless batch of frames may take before the page gets its turn.
constexpr int32_t kHeadlessBudgetMs = 12;

// Everything the run uses lives as long as the page: the loop goes on after main returns.
struct PageRun {
    service::SimulatorOptions options;
    service::StatusChannel status;
    std::string verdictFile;
    std::string pictureFile;
    std::string scriptFile = "script.txt";
    formats::Exercise exercise;
    std::unique_ptr<simulator::Simulator> window;
    std::unique_ptr<web::HeadlessFrames> headless;
};

PageRun& run() {
    static PageRun* page = new PageRun();
    return *page;
}

// The end of the run: the verdict and its picture, if asked for, then the page is told.
void finish(int code) {
    PageRun& page = run();
    if (!page.verdictFile.empty()) {
        const web::Verdict verdict = web::judgeRun(page.exercise, page.options.recordFile);
        std::ofstream(page.verdictFile, std::ios::binary | std::ios::trunc)
            << web::verdictJson(page.exercise, verdict);
        if (!page.pictureFile.empty()) {
            std::string error;
            const std::string picture = web::picturePpm(
                page.exercise, verdict, grader::outputNames({page.scriptFile})[0], error);
            if (picture.empty()) {
                std::fprintf(stderr, "OrvexSimulator: no picture of the run: %s\n", error.c_str());
            } else {
                std::ofstream(page.pictureFile, std::ios::binary | std::ios::trunc) << picture;
            }
        }
    }
    std::cout << std::flush;
    orvex_page_run_ended(code);
}

void windowFrame() {
    PageRun& page = run();
    if (!page.window->simulationFrame()) {
        emscripten_cancel_main_loop();
        finish(page.window->endSimulation());
    }
}

void headlessFrames() {
    PageRun& page = run();
    if (!page.headless->run(kHeadlessBudgetMs)) {
        emscripten_cancel_main_loop();
        finish(page.headless->end());
    }
}

// Takes the page's own options out of `args` into `page` and refuses those a page cannot
// have. An empty string when the rest may go to the option table, else the line to print.
std::string takePageOptions(std::vector<const char*>& args, PageRun& page) {
    std::vector<const char*> rest;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string arg = args[i];
        std::string* value = arg == "--verdict"   ? &page.verdictFile
                             : arg == "--picture" ? &page.pictureFile
                             : arg == "--name"    ? &page.scriptFile
                                                  : nullptr;
        if (value != nullptr) {
            if (i + 1 >= args.size()) {
                return "option " + arg + " needs a value";
            }
            *value = args[++i];
            continue;
        }
        if (arg == "--status" || arg.rfind("--status=", 0) == 0) {
            return "option --status: a web page has no file descriptors; the page hears of "
                   "the run's end by itself";
        }
        if (arg == "--replay" || arg.rfind("--replay=", 0) == 0) {
            return "option --replay is not available in a web page";
        }
        rest.push_back(args[i]);
    }
    args = rest;
    return "";
}

}  // namespace

int main(int argc, char** argv) {
    PageRun& page = run();
    std::vector<const char*> args(argv, argv + argc);
    const std::string refused = takePageOptions(args, page);
    if (!refused.empty()) {
        std::fprintf(stderr, "OrvexSimulator: %s\n", refused.c_str());
        orvex_page_run_ended(2);
        return 2;
    }
    std::string error;
    const service::ParseOutcome outcome = service::parseSimulatorOptions(
        static_cast<int>(args.size()), args.data(), page.options, error);
    if (outcome != service::ParseOutcome::Run) {
        const int code = service::simulatorExit(outcome, error).emit();
        orvex_page_run_ended(code);
        return code;
    }
    if (!page.pictureFile.empty() && page.verdictFile.empty()) {
        std::fprintf(stderr, "OrvexSimulator: option --picture needs --verdict\n");
        orvex_page_run_ended(2);
        return 2;
    }
    if (!page.verdictFile.empty()) {
        if (page.options.exerciseDirectory.empty() ||
            !formats::readExercise(page.options.exerciseDirectory, page.exercise, error)) {
            std::fprintf(stderr, "OrvexSimulator: option --verdict needs --exercise%s%s\n",
                         error.empty() ? "" : ": ", error.c_str());
            orvex_page_run_ended(2);
            return 2;
        }
        // As the grader runs it: the exercise's time limit, and the shipped robots when the
        // exercise has none of its own.
        if (page.options.seconds == 0) {
            page.options.seconds = page.exercise.timeLimit;
        }
        if (page.options.robotDirectory.empty()) {
            page.options.robotDirectory = kShippedRobots;
        }
    }
    engine::World& world = engine::World::instance();
    world.warnings = &std::cerr;
    engine::InfoDisplay& display = engine::InfoDisplay::instance();
    wire::TcpServer& server = wire::TcpServer::instance();
    if (page.options.headless) {
        page.headless = std::make_unique<web::HeadlessFrames>(world, display, server, page.options,
                                                              page.status);
        if (!page.headless->begin()) {
            finish(page.headless->end());
            return 1;
        }
        emscripten_set_main_loop(headlessFrames, 0, 0);
        emscripten_set_main_loop_timing(EM_TIMING_SETIMMEDIATE, 0);
        return 0;
    }
    page.window =
        std::make_unique<simulator::Simulator>(world, display, server, page.options, page.status);
    if (!page.window->beginSimulation()) {
        finish(page.window->endSimulation());
        return 1;
    }
    emscripten_set_main_loop(windowFrame, 0, 0);
    return 0;
}
