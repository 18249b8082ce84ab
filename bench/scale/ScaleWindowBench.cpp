// Frames per second of the simulator's real frame in a window (scene passes, the world's
// advance, the drawing of the robots, controller service, buffer swap) with 10, 100 and 1000
// robots carrying every sensor kind in the scale scenes (ScaleScene.h), the camera backed off
// so that the whole arena is in view. Needs an X server; run it under Xvfb:
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bin/scale_window [seconds per figure]
//
// Besides the table, each figure is one line for scripts: window: robots=N fps=X

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/host/BenchFrame.h"
#include "bench/scale/ScaleScene.h"

int main(int argc, char** argv) {
    using namespace ORVEX;
    const double seconds = argc > 1 ? std::atof(argv[1]) : 2.0;
    bench::BenchFrame frame;
    std::string why;
    if (!frame.open(std::string(ORVEX_SOURCE_DIR) + "/assets", why)) {
        std::fprintf(stderr, "%s\n", why.c_str());
        return 1;
    }
    std::printf("%-8s %12s\n", "robots", "frames/s");
    for (const int robots : {10, 100, 1000}) {
        bench::buildScaleScene(frame.world(), {robots, true, 10, 1});
        // The view shows 0.4 * |z| above and below its centre.
        frame.camera().z = -1.3f * bench::arenaSide(robots);
        const double fps = frame.framesPerSecond(seconds);
        std::printf("%-8d %12.1f\n", robots, fps);
        std::printf("window: robots=%d fps=%.1f\n", robots, fps);
        std::fflush(stdout);
    }
    return 0;
}
