#pragma once

namespace ORVEX::grader {

// The texts the HTML report carries inline, built into the grader from the source tree (see
// CMakeLists.txt): the replay viewer of the web page (web/replay.js, web/replay.css) and the
// report's own script and styles (apps/grader/html/).
extern const char* const kReplayScript;
extern const char* const kReplayStyles;
extern const char* const kReportScript;
extern const char* const kReportStyles;

}  // namespace ORVEX::grader
