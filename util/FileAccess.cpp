/*
 * Reads user-named files up to a size limit, replaces files through a temporary copy, and answers
 * questions about paths. Reading opens the file first and then checks type and size on the open
 * descriptor, and the resulting FileStatus can be turned into message text together with the same
 * limit. Replacing takes a fresh name beside the target, writes and closes that file, and renames
 * it last. Failures come back as return values, and the only state kept between calls is the
 * counter behind the temporary names.
 */
#include "util/FileAccess.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace ORVEX {

namespace {

#ifdef _WIN32
constexpr int kReadFlags = O_RDONLY | O_BINARY | O_NOINHERIT;
#else
// O_NONBLOCK: opening a FIFO without a writer returns at once instead of waiting.
constexpr int kReadFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
#endif

// Uses the largest unit that divides the count exactly, so nothing is rounded: 1048576 gives "1
// MiB", 2048 gives "2 KiB" and 1536 stays "1536 bytes".
std::string sizeText(size_t bytes) {
    if (bytes % (1u << 20) == 0) {
        return std::to_string(bytes >> 20) + " MiB";
    }
    if (bytes % (1u << 10) == 0) {
        return std::to_string(bytes >> 10) + " KiB";
    }
    return std::to_string(bytes) + " bytes";
}

}  // namespace

FileStatus readRegularFile(const std::string& path, size_t limit, std::string& text) {
    text.clear();
    const int fd = ::open(path.c_str(), kReadFlags);
    if (fd < 0) {
        // ENOTDIR means a parent in the path is not a folder, so the file cannot exist either; a
        // refused permission, for example, is a ReadError.
        return errno == ENOENT || errno == ENOTDIR ? FileStatus::Missing : FileStatus::ReadError;
    }
    struct stat info {};
    // Asking the descriptor, not the path, ties the checks to the file that is read, even if the
    // path is renamed meanwhile.
    if (::fstat(fd, &info) != 0) {
        ::close(fd);
        return FileStatus::ReadError;
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return FileStatus::NotRegular;
    }
    if (info.st_size < 0 || static_cast<unsigned long long>(info.st_size) > limit) {
        ::close(fd);
        return FileStatus::TooLarge;
    }
    text.reserve(static_cast<size_t>(info.st_size));
    char buffer[65536];
    FileStatus status = FileStatus::Read;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        if (n < 0) {
            status = FileStatus::ReadError;
            break;
        }
        if (n == 0) {
            break;
        }
        // Tested before appending, so `text` never outgrows `limit`: with a limit of 10 and 8
        // bytes held, 2 more pass and 3 more end the read.
        if (text.size() + static_cast<size_t>(n) > limit) {
            status = FileStatus::TooLarge;  // the file grew while it was read
            break;
        }
        text.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    // Callers get the whole file or an empty string, never a partial read.
    if (status != FileStatus::Read) {
        text.clear();
    }
    return status;
}

std::string fileStatusText(FileStatus status, size_t limit) {
    switch (status) {
        case FileStatus::Read:
            return "read";
        case FileStatus::Missing:
            return "no such file";
        case FileStatus::NotRegular:
            return "not a regular file";
        case FileStatus::TooLarge:
            return "larger than " + sizeText(limit);
        case FileStatus::ReadError:
            break;
    }
    return "a read error";
}

bool isRegularFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool stripByteOrderMark(std::string& text) {
    // A text shorter than three bytes, even an empty one, compares unequal here and is left alone.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        text.erase(0, 3);
        return true;
    }
    return false;
}

bool insideFolders(const std::string& path, const std::vector<std::string>& folders) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path file = fs::weakly_canonical(fs::absolute(path, error), error);
    if (error) {
        return false;
    }
    for (const std::string& folder : folders) {
        const fs::path base = fs::weakly_canonical(fs::absolute(folder, error), error);
        if (error) {
            continue;
        }
        const fs::path relative = file.lexically_relative(base);
        // The comparison goes by path components: against /a/b, /a/b/c gives "c" and counts, while
        // /a/bc gives "../bc" and does not.
        if (!relative.empty() && *relative.begin() != "..") {
            return true;
        }
    }
    return false;
}

bool sameFile(const std::string& a, const std::string& b) {
    namespace fs = std::filesystem;
    std::error_code error;
    struct stat first {};
    struct stat second {};
    if (::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0) {
#ifdef _WIN32
        return fs::equivalent(a, b, error);
#else
        // Hard links to one file therefore count as the same, whatever their names.
        return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
#endif
    }
    const fs::path left = fs::weakly_canonical(fs::absolute(a, error), error);
    const fs::path right = fs::weakly_canonical(fs::absolute(b, error), error);
    return left.lexically_normal() == right.lexically_normal();
}

std::string temporaryNameFor(const std::string& path) {
    static std::atomic<unsigned> counter{0};
    namespace fs = std::filesystem;
    const fs::path target(path);
    // The process id separates running programs and the counter separates calls within one:
    // process 42 first gets "data/.run.txt.tmp-42-0" for "data/run.txt".
    const std::string name = "." + target.filename().string() + ".tmp-" +
                             std::to_string(::getpid()) + "-" + std::to_string(counter++);
    return (target.parent_path() / name).string();
}

bool replaceFile(const std::string& path, const std::string& text) {
    const std::string temporary = temporaryNameFor(path);
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // Buffered bytes may reach the disk only at fclose, so its result counts as much as fwrite's;
    // the rename waits for both.
    const bool closed = std::fclose(file) == 0;
    std::error_code error;
    if (written && closed) {
        std::filesystem::rename(temporary, path, error);
        if (!error) {
            return true;
        }
    }
    std::filesystem::remove(temporary, error);
    return false;
}

}  // namespace ORVEX
