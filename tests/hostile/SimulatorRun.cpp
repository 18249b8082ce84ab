/*
 * Starts a child process in a temporary directory and observes it from outside. The constructor
 * makes the directory, writes the data files and forks; the child sends its output to two files
 * there and then turns into the simulator. The other methods work from two shared values: `pid_`
 * for waitpid and /proc, and `directory_` for the files. running() sets `pid_` to -1 once the
 * process has ended, and the destructor relies on that before it kills and reaps.
 */
#include "SimulatorRun.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace ORVEX::hostile {

namespace {

// Walls around the view, one start point; robots of type 0 are circles of radius 0.125.
const char* kTrack =
    "shape = line, -2.4, -1.9, 2.4, -1.9\n"
    "shape = line, 2.4, -1.9, 2.4, 1.9\n"
    "shape = line, 2.4, 1.9, -2.4, 1.9\n"
    "shape = line, -2.4, 1.9, -2.4, -1.9\n"
    "Light = 1, 1, 0.5\n"
    "create = 0, 0\n"
    "EOF\n";
const char* kRobot0 = "shape = circle, 0, 0, 0.125\n";

void writeFile(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

}  // namespace

SimulatorRun::SimulatorRun() {
    // A writable array, because mkdtemp replaces the six X characters in place.
    char pattern[] = "/tmp/orvex-hostile-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        return;
    }
    directory_ = pattern;
    writeFile(std::filesystem::path(directory_) / "Data/Track/track1.txt", kTrack);
    writeFile(std::filesystem::path(directory_) / "data/Robot/Robot0.txt", kRobot0);
    const std::string program = std::string(ORVEX_BINARY_DIR) + "/bin/OrvexSimulator";
    const std::string out = directory_ + "/stdout.txt";
    const std::string err = directory_ + "/stderr.txt";
    pid_ = fork();
    if (pid_ == 0) {
        // Runs in the child. The directory has to change before execl, since the new program
        // inherits it. _exit leaves without running the parent's exit handlers or flushing copied
        // buffers.
        if (chdir(directory_.c_str()) != 0) {
            _exit(127);
        }
        dup2(open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
        dup2(open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
}

SimulatorRun::~SimulatorRun() {
    if (running()) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (!directory_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(directory_, ignored);
    }
}

bool SimulatorRun::running() {
    if (pid_ <= 0) {
        return false;
    }
    // WNOHANG makes waitpid return 0 while the child lives. Once the child is reaped its pid is
    // forgotten, because the system may give that number to another process.
    if (waitpid(pid_, nullptr, WNOHANG) == 0) {
        return true;
    }
    pid_ = -1;
    return false;
}

int SimulatorRun::openDescriptors() const {
    const std::string path = "/proc/" + std::to_string(pid_) + "/fd";
    DIR* folder = opendir(path.c_str());
    if (folder == nullptr) {
        return -1;
    }
    int count = 0;
    while (const dirent* entry = readdir(folder)) {
        if (entry->d_name[0] != '.') {
            ++count;
        }
    }
    closedir(folder);
    return count;
}

long SimulatorRun::residentKb() const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        // Skips the six characters of "VmRSS:"; strtol passes over the blanks and stops at the
        // unit.
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::strtol(line.c_str() + 6, nullptr, 10);
        }
    }
    return -1;
}

std::string SimulatorRun::standardOutput() const {
    std::ifstream in(directory_ + "/stdout.txt");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace ORVEX::hostile
