// A whole piped session: OrvexInterpreter < script, compared with its expected output.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

// A file that cannot be opened reads as an empty string, so a missing expected text shows up as a
// mismatch.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(Session, PipedScriptPrintsExactlyTheShellText) {
    const std::string dir = std::string(ORVEX_SOURCE_DIR) + "/tests/script/sessions";
    // The cd happens in the child shell, leaving the test's own directory alone; 2>&1 puts error
    // output into the compared text.
    const std::string command =
        "cd '" + dir + "' && '" + ORVEX_INTERPRETER_PATH + "' < basic.txt 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        output.append(buffer, n);
    }
    // The wait status is 0 only for a normal exit with code 0, so a failed cd fails here too.
    EXPECT_EQ(::pclose(pipe), 0);
    EXPECT_EQ(output, readAll(dir + "/basic.expected"));
}

}  // namespace
