// Fuzz target: the exercise reader on arbitrary file contents. The input is written as
// exercise.txt of a work folder that holds a track.txt and a robot file, read, and every
// goal it accepted is described.

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "formats/Exercise.h"

namespace {

// A folder of this process for the exercise, removed at exit.
class WorkFolder {
  public:
    WorkFolder()
        : path_(std::filesystem::temp_directory_path() /
                ("orvex-exercise-fuzz-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(path_);
        std::ofstream(path_ / "track.txt") << "create = 0, 0\nEOF\n";
        std::ofstream(path_ / "other.txt") << "create = 1, 1\n";
        std::ofstream(path_ / "Robot0.txt") << "shape = circle, 0, 0, 0.125\n";
    }
    ~WorkFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const WorkFolder folder;
    {
        std::ofstream out(folder.path() / "exercise.txt", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    ORVEX::formats::Exercise exercise;
    std::string error;
    if (ORVEX::formats::readExercise(folder.path().string(), exercise, error)) {
        for (const ORVEX::formats::Goal& goal : exercise.goals) {
            ORVEX::formats::describeGoal(goal);
        }
    }
    return 0;
}
