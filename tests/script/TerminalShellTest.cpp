// OrvexInterpreter on a pseudo-terminal, as a user types at it: Ctrl-C while a statement runs
// and at the prompt, and the history kept in ~/.orvex_history.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

// A home directory of its own for one test.
class TempHome {
  public:
    TempHome() {
        char pattern[] = "/tmp/orvex-home.XXXXXX";
        path_ = ::mkdtemp(pattern);
    }
    ~TempHome() { std::system(("rm -rf '" + path_ + "'").c_str()); }
    const std::string& path() const { return path_; }
    std::string history() const { return path_ + "/.orvex_history"; }

  private:
    std::string path_;
};

// The interpreter on the child end of a pseudo-terminal, with HOME set to `home`.
class TerminalSession {
  public:
    explicit TerminalSession(const std::string& home) {
        pid_ = ::forkpty(&master_, nullptr, nullptr, nullptr);
        if (pid_ == 0) {
            ::setenv("HOME", home.c_str(), 1);
            ::execl(ORVEX_INTERPRETER_PATH, "OrvexInterpreter", static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    ~TerminalSession() {
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) {
            ::close(master_);
        }
    }

    bool started() const { return pid_ > 0; }

    void type(const std::string& keys) {
        ASSERT_EQ(::write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }

    // Reads until `text` appears in what the program wrote after the previous match (true),
    // or five seconds have passed (false). seen() is then the text up to and with the match
    // (or all that came).
    bool awaitText(const std::string& text) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        size_t found;
        while ((found = pending_.find(text)) == std::string::npos) {
            if (std::chrono::steady_clock::now() >= deadline) {
                seen_ = pending_;
                return false;
            }
            pollfd ready{master_, POLLIN, 0};
            if (::poll(&ready, 1, 50) == 1) {
                char buffer[4096];
                const ssize_t n = ::read(master_, buffer, sizeof buffer);
                if (n <= 0) {
                    seen_ = pending_;
                    return false;
                }
                pending_.append(buffer, static_cast<size_t>(n));
            }
        }
        seen_ = pending_.substr(0, found + text.size());
        pending_.erase(0, found + text.size());
        return true;
    }
    const std::string& seen() const { return seen_; }

    // Waits for the program to end; its exit status, or -1.
    int waitExit() {
        for (int i = 0; i < 100; ++i) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                exited_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            // Keep the terminal drained so the program never blocks on its output.
            pollfd ready{master_, POLLIN, 0};
            if (::poll(&ready, 1, 50) == 1) {
                char buffer[4096];
                if (::read(master_, buffer, sizeof buffer) <= 0) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                }
            }
        }
        return -1;
    }

  private:
    pid_t pid_ = -1;
    int master_ = -1;
    bool exited_ = false;
    std::string pending_;
    std::string seen_;
};

const char* const kPrompt = "ORVEX > ";

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(TerminalShell, CtrlCStopsTheStatementAndKeepsTheVariables) {
    TempHome home;
    TerminalSession shell(home.path());
    ASSERT_TRUE(shell.started());
    ASSERT_TRUE(shell.awaitText(kPrompt));
    shell.type("global (new integer n)\r");
    ASSERT_TRUE(shell.awaitText(kPrompt));
    // A loop without end, stopped by Ctrl-C.
    shell.type("while 1 (set n (+ (get n) 1))\r");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    shell.type("\x03");
    ASSERT_TRUE(shell.awaitText("Interrupted.")) << shell.seen();
    ASSERT_TRUE(shell.awaitText(kPrompt)) << shell.seen();
    shell.type("comp.gt (get n) 0\r");
    ASSERT_TRUE(shell.awaitText(kPrompt));
    EXPECT_NE(shell.seen().find("Integer (vesk::interpreter)temp = 1"), std::string::npos)
        << shell.seen();

    // Waiting for a line of "user.input" is a statement like any other.
    shell.type("user.input string\r");
    ASSERT_TRUE(shell.awaitText("Please enter a string: "));
    shell.type("\x03");
    ASSERT_TRUE(shell.awaitText("Interrupted.")) << shell.seen();

    // At the prompt, Ctrl-C throws away what was typed.
    ASSERT_TRUE(shell.awaitText(kPrompt));
    shell.type("print oops");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    shell.type("\x03");
    ASSERT_TRUE(shell.awaitText(kPrompt));
    shell.type("+ 1 2\r");
    ASSERT_TRUE(shell.awaitText(kPrompt));
    EXPECT_NE(shell.seen().find("Integer (vesk::interpreter)temp = 3"), std::string::npos)
        << shell.seen();
    EXPECT_EQ(shell.seen().find("oops"), std::string::npos) << shell.seen();

    shell.type("!exit\r");
    EXPECT_EQ(shell.waitExit(), 0);
}

TEST(TerminalShell, HistoryIsKeptAcrossSessions) {
    TempHome home;
    {
        TerminalSession shell(home.path());
        ASSERT_TRUE(shell.awaitText(kPrompt));
        shell.type("+ 40 2\r");
        ASSERT_TRUE(shell.awaitText(kPrompt));
        shell.type("exit\r");
        EXPECT_EQ(shell.waitExit(), 0);
    }
    EXPECT_NE(readFile(home.history()).find("40"), std::string::npos);
    {
        // Arrow up twice brings back "+ 40 2" (the line before "exit").
        TerminalSession shell(home.path());
        ASSERT_TRUE(shell.awaitText(kPrompt));
        shell.type("\x1b[A\x1b[A\r");
        ASSERT_TRUE(shell.awaitText("temp = 42")) << shell.seen();
        shell.type("!exit\r");
        EXPECT_EQ(shell.waitExit(), 0);
    }
}

TEST(TerminalShell, HistoryKeepsAtMostAThousandLines) {
    TempHome home;
    {
        std::ofstream history(home.history());
        history << "_HiStOrY_V2_\n";
        for (int i = 0; i < 1500; ++i) {
            history << "+\\040" << i << "\\0401\n";
        }
    }
    TerminalSession shell(home.path());
    ASSERT_TRUE(shell.awaitText(kPrompt));
    shell.type("+ 1 1\r");
    ASSERT_TRUE(shell.awaitText(kPrompt));
    shell.type("!exit\r");
    EXPECT_EQ(shell.waitExit(), 0);
    std::istringstream saved(readFile(home.history()));
    int lines = 0;
    std::string line;
    bool keptTheNewLine = false;
    while (std::getline(saved, line)) {
        ++lines;
        keptTheNewLine = keptTheNewLine || line == "+\\0401\\0401";
    }
    EXPECT_LE(lines, 1 + 1000);  // the header line and the entries
    EXPECT_TRUE(keptTheNewLine);
}

// A home that is a plain file: no history can be read or written below it.
TEST(TerminalShell, HistoryThatCannotBeWrittenIsIgnored) {
    TempHome home;
    const std::string notADirectory = home.path() + "/plain";
    std::ofstream(notADirectory) << "x";
    TerminalSession shell(notADirectory);
    ASSERT_TRUE(shell.awaitText(kPrompt));
    shell.type("+ 2 2\r");
    ASSERT_TRUE(shell.awaitText(kPrompt));
    EXPECT_NE(shell.seen().find("temp = 4"), std::string::npos) << shell.seen();
    shell.type("exit\r");
    EXPECT_EQ(shell.waitExit(), 0);
}

}  // namespace
