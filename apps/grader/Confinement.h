#pragma once

#include <string>
#include <vector>

namespace ORVEX::grader {

// What a confined program may see and use. Everything not named here is absent: no home, no
// other submissions, no writable place, no programs but its own.
struct ConfinedView {
    std::vector<std::string> readFolders;   // shown read-only at their own paths
    std::vector<std::string> programFiles;  // programs and modules, read-only at their paths
    std::vector<std::string> hiddenFiles;   // files inside readFolders that cannot be opened
    std::vector<std::string> emptyFolders;  // folders inside readFolders shown empty
    std::vector<std::string> environment;   // the whole environment, "NAME=value" each
    std::string directory;                  // the working directory
    bool ownNetwork = false;                // a network of its own with nothing in it
};

// Limits of one confined run.
struct RunLimits {
    long long memoryBytes = 0;  // address space; 0: none
    int cpuSeconds = 0;         // processor seconds; 0: none
    int openFiles = 256;        // descriptors at a time
};

// Runs students' programs confined by the operating system: a sandbox of new user, process,
// mount, IPC and host-name namespaces (bubblewrap), resource limits (prlimit) and a
// system-call filter that refuses new processes. The program sees only the files of its
// ConfinedView, cannot start a child process, and when it ends, or the sandbox is killed,
// everything it started ends with it (it is the whole of its process namespace).
class Confinement {
  public:
    // The program's descriptor of the system-call filter, see makeFilter.
    static constexpr int kFilterDescriptor = 9;
    // The memory limit of a graded script's interpreter: its address space, in bytes.
    static constexpr long long kScriptMemoryBytes = 512LL << 20;

    // Finds the sandbox and limit tools. False with one line in `error` when one is missing.
    bool find(std::string& error);

    // The command line that runs `command` (argv, a program path first) confined to `view`
    // and `limits`. The program must inherit makeFilter's descriptor as kFilterDescriptor.
    std::vector<std::string> wrap(const std::vector<std::string>& command, const ConfinedView& view,
                                  const RunLimits& limits) const;

    // A new descriptor holding the system-call filter, to be handed to one run and closed by
    // the caller once it has started. -1 with one line in `error` when this machine's
    // processor has no filter here.
    static int makeFilter(std::string& error);

    // The confined program's end from the sandbox's: the sandbox passes on the program's exit
    // code, and a program ended by signal S as exit code 128 + S.
    static void programEnd(int sandboxExit, int sandboxSignal, int& exitCode, int& signal);

    // Whether memory limits are applied: not in a build with the address sanitizer, whose
    // shadow memory needs terabytes of address space (and whose leak check is then off in
    // confined programs, since it needs a process of its own).
    static bool limitsMemory();

  private:
    std::string sandbox_;  // bwrap
    std::string limiter_;  // prlimit
};

}  // namespace ORVEX::grader
