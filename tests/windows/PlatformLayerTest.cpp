// The Windows side of the platform seams, under wine: WinSock 2 through the socket layer,
// LoadLibrary through SharedLibrary, and console keys from a pipe (the reader thread).

#include <fcntl.h>
#include <io.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "script/Console.h"
#include "script/SharedLibrary.h"
#include "util/DataPaths.h"
#include "wire/SocketLayer.h"

namespace {

using namespace ORVEX::wire;
using ORVEX::script::Console;
using ORVEX::script::SharedLibrary;

TEST(WinSockLayer, ServerAndClientTalkOverLoopback) {
    sockets::LibraryUsers users;
    ASSERT_TRUE(sockets::startLibrary(users));
    ASSERT_TRUE(sockets::startLibrary(users));  // started once, counted twice
    EXPECT_EQ(users.startups, 2);

    const int listener = sockets::openStream();
    ASSERT_GE(listener, 0);
    ASSERT_TRUE(sockets::bindAndListen(listener, sockets::hostAddressFamily(), 0, 5));
    const int port = sockets::localPort(listener);
    ASSERT_GT(port, 0);
    EXPECT_EQ(sockets::acceptPending(listener), -1);  // nobody waiting: no blocking

    // A second server on the same port is refused.
    const int rival = sockets::openStream();
    EXPECT_FALSE(sockets::bindAndListen(rival, sockets::hostAddressFamily(), port, 5));
    sockets::closeSocket(rival);

    const int client = sockets::openStream();
    ASSERT_TRUE(sockets::connectIPv4(client, "127.0.0.1", port));
    ASSERT_TRUE(sockets::waitReadable(listener, 2000));
    const int served = sockets::acceptPending(listener);
    ASSERT_GE(served, 0);

    uint8_t buffer[16] = {};
    EXPECT_FALSE(sockets::waitReadable(served, 0));
    EXPECT_EQ(sockets::receiveSome(served, buffer, sizeof buffer), -1);  // nothing yet
    const uint8_t hello[] = {1, 2, 3, 4, 5};
    EXPECT_EQ(sockets::sendBounded(client, hello, sizeof hello, 1000), sizeof hello);
    ASSERT_TRUE(sockets::waitAnyReadable({listener, served}, 2000));
    ASSERT_TRUE(sockets::waitReadable(served, 2000));
    EXPECT_EQ(sockets::receiveSome(served, buffer, sizeof buffer), 5);
    EXPECT_EQ(buffer[4], 5);

    sockets::shutdownAndClose(client);
    ASSERT_TRUE(sockets::waitReadable(served, 2000));
    EXPECT_EQ(sockets::receiveSome(served, buffer, sizeof buffer), 0);  // end of stream
    sockets::closeSocket(served);
    sockets::closeSocket(listener);
}

TEST(WinSockLayer, ConnectFailures) {
    sockets::LibraryUsers users;
    ASSERT_TRUE(sockets::startLibrary(users));
    // A free port: bound, then released.
    const int probe = sockets::openStream();
    ASSERT_TRUE(sockets::bindAndListen(probe, sockets::hostAddressFamily(), 0, 1));
    const int port = sockets::localPort(probe);
    sockets::closeSocket(probe);

    sockets::ConnectFailure failure = sockets::ConnectFailure::None;
    for (const char* address : {"not an address", "127.0.0.1.5", ""}) {
        const int fd = sockets::openStream();
        EXPECT_FALSE(sockets::connectIPv4(fd, address, port, &failure)) << address;
        EXPECT_EQ(failure, sockets::ConnectFailure::NotAnAddress) << address;
        sockets::closeSocket(fd);
    }
    const int fd = sockets::openStream();
    EXPECT_FALSE(sockets::connectIPv4(fd, "127.0.0.1", port, &failure));
    EXPECT_EQ(failure, sockets::ConnectFailure::Refused);
    sockets::closeSocket(fd);
}

TEST(WindowsModules, CandidatesUseTheDllSuffixAndBothSeparators) {
    const std::vector<std::string> paths = {"p1"};
    EXPECT_EQ(SharedLibrary::candidates("mod", "C:\\own", paths),
              (std::vector<std::string>{"mod", "mod.dll", "C:\\own/mod", "C:\\own/mod.dll",
                                        "p1/mod", "p1/mod.dll"}));
    // A name with a separator or a drive is a path: not looked for beside the program.
    EXPECT_EQ(SharedLibrary::candidates("lib\\mod", "C:\\own", {}),
              (std::vector<std::string>{"lib\\mod", "lib\\mod.dll"}));
    EXPECT_EQ(SharedLibrary::candidates("C:mod.dll", "C:\\own", {}),
              (std::vector<std::string>{"C:mod.dll"}));
}

TEST(WindowsModules, LoadLooksUpAndReportsTheSystemsErrors) {
    EXPECT_EQ(SharedLibrary::open("no-such-module.dll"), nullptr);
    EXPECT_EQ(SharedLibrary::lastErrorCode(), 126u);  // ERROR_MOD_NOT_FOUND

    void* module = SharedLibrary::open(std::string(ORVEX_BINARY_DIR) + "/bin/OrvexModule.dll");
    ASSERT_NE(module, nullptr);
    EXPECT_NE(SharedLibrary::symbol(module, "LoadCommandLibrary"), nullptr);
    EXPECT_EQ(SharedLibrary::symbol(module, "NoSuchExport"), nullptr);
    EXPECT_EQ(SharedLibrary::lastErrorCode(), 127u);  // ERROR_PROC_NOT_FOUND
    SharedLibrary::close(module);
    EXPECT_FALSE(ORVEX::DataPaths::programDirectory().empty());
}

// A pipe as a program's standard input is read by the Console's reader thread: lines and
// keys share one buffer, and "kbhit" never waits.
TEST(WindowsConsole, PipeGivesLinesAndKeysAndPollingNeverWaits) {
    int fds[2];
    ASSERT_EQ(::_pipe(fds, 4096, _O_BINARY), 0);
    Console console(fds[0]);
    EXPECT_FALSE(console.isTerminal());
    EXPECT_EQ(console.pollKey(), -1);  // open and empty: no key, at once

    const std::string input = "line one\r\nxyz";
    ASSERT_EQ(::_write(fds[1], input.data(), static_cast<unsigned>(input.size())),
              static_cast<int>(input.size()));
    std::string line;
    ASSERT_TRUE(console.readLine(line));
    EXPECT_EQ(line, "line one");
    EXPECT_EQ(console.readKey(), 'x');
    EXPECT_EQ(console.pollKey(), 'y');  // already buffered with the line
    ::_close(fds[1]);
    EXPECT_EQ(console.readKey(), 'z');
    EXPECT_EQ(console.readKey(), -1);  // end of input
    EXPECT_FALSE(console.readLine(line));
    EXPECT_EQ(console.pollKey(), -1);
    ::_close(fds[0]);
}

TEST(WindowsConsole, KeyWrittenLaterIsSeenByPolling) {
    int fds[2];
    ASSERT_EQ(::_pipe(fds, 4096, _O_BINARY), 0);
    Console console(fds[0]);
    EXPECT_EQ(console.pollKey(), -1);
    ASSERT_EQ(::_write(fds[1], "k", 1), 1);
    int key = -1;
    for (int i = 0; i < 200 && key < 0; ++i) {
        key = console.pollKey();
        if (key < 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    EXPECT_EQ(key, 'k');
    ::_close(fds[1]);
    ::_close(fds[0]);
}

}  // namespace
