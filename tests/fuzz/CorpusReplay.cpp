// Replays the committed corpus of one fuzz target as an ordinary test: every input must run
// through the target without a crash, a failed check or (in the sanitizer build) a
// sanitizer report. The target is linked in through its LLVMFuzzerTestOneInput; the build
// names the test suite after it (ORVEX_FUZZ_SUITE).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

std::vector<std::filesystem::path> corpusFiles() {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(ORVEX_FUZZ_CORPUS)) {
        if (entry.is_regular_file()) {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

TEST(ORVEX_FUZZ_SUITE, EveryInputRunsCleanly) {
    const std::vector<std::filesystem::path> files = corpusFiles();
    ASSERT_FALSE(files.empty()) << "no inputs in " << ORVEX_FUZZ_CORPUS;
    for (const std::filesystem::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        std::ifstream in(file, std::ios::binary);
        const std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
        LLVMFuzzerTestOneInput(data.data(), data.size());
    }
}

TEST(ORVEX_FUZZ_SUITE, EmptyInputRunsCleanly) {
    LLVMFuzzerTestOneInput(nullptr, 0);
}

}  // namespace
