#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace ORVEX {

// Reading the files a user names, whatever they are: only regular files are read (a folder,
// a FIFO or a device is refused without blocking on it), and never more than a limit, so a
// file linked to /dev/zero or a huge one costs neither time nor memory.

// Largest files the programs read (docs/exercises.md and docs/robots.md list them).
constexpr size_t kTrackFileLimit = 32u << 20;     // a track file
constexpr size_t kRobotFileLimit = 1u << 20;      // a robot definition file
constexpr size_t kExerciseFileLimit = 1u << 20;   // an exercise.txt
constexpr size_t kScriptFileLimit = 16u << 20;    // a script file
constexpr size_t kReportFileLimit = 64u << 20;    // a JSON report read by --merge
constexpr size_t kRecordFileLimit = 1024u << 20;  // a run record

enum class FileStatus { Read, Missing, NotRegular, TooLarge, ReadError };

// Reads the whole regular file `path` into `text` when it holds at most `limit` bytes.
// Never blocks on a FIFO or a device and never reads more than `limit` + 1 bytes of it.
FileStatus readRegularFile(const std::string& path, size_t limit, std::string& text);

// One phrase for a status other than Read, to follow the file's name in a message:
// "not a regular file", "larger than 1 MiB", "no such file", "a read error".
std::string fileStatusText(FileStatus status, size_t limit);

// True when `path` names an existing regular file (after symbolic links); never blocks.
bool isRegularFile(const std::string& path);

// Removes a UTF-8 byte-order mark at the start of `text`; true when there was one.
bool stripByteOrderMark(std::string& text);

// True when `a` and `b` name the same file: the same device and inode when both exist,
// else the same normalised absolute path.
bool sameFile(const std::string& a, const std::string& b);

// True when `path` (relative to the working directory), after every symbolic link, is a file
// of one of `folders` or of a folder below one; a path that does not exist counts by where it
// would be.
bool insideFolders(const std::string& path, const std::vector<std::string>& folders);

// The name of a fresh temporary file in the folder of `path`, to be renamed over it.
std::string temporaryNameFor(const std::string& path);

// Writes `text` to a temporary file beside `path` and renames it over `path`, so `path`
// holds either its old contents or all of the new ones. False when that fails (the
// temporary file is removed).
bool replaceFile(const std::string& path, const std::string& text);

}  // namespace ORVEX
