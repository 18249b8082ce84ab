/*
 * Gives a run its own network by switching the calling thread into a new namespace, keeping a
 * descriptor to it and switching back. The descriptor is what keeps the namespace alive between
 * create and the programs started later under an Inside guard. An ordinary user needs
 * takeUserNamespace first, since the other calls require rights over namespaces. Namespace
 * switches act on the calling thread, so a guard must end on the thread that made it.
 */
#include "apps/grader/PrivateNetwork.h"

#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace ORVEX::grader {

namespace {

// The calling thread's network namespace, -1 when it cannot be opened.
int currentNetwork() {
    return open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
}

// Brings up the loopback of the calling thread's network; false with errno set.
bool loopbackUp() {
    // The socket carries no traffic; the ioctl needs one as its handle.
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    request.ifr_flags = IFF_UP | IFF_RUNNING;
    const bool up = ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    // close may overwrite errno, which the callers turn into their message.
    const int failure = errno;
    close(fd);
    errno = failure;
    return up;
}

// Writes `text` into the file `path` of /proc; false with errno set.
bool writeProcFile(const char* path, const std::string& text) {
    const int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    // The kernel takes an id map in a single write, so a short write counts as failure instead of
    // being continued.
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    const int failure = errno;
    close(fd);
    errno = failure;
    return written;
}

}  // namespace

bool PrivateNetwork::takeUserNamespace(std::string& error) {
    // Read before unshare, because inside the new namespace the ids show as the overflow id until
    // they are mapped. For user 1000 the map "0 1000 1" makes id 0 inside stand for 1000 outside,
    // for one id.
    const uid_t user = getuid();
    const gid_t group = getgid();
    // Made in one call, the new network belongs to the new user namespace, which is what later
    // permits setns back into it.
    if (unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) {
        error = std::string("cannot make a user namespace: ") + std::strerror(errno);
        return false;
    }
    // The group map may only be written once setgroups is refused.
    if (!writeProcFile("/proc/self/setgroups", "deny") ||
        !writeProcFile("/proc/self/uid_map", "0 " + std::to_string(user) + " 1\n") ||
        !writeProcFile("/proc/self/gid_map", "0 " + std::to_string(group) + " 1\n")) {
        error = std::string("cannot map the user into its namespace: ") + std::strerror(errno);
        return false;
    }
    return true;
}

PrivateNetwork::~PrivateNetwork() {
    if (network_ >= 0) {
        close(network_);
    }
}

bool PrivateNetwork::create(std::string& error) {
    const int home = currentNetwork();
    if (home < 0) {
        error = std::string("cannot open this thread's network namespace: ") + std::strerror(errno);
        return false;
    }
    if (unshare(CLONE_NEWNET) != 0) {
        error = std::string("cannot make a network namespace: ") + std::strerror(errno);
        close(home);
        return false;
    }
    bool made = loopbackUp();
    if (!made) {
        error = std::string("cannot bring up the loopback of a new network namespace: ") +
                std::strerror(errno);
    } else {
        network_ = currentNetwork();
        made = network_ >= 0;
        if (!made) {
            error = std::string("cannot open a new network namespace: ") + std::strerror(errno);
        }
    }
    // Back to the thread's own network: only the programs started Inside live in the new one.
    if (setns(home, CLONE_NEWNET) != 0) {
        error =
            std::string("cannot return to the grader's network namespace: ") + std::strerror(errno);
        made = false;
    }
    close(home);
    // A failed return also discards the new namespace, so created() agrees with the result.
    if (!made && network_ >= 0) {
        close(network_);
        network_ = -1;
    }
    return made;
}

PrivateNetwork::Inside::Inside(const PrivateNetwork& network) {
    if (network.network_ < 0) {
        return;
    }
    home_ = currentNetwork();
    // On failure the thread stays in its own network, so callers must check entered() before
    // starting a program.
    entered_ = home_ >= 0 && setns(network.network_, CLONE_NEWNET) == 0;
}

PrivateNetwork::Inside::~Inside() {
    if (entered_) {
        setns(home_, CLONE_NEWNET);
    }
    if (home_ >= 0) {
        close(home_);
    }
}

}  // namespace ORVEX::grader
