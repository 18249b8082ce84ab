#pragma once

#include <string>
#include <vector>

namespace ORVEX {

// Where an installed program finds its files. A program installed as <prefix>/bin/NAME has
// its shipped data in <prefix>/share/orvex/ and its loadable modules in <prefix>/lib/orvex/.
// The build tree has the same layout (build/bin, build/share/orvex).
class DataPaths {
  public:
    // The folder of the running program file (from /proc/self/exe), empty when unknown.
    static std::string programDirectory();
    // <prefix> of the program file `program`: the folder above the one that holds it ("" for
    // a program path with fewer than two folders above it). "/usr/bin/x" gives "/usr".
    static std::string prefixOf(const std::string& program);
    // prefixOf the running program, empty when unknown.
    static std::string installPrefix();
    // <prefix>/share/orvex/, with the trailing "/"; empty for an empty prefix.
    static std::string dataDirectory(const std::string& prefix);
    // <prefix>/lib/orvex, without a trailing "/"; empty for an empty prefix.
    static std::string moduleDirectory(const std::string& prefix);

    // A data file looked up first in the working directory, then in the shipped data.
    struct Found {
        bool found = false;
        // The folder the file was found in, with a trailing "/": `workingDirectory` (empty
        // for the current one) or the data directory. Other data files (the robot outlines)
        // are read from the same folder.
        std::string directory;
        // The folders looked in, in order, for the message when nothing was found.
        std::vector<std::string> lookedIn;
    };
    // Looks for `relativeFile` (e.g. "Data/Track/track1.txt") in `workingDirectory` (empty
    // for the current directory) and then in dataDirectory(prefix) (skipped when empty).
    static Found find(const std::string& relativeFile, const std::string& workingDirectory,
                      const std::string& prefix);
};

}  // namespace ORVEX
