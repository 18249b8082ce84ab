// Fuzz target: the report merger's reader (readJsonReport, the JSON parser beneath it) on
// arbitrary file contents, and every format the merged report is written in.

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "apps/grader/Report.h"

namespace {

std::string reportFile() {
    return (std::filesystem::temp_directory_path() /
            ("orvex-report-fuzz-" + std::to_string(::getpid()) + ".json"))
        .string();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string file = reportFile();
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    ORVEX::grader::BatchReport report;
    std::string error;
    if (ORVEX::grader::readJsonReport(file, report, error)) {
        ORVEX::grader::formatTable(report);
        ORVEX::grader::formatMarkdown(report);
        ORVEX::grader::formatCsv(report);
        ORVEX::grader::formatJson(report);
    }
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
    return 0;
}
