/*
 * Makes a uniquely named folder, fills it on request and deletes the whole tree with the object.
 */
#include "tests/support/TempDirectory.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>

namespace ORVEX::support {

TempDirectory::TempDirectory() {
    // A writable array, because mkdtemp replaces the X's in place.
    char pattern[] = "/tmp/orvex-test-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    path_ = made != nullptr ? made : "";
}

TempDirectory::~TempDirectory() {
    if (!path_.empty()) {
        // Takes the error instead of an exception, which would end the program if it left the
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
}

void TempDirectory::write(const std::string& name, const std::string& text) const {
    const std::filesystem::path file = std::filesystem::path(path_) / name;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

}  // namespace ORVEX::support
