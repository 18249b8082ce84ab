// The module file names tried by "load_module", on every platform.

#include "script/SharedLibrary.h"

namespace ORVEX::script {

namespace {
#ifdef _WIN32
constexpr const char* kSeparators = "/\\:";
#else
constexpr const char* kSeparators = "/";
#endif
}  // namespace

std::vector<std::string> SharedLibrary::candidates(const std::string& name,
                                                   const std::string& ownDirectory,
                                                   const std::vector<std::string>& searchPaths) {
    const size_t slash = name.find_last_of(kSeparators);
    // The search for a dot starts after the last separator, so "lib.d/arm" has no extension, while
    // the leading dot of ".arm" counts as one.
    const bool hasExtension =
        name.find('.', slash == std::string::npos ? 0 : slash + 1) != std::string::npos;
    std::vector<std::string> files;
    // Where the suffix is ".so", name "arm" with own directory "/opt" gives arm, arm.so, /opt/arm,
    // /opt/arm.so.
    auto place = [&](std::string file) {
        files.push_back(file);
        if (!hasExtension) {
            files.push_back(file + kModuleSuffix);
        }
    };
    if (slash != std::string::npos) {
        place(name);
    } else {
        place(name);
        if (!ownDirectory.empty()) {
            place(ownDirectory + "/" + name);
        }
    }
    // Names with a directory come here too: "d/arm" with search path "p" adds "p/d/arm".
    for (const std::string& path : searchPaths) {
        place(path + "/" + name);
    }
    return files;
}

}  // namespace ORVEX::script
