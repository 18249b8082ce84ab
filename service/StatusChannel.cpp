#include "service/StatusChannel.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace ORVEX::service {

namespace {

#ifdef _WIN32

bool writableDescriptor(int fd) {
    return _get_osfhandle(fd) != -1;
}

bool writeAll(int fd, const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        const int n = _write(fd, bytes.data() + sent, static_cast<unsigned>(bytes.size() - sent));
        if (n <= 0) {
            return false;
        }
        sent += static_cast<size_t>(n);
    }
    return true;
}

#else

bool writableDescriptor(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    return flags != -1 && (flags & O_ACCMODE) != O_RDONLY;
}

// Writes all of `bytes`, going on after interruptions. A pipe whose reader has gone would
// raise SIGPIPE and end the process: the signal is held back while writing, and one this
// write raised is taken off again, so the run only loses its channel.
bool writeAll(int fd, const std::string& bytes) {
    sigset_t pipeSignal, before;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &before);
    sigset_t pending;
    sigpending(&pending);
    const bool alreadyPending = sigismember(&pending, SIGPIPE) == 1;
    size_t sent = 0;
    bool brokenPipe = false;
    while (sent < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + sent, bytes.size() - sent);
        if (n > 0) {
            sent += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            brokenPipe = n < 0 && errno == EPIPE;
            break;
        }
    }
    if (brokenPipe && !alreadyPending) {
        const timespec now{0, 0};
        sigtimedwait(&pipeSignal, nullptr, &now);
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return sent == bytes.size();
}

#endif

}  // namespace

bool StatusChannel::open(int fd, std::string& error) {
    if (fd < 0 || !writableDescriptor(fd)) {
        error =
            "option --status needs a descriptor open for writing, not '" + std::to_string(fd) + "'";
        return false;
    }
    fd_ = fd;
    return true;
}

void StatusChannel::write(const StatusEvent& event) {
    if (fd_ < 0) {
        return;
    }
    if (!writeAll(fd_, event.line())) {
        fd_ = -1;
    }
}

void StatusChannel::slotOpened(int slot) {
    write(StatusEvent::connected(slot));
}

void StatusChannel::slotClosed(int slot) {
    write(StatusEvent::disconnected(slot));
}

}  // namespace ORVEX::service
