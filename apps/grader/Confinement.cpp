#include "apps/grader/Confinement.h"

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>

namespace ORVEX::grader {

namespace {

namespace fs = std::filesystem;

// The program `name` in /usr/bin, /bin or /usr/local/bin; empty when none is executable.
std::string findProgram(const char* name) {
    for (const char* folder : {"/usr/bin", "/bin", "/usr/local/bin"}) {
        const std::string path = std::string(folder) + "/" + name;
        if (access(path.c_str(), X_OK) == 0) {
            return path;
        }
    }
    return "";
}

// Filter instructions with their jumps given as targets, resolved into offsets by finish.
class FilterBuilder {
  public:
    enum Target : uint8_t { Next, Allow, Refuse, NoSuchCall };

    void load(uint32_t offset) {
        code_.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offset));
        targets_.push_back({Next, Next});
    }
    void jump(uint16_t test, uint32_t value, Target yes, Target no) {
        code_.push_back(BPF_JUMP(BPF_JMP | test | BPF_K, value, 0, 0));
        targets_.push_back({yes, no});
    }
    // The program with the three verdicts at its end.
    std::vector<sock_filter> finish() {
        const size_t allow = code_.size();
        std::vector<sock_filter> program = code_;
        program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
        program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EPERM & 0xffff)));
        program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (ENOSYS & 0xffff)));
        const auto offset = [&](size_t at, Target target) -> uint8_t {
            const size_t to = target == Next ? at + 1 : allow + (target - Allow);
            return static_cast<uint8_t>(to - at - 1);
        };
        for (size_t at = 0; at < code_.size(); ++at) {
            if (BPF_CLASS(program[at].code) == BPF_JMP) {
                program[at].jt = offset(at, targets_[at].first);
                program[at].jf = offset(at, targets_[at].second);
            }
        }
        return program;
    }

  private:
    std::vector<sock_filter> code_;
    std::vector<std::pair<Target, Target>> targets_;
};

}  // namespace

bool Confinement::find(std::string& error) {
    sandbox_ = findProgram("bwrap");
    limiter_ = findProgram("prlimit");
    if (sandbox_.empty()) {
        error = "bwrap (Debian's bubblewrap) is not installed";
        return false;
    }
    if (limiter_.empty()) {
        error = "prlimit (Debian's util-linux) is not installed";
        return false;
    }
    return true;
}

std::vector<std::string> Confinement::wrap(const std::vector<std::string>& command,
                                           const ConfinedView& view,
                                           const RunLimits& limits) const {
    std::vector<std::string> argv = {limiter_, "--core=0", "--fsize=0",
                                     "--nofile=" + std::to_string(limits.openFiles)};
    if (limits.memoryBytes > 0 && limitsMemory()) {
        argv.push_back("--as=" + std::to_string(limits.memoryBytes));
    }
    if (limits.cpuSeconds > 0) {
        // The soft limit ends the program with SIGXCPU, which the grader names; the hard one
        // a second later is the kernel's SIGKILL for a program that ignores it.
        argv.push_back("--cpu=" + std::to_string(limits.cpuSeconds) + ":" +
                       std::to_string(limits.cpuSeconds + 1));
    }
    argv.insert(argv.end(), {"--", sandbox_, "--unshare-user", "--disable-userns", "--unshare-pid",
                             "--unshare-ipc", "--unshare-uts", "--unshare-cgroup-try", "--uid",
                             "65534", "--gid", "65534", "--cap-drop", "ALL", "--die-with-parent",
                             "--new-session", "--clearenv"});
    if (view.ownNetwork) {
        argv.push_back("--unshare-net");
    }
    std::vector<std::string> environment = view.environment;
    if (!limitsMemory()) {
        // The leak check of a sanitizer build runs in a process of its own at the end, which
        // the filter refuses; the program would end with the sanitizer's error instead.
        auto options =
            std::find_if(environment.begin(), environment.end(),
                         [](const std::string& v) { return v.rfind("ASAN_OPTIONS=", 0) == 0; });
        if (options == environment.end()) {
            environment.push_back("ASAN_OPTIONS=detect_leaks=0");
        } else {
            *options += ":detect_leaks=0";
        }
    }
    for (const std::string& variable : environment) {
        const size_t equals = variable.find('=');
        argv.insert(argv.end(),
                    {"--setenv", variable.substr(0, equals), variable.substr(equals + 1)});
    }
    // The shared libraries every program needs; no folder of programs (/usr/bin) is shown,
    // so the only programs there are those of programFiles.
    for (const char* folder : {"/usr/lib", "/usr/lib64", "/usr/lib32", "/usr/libx32"}) {
        std::error_code ignored;
        if (fs::is_directory(folder, ignored)) {
            argv.insert(argv.end(), {"--ro-bind", folder, folder});
        }
    }
    for (const char* top : {"/lib", "/lib64", "/lib32", "/libx32"}) {
        std::error_code ignored;
        if (fs::is_symlink(top, ignored)) {
            argv.insert(argv.end(), {"--symlink", fs::read_symlink(top, ignored).string(), top});
        } else if (fs::is_directory(top, ignored)) {
            argv.insert(argv.end(), {"--ro-bind", top, top});
        }
    }
    argv.insert(argv.end(), {"--proc", "/proc", "--dev", "/dev"});
    for (const std::string& file : view.programFiles) {
        argv.insert(argv.end(), {"--ro-bind", file, file});
    }
    for (const std::string& folder : view.readFolders) {
        argv.insert(argv.end(), {"--ro-bind", folder, folder});
    }
    for (const std::string& file : view.hiddenFiles) {
        argv.insert(argv.end(), {"--ro-bind", "/dev/null", file});
    }
    for (const std::string& folder : view.emptyFolders) {
        argv.insert(argv.end(), {"--tmpfs", folder, "--remount-ro", folder});
    }
    argv.insert(argv.end(), {"--chdir", view.directory.empty() ? "/" : view.directory, "--seccomp",
                             std::to_string(kFilterDescriptor), "--"});
    argv.insert(argv.end(), command.begin(), command.end());
    return argv;
}

int Confinement::makeFilter(std::string& error) {
#if defined(__x86_64__)
    constexpr uint32_t kArchitecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
    constexpr uint32_t kArchitecture = AUDIT_ARCH_AARCH64;
#else
    error = "no system-call filter for this processor";
    return -1;
#endif
#if defined(__x86_64__) || defined(__aarch64__)
    using F = FilterBuilder;
    F build;
    build.load(offsetof(seccomp_data, arch));
    build.jump(BPF_JEQ, kArchitecture, F::Next, F::Refuse);
    build.load(offsetof(seccomp_data, nr));
#if defined(__x86_64__)
    build.jump(BPF_JGE, 0x40000000u, F::Refuse, F::Next);  // the x32 calls
    build.jump(BPF_JEQ, __NR_fork, F::Refuse, F::Next);
    build.jump(BPF_JEQ, __NR_vfork, F::Refuse, F::Next);
#endif
    // clone3 keeps its flags in memory the filter cannot read: "no such call" makes the C
    // library fall back to clone, whose flags it can.
    build.jump(BPF_JEQ, __NR_clone3, F::NoSuchCall, F::Next);
    build.jump(BPF_JEQ, __NR_clone, F::Next, F::Allow);
    // A thread of the program is no new process; any other clone is.
    build.load(offsetof(seccomp_data, args[0]));  // the flags' low half on these processors
    build.jump(BPF_JSET, CLONE_THREAD, F::Allow, F::Refuse);
    const std::vector<sock_filter> program = build.finish();

    const int fd = static_cast<int>(syscall(SYS_memfd_create, "orvex-filter", MFD_CLOEXEC));
    if (fd < 0) {
        error = std::string("cannot make the system-call filter: ") + std::strerror(errno);
        return -1;
    }
    const size_t bytes = program.size() * sizeof(sock_filter);
    if (write(fd, program.data(), bytes) != static_cast<ssize_t>(bytes) ||
        lseek(fd, 0, SEEK_SET) != 0) {
        error = std::string("cannot make the system-call filter: ") + std::strerror(errno);
        close(fd);
        return -1;
    }
    return fd;
#endif
}

void Confinement::programEnd(int sandboxExit, int sandboxSignal, int& exitCode, int& signal) {
    exitCode = sandboxExit;
    signal = sandboxSignal;
    if (sandboxSignal == 0 && sandboxExit > 128 && sandboxExit < 128 + 65) {
        exitCode = -1;
        signal = sandboxExit - 128;
    }
}

bool Confinement::limitsMemory() {
#if defined(__SANITIZE_ADDRESS__)
    return false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return false;
#else
    return true;
#endif
#else
    return true;
#endif
}

}  // namespace ORVEX::grader
