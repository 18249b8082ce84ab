/*
 * Works out where the program is installed and searches for its data files. installPrefix chains
 * programDirectory and prefixOf, and its result can be handed to dataDirectory, moduleDirectory
 * and find. An empty prefix means unknown, and find then looks in the working directory alone.
 */
#include "util/DataPaths.h"

#include <unistd.h>
#ifdef _WIN32
#include <windows.h>
#endif

#include <climits>
#include <fstream>

namespace ORVEX {

namespace {

// Opening the file, rather than asking whether it exists, also rules out one this process may not
// read.
bool readable(const std::string& file) {
    return std::ifstream(file).is_open();
}

#ifdef _WIN32
constexpr const char* kSeparators = "/\\";
#else
constexpr const char* kSeparators = "/";
#endif

// The part of `path` before its last "/" (on Windows also "\\"), "" when there is none.
std::string parentOf(const std::string& path) {
    const size_t slash = path.find_last_of(kSeparators);
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The working directory with a trailing "/", for messages.
std::string currentDirectory() {
    char path[PATH_MAX];
    return ::getcwd(path, sizeof path) == nullptr ? std::string("./") : std::string(path) + "/";
}

}  // namespace

std::string DataPaths::programDirectory() {
#ifdef _WIN32
    char path[MAX_PATH * 2];
    const DWORD n = ::GetModuleFileNameA(nullptr, path, sizeof path);
    // A full buffer means the path was cut off, which counts as unknown.
    if (n == 0 || n >= sizeof path) {
        return {};
    }
#else
    char path[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) {
        return {};
    }
#endif
    // readlink adds no terminating null, so the length has to come from n.
    return parentOf(std::string(path, static_cast<size_t>(n)));
}

std::string DataPaths::prefixOf(const std::string& program) {
    const std::string bin = parentOf(program);
    if (bin.empty()) {
        return {};
    }
    // Both "/bin/x" and "bin/x" leave prefix empty here; only the leading "/" tells the root from
    // an unknown prefix.
    const std::string prefix = parentOf(bin);
    // A program in /bin has the root as its prefix.
    return prefix.empty() && program[0] == '/' ? std::string("/") : prefix;
}

std::string DataPaths::installPrefix() {
    const std::string directory = programDirectory();
    // prefixOf drops the last path part as the program's name, so the added "/" stands for an
    // empty name: "/usr/bin/" gives "/usr".
    return directory.empty() ? std::string() : prefixOf(directory + "/");
}

std::string DataPaths::dataDirectory(const std::string& prefix) {
    if (prefix.empty()) {
        return {};
    }
    // Without the special case the root would give "//share/orvex/".
    return (prefix == "/" ? std::string() : prefix) + "/share/orvex/";
}

std::string DataPaths::moduleDirectory(const std::string& prefix) {
    if (prefix.empty()) {
        return {};
    }
    return (prefix == "/" ? std::string() : prefix) + "/lib/orvex";
}

DataPaths::Found DataPaths::find(const std::string& relativeFile,
                                 const std::string& workingDirectory, const std::string& prefix) {
    Found result;
    std::vector<std::string> folders{workingDirectory.empty() ? std::string()
                                                              : workingDirectory + "/"};
    const std::string shipped = dataDirectory(prefix);
    if (!shipped.empty()) {
        folders.push_back(shipped);
    }
    for (const std::string& folder : folders) {
        // The first hit wins, so a file in the working directory hides the shipped one.
        if (readable(folder + relativeFile)) {
            result.found = true;
            result.directory = folder;
            return result;
        }
        result.lookedIn.push_back(folder.empty() ? currentDirectory() : folder);
    }
    return result;
}

}  // namespace ORVEX
