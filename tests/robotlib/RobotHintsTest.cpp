// What the robot commands explain on the error output: the argument of the wrong kind after
// a failed command, and why a connect failed; through the built-in library and through
// OrvexModule.so alike, with what they print unchanged.

#include <arpa/inet.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "robotlib/OrvexModule.h"
#include "script/api/CommandLibrary.h"
#include "tests/robotlib/FakeSimulator.h"
#include "tests/robotlib/ScriptSession.h"
#include "tests/support/TempDirectory.h"

namespace ORVEX::robotlib {
namespace {

using testing::FakeSimulator;
using testing::ScriptSession;
using testing::shown;

// What the shell prints for a NULL result. A failed command prints its message first and then
// this, so the error texts expected below end with it.
const std::string kNull = "NULL\n\n";
const std::string kZero = shown("Integer", "0");

// Builds what session.run returns for a failed command: error("x") gives "Error: x", a newline,
// then NULL and an empty line. The hints are not part of it; they are read separately through
// session.errors().
std::string error(const std::string& message) {
    return "Error: " + message + "\n" + kNull;
}

// A port on 127.0.0.1 that nothing listens on: bound for a moment, then given back.
int closedPort() {
    // The socket is bound but never put into listening, so a later connect to its port is refused.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zeroed, so sin_port is 0 and bind lets the system pick a free port; getsockname then reads
    // back which one it was.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), size);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(fd);
    // The port is stored in network byte order: 50010 is the bytes C3 5A, which a little-endian
    // machine would read as 23235 without ntohs.
    return ntohs(address.sin_port);
}

// The built-in library, then OrvexModule.so as load_module opens it.
class BothLibraries {
  public:
    // A constructor cannot use the ASSERT macros, so a module that does not open just leaves the
    // list one entry short. Each test therefore checks for two libraries before its loop.
    BothLibraries() {
        libraries_.push_back(std::make_unique<OrvexModule>());
        handle_ = ::dlopen(ORVEX_BINARY_DIR "/bin/OrvexModule.so", RTLD_NOW | RTLD_LOCAL);
        // The null check comes before dlsym because on Linux a null handle means the default
        // search scope, not an error, and the lookup would run over the whole program.
        auto* factory = handle_ == nullptr ? nullptr
                                           : reinterpret_cast<ORVEX::script::CommandLibrary* (*)()>(
                                                 ::dlsym(handle_, "LoadCommandLibrary"));
        if (factory != nullptr) {
            // The list takes ownership of the object the factory returns.
            libraries_.emplace_back(factory());
        }
    }
    // Members are destroyed only after this body has run, so without the explicit clear the
    // module's library object would be deleted after dlclose had unmapped its destructor.
    ~BothLibraries() {
        libraries_.clear();  // before the module's code goes
        if (handle_ != nullptr) {
            ::dlclose(handle_);
        }
    }
    // The handle has one owner, so it is closed exactly once.
    BothLibraries(const BothLibraries&) = delete;
    BothLibraries& operator=(const BothLibraries&) = delete;

    const std::vector<std::unique_ptr<ORVEX::script::CommandLibrary>>& all() const {
        return libraries_;
    }

  private:
    // Stays null when the module could not be opened; the destructor then skips dlclose.
    void* handle_ = nullptr;
    std::vector<std::unique_ptr<ORVEX::script::CommandLibrary>> libraries_;
};

// No connect is made and bob is never added, yet the getter errors are expected: the arguments are
// read and checked before a missing robot matters. A line whose arguments are all of the right
// kind gives a plain 0 and no hint.
TEST(RobotHints, AFailedCommandNamesItsArgumentOfTheWrongKind) {
    struct Case {
        const char* line;
        std::string printed;
        std::string errors;
    };
    const std::string kGetDouble = "getDouble error - type is NULL or not double";
    const std::string kGetInteger = "getInteger error - type is NULL or not int";
    const std::string kGetString = "getString error - type is NULL or not string";
    // Arguments are counted from 1 after the command name: in "bob IR front 0.35 0" the last 0 is
    // argument 5. What argument 5 must be depends on KIND, a Double ANGLE for IR but an Integer
    // SECTOR for PROXIMITY. set_drive takes whole numbers too, so its hint asks for "a number" and
    // not for a Double.
    const Case cases[] = {
        {"orvex::add_sensor bob IR front 0.35 0", error(kGetDouble),
         "orvex::add_sensor: argument 5 (ANGLE) must be a Double: write 0.0, not 0\n"},
        {"orvex::add_sensor bob PROXIMITY p 1.0 4.0", error(kGetInteger),
         "orvex::add_sensor: argument 5 (SECTOR) must be an Integer: write 4, not 4.0\n"},
        {"orvex::add_sensor bob 5 front 2.0 0.0", error(kGetString),
         "orvex::add_sensor: argument 2 (KIND) must be a String, not an Integer\n"},
        {"orvex::create_event bob 1 0 0 1.0 1.0 1.0", error(kGetDouble),
         "orvex::create_event: argument 2 (REACH) must be a Double: write 1.0, not 1\n"},
        {"orvex::move_command bob", error(kGetInteger),
         "orvex::move_command: argument 2 (CODE) must be an Integer; it is missing or empty\n"},
        {"orvex::set_drive bob fast 0", error(kGetDouble),
         "orvex::set_drive: argument 2 (FORWARD) must be a number, not the word 'fast' (for a "
         "variable write (get fast))\n"},
        {"orvex::add_sensor bob IR front (get range) 0.0", error(kGetDouble),
         "orvex::add_sensor: argument 4 (RANGE) must be a Double, not NULL\n"},
        {"orvex::event::get 5 x", error("getUserObject error - type is NULL or not UserType"),
         "orvex::event::get: argument 1 (EVENT) must be a library value, not an Integer\n"},
        // The argument's own statement failed: it is no argument of the wrong kind.
        {"orvex::add_robot (get 5) 1", error(kGetString), ""},
        // Commands that run say nothing.
        {"orvex::add_sensor nobody IR front 0.35 0.0", kZero, ""},
    };
    BothLibraries libraries;
    // Without this stop a module that failed to load would go unnoticed, since the loop would pass
    // on the built-in library alone.
    ASSERT_EQ(libraries.all().size(), 2u);
    for (const auto& library : libraries.all()) {
        ScriptSession session(*library);
        for (const Case& c : cases) {
            EXPECT_EQ(session.run(c.line), c.printed) << c.line;
            // Compared exactly after every line, so text left over from an earlier command would
            // fail the case too.
            EXPECT_EQ(session.errors(), c.errors) << c.line;
        }
    }
}

// From a script file the hints follow the statement's place; an unknown robot command is
// met with the one it is close to once the interpreter knows the library's commands.
TEST(RobotHints, HintsOfAScriptFileFollowItsPlace) {
    support::TempDirectory work;
    work.write("typo.txt",
               "begin\n  (orvex::addrobot bob 1)\n  (add_robot bob 1)\n"
               "  (orvex::add_robot bob 1.0)\n");
    OrvexModule module;
    ScriptSession session(module);
    // Needed only for the "did you mean" lines; the hints about argument kinds appear in the other
    // tests without this list.
    session.interpreter().setLibraryCommands(&OrvexModule::commandInfo());
    const std::string file = work.path() + "/typo.txt";
    // A failed statement does not stop the file: all three report, and NULL is printed once, at
    // the end.
    EXPECT_EQ(session.run("file " + file),
              "Syntax error 'orvex::addrobot bob 1'\nSyntax error 'add_robot bob 1'\n" +
                  error("getInteger error - type is NULL or not int"));
    // Each fault gives two lines with the same file and line number in front: first the statement
    // as written, then the hint.
    EXPECT_EQ(session.errors(),
              file + ":2: orvex::addrobot bob 1\n" + file +
                  ":2: did you mean 'orvex::add_robot'?\n" + file + ":3: add_robot bob 1\n" + file +
                  ":3: did you mean 'orvex::add_robot'?\n" + file +
                  ":4: orvex::add_robot bob 1.0\n" + file +
                  ":4: orvex::add_robot: argument 2 (TYPE) must be an Integer: write 1, not "
                  "1.0\n");
}

// A connect that fails says where it tried, why it failed and what to do; one that works
// says nothing. What the shell prints stays "closing socket." and 0.
TEST(RobotHints, AFailedConnectSaysWhereAndWhy) {
    // Answers no request at all; the last case still expects 1, so connect succeeds without
    // waiting for a reply.
    FakeSimulator simulator(
        [](const wire::NetMessage&) { return std::vector<wire::NetMessage>{}; });
    const std::string closed = std::to_string(closedPort());
    // Ends only the hints for a refused connection; the hints for a bad address or a bad port go
    // without it.
    const std::string start =
        "start the simulator first: ./orvex sim, or run the script with ./orvex run\n";
    struct Case {
        const char* what;
        std::string port;  // ORVEX_PORT; empty: unset
        std::string line;
        std::string printed;
        std::string errors;
    };
    // "(from ORVEX_PORT)" appears only where the placeholder form took the port from the
    // environment. The 'http' case prints no "closing socket." because it gives up before any
    // connect. The case that succeeds stands last, so that the failing ones before it meet a
    // library that has not connected yet.
    const Case cases[] = {
        {"the placeholder, nothing listening", closed, "orvex::connect 0",
         "closing socket.\n" + kZero,
         "orvex::connect: cannot connect to 127.0.0.1 port " + closed +
             " (from ORVEX_PORT): connection refused (nothing listens on that port)\n" + start},
        {"an address and a port", "", "orvex::connect 127.0.0.1 " + closed,
         "closing socket.\n" + kZero,
         "orvex::connect: cannot connect to 127.0.0.1 port " + closed +
             ": connection refused (nothing listens on that port)\n" + start},
        {"a name, not an address", "", "orvex::connect localhost 50010",
         "closing socket.\n" + kZero,
         "orvex::connect: cannot connect to localhost port 50010: that is not an IPv4 address "
         "such as 127.0.0.1 (names are not looked up)\n"},
        {"a port that is no port number", "http", "orvex::connect 0", kZero,
         "orvex::connect: ORVEX_PORT 'http' is not a port number (1 to 65535); no connect was "
         "tried\n"},
        {"a simulator that listens", std::to_string(simulator.port()), "orvex::connect 0",
         shown("Integer", "1"), ""},
    };
    BothLibraries libraries;
    ASSERT_EQ(libraries.all().size(), 2u);
    for (const auto& library : libraries.all()) {
        for (const Case& c : cases) {
            // A new session for each case, while the library and whatever it keeps carry over from
            // case to case.
            ScriptSession session(*library);
            // Set or cleared before every run, so no case sees the port of the one before. The
            // loaded module shares the process environment and reads the same value.
            if (c.port.empty()) {
                ::unsetenv("ORVEX_PORT");
            } else {
                ::setenv("ORVEX_PORT", c.port.c_str(), 1);
            }
            EXPECT_EQ(session.run(c.line), c.printed) << c.what;
            EXPECT_EQ(session.errors(), c.errors) << c.what;
        }
    }
    ::unsetenv("ORVEX_PORT");
}

// A built-in library that runs nothing, so that commands reach the loaded modules.
class NoCommands : public ORVEX::script::CommandLibrary {
  public:
    bool runCommand(ORVEX::Tokenizer&, ORVEX::script::StateList&, ORVEX::script::Object&,
                    ORVEX::script::Interpreter&, const ORVEX::script::LibraryList&, bool) override {
        // False means the command was not handled here, which lets the interpreter go on to the
        // loaded modules.
        return false;
    }
    bool createVariable(const std::string&, const std::string&,
                        ORVEX::script::StateList&) override {
        return false;
    }
    int interfaceVersion() const override { return 1; }
};

// A module loaded with load_module explains the same, for a command that returned as for
// one that failed.
TEST(RobotHints, AModuleLoadedByTheScriptExplainsTheSame) {
    // Declared before the session, which uses it by reference, and so destroyed after it.
    NoCommands none;
    ScriptSession session(none);
    EXPECT_EQ(session.run("load_module " ORVEX_BINARY_DIR "/bin/OrvexModule.so"), kNull);
    const std::string closed = std::to_string(closedPort());
    // This command returns normally with 0 and must still be explained; the add_robot below covers
    // the other path, a command that ends in an error.
    EXPECT_EQ(session.run("orvex::connect 127.0.0.1 " + closed), "closing socket.\n" + kZero);
    EXPECT_EQ(session.errors(),
              "orvex::connect: cannot connect to 127.0.0.1 port " + closed +
                  ": connection refused (nothing listens on that port)\nstart the simulator "
                  "first: ./orvex sim, or run the script with ./orvex run\n");
    EXPECT_EQ(session.run("orvex::add_robot bob 1.0"),
              error("getInteger error - type is NULL or not int"));
    EXPECT_EQ(session.errors(),
              "orvex::add_robot: argument 2 (TYPE) must be an Integer: write 1, not 1.0\n");
}

}  // namespace
}  // namespace ORVEX::robotlib
