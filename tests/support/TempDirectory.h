#pragma once

#include <string>

namespace ORVEX::support {

// A fresh folder under /tmp for one test, removed with everything in it on destruction.
class TempDirectory {
  public:
    // Makes the folder; path() is empty when that failed (and nothing is removed later).
    TempDirectory();
    ~TempDirectory();
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

    // Writes `text` to the path `name` relative to the folder, creating its folders.
    void write(const std::string& name, const std::string& text) const;
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

}  // namespace ORVEX::support
