// Modules loaded at run time: the name search, the loading messages, dispatch after the
// built-in libraries, errors thrown inside a module, and the order of destruction.

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <iostream>
#include <sstream>

#include "ShellHarness.h"
#include "script/SharedLibrary.h"

namespace ORVEX::script::testing {
namespace {

#define TMP "(vesk::interpreter)temp"

const std::string kModuleDir = ORVEX_FIXTURE_MODULE_DIR;

TEST(ModuleSearch, CandidateFiles) {
    struct Case {
        const char* name;
        std::vector<std::string> files;
    };
    const std::vector<std::string> paths = {"p1", "/abs"};
    const Case cases[] = {
        {"mod",
         {"mod", "mod.so", "/own/mod", "/own/mod.so", "p1/mod", "p1/mod.so", "/abs/mod",
          "/abs/mod.so"}},
        {"mod.so", {"mod.so", "/own/mod.so", "p1/mod.so", "/abs/mod.so"}},
        {"lib/mod",
         {"lib/mod", "lib/mod.so", "p1/lib/mod", "p1/lib/mod.so", "/abs/lib/mod",
          "/abs/lib/mod.so"}},
        {"d.x/mod",
         {"d.x/mod", "d.x/mod.so", "p1/d.x/mod", "p1/d.x/mod.so", "/abs/d.x/mod",
          "/abs/d.x/mod.so"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SharedLibrary::candidates(c.name, "/own", paths), c.files) << c.name;
    }
}

TEST(Modules, LoadingMessages) {
    ShellHarness shell;
    EXPECT_EQ(shell.runLine("load_module nosuch"), "Cannot load module 'nosuch'\nNULL\n\n");
    EXPECT_EQ(shell.runLine("load_module " + kModuleDir + "/fixture_noexport"),
              "Error 2\nCannot run command 'LoadCommandLibrary'\nNULL\n\n");
    EXPECT_EQ(shell.runLine("load_module " + kModuleDir + "/fixture_null.so"),
              "'LoadCommandLibrary()' returned NULL.\nNULL\n\n");
    EXPECT_TRUE(shell.interpreter().modules.empty());
    EXPECT_TRUE(shell.interpreter().moduleHandles.empty());
}

// Found through a search path, the module is recorded under the name as written, so a
// second load of that name is refused while another path to the same file loads again.
TEST(Modules, RecordedUnderTheNameAsWritten) {
    ShellHarness shell;
    EXPECT_EQ(shell.run({"path /nonexistent", "path " + kModuleDir, "load_module fixture_module",
                         "load_module fixture_module"}),
              "NULL\n\nNULL\n\nNULL\n\nModule alreadly loaded.\nNULL\n\n");
    EXPECT_EQ(shell.runLine("load_module " + kModuleDir + "/fixture_module.so"), "NULL\n\n");
    Interpreter& interpreter = shell.interpreter();
    ASSERT_EQ(interpreter.modules.size(), 2u);
    EXPECT_EQ(interpreter.modules[0].name, "fixture_module");
    EXPECT_EQ(interpreter.modules[1].name, kModuleDir + "/fixture_module.so");
    EXPECT_EQ(interpreter.moduleHandles.size(), 2u);
}

TEST(Modules, FoundInTheWorkingDirectoryWithTheExtensionAdded) {
    char previous[PATH_MAX];
    ASSERT_NE(::getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(::chdir(kModuleDir.c_str()), 0);
    {
        ShellHarness shell;
        EXPECT_EQ(shell.run({"load_module fixture_module", "fixture.hello world"}),
                  "NULL\n\nString " TMP " = hello world\n\n");
    }
    ASSERT_EQ(::chdir(previous), 0);
}

// Dispatch: built-in libraries first, then modules in load order; version 2 never runs.
TEST(Modules, AskedAfterTheBuiltInLibraries) {
    class BuiltIn : public CommandLibrary {
      public:
        bool runCommand(ORVEX::Tokenizer& tokens, StateList&, Object& result, Interpreter&,
                        const LibraryList&, bool) override {
            if (tokens.token(0) != "shared.word") {
                return false;
            }
            result.setString("built-in");
            return true;
        }
        bool createVariable(const std::string&, const std::string&, StateList&) override {
            return false;
        }
        int interfaceVersion() const override { return 1; }
    } builtIn;
    ShellHarness shell("", {&builtIn});
    shell.run({"path " + kModuleDir, "load_module fixture_v2", "load_module fixture_module"});
    EXPECT_EQ(shell.runLine("shared.word 1"), "String " TMP " = built-in\n\n");
    EXPECT_EQ(shell.runLine("fixture.hello (+ 1 1)"),
              "Error: getString error - type is NULL or not string\nNULL\n\n");
    EXPECT_EQ(shell.runLine("fixture.hello you"), "String " TMP " = hello you\n\n");
    EXPECT_EQ(shell.runLine("fixture.v2 1"), "Syntax error 'fixture.v2 1'\nNULL\n\n");
    // "new" never asks loaded modules.
    EXPECT_EQ(shell.run({"global (new fixture.Value v)", "!store"}), "NULL\n\nState List:\n\n\n");
}

// An error thrown inside a module reaches the shell as a message.
TEST(Modules, ErrorsThrownInsideAModuleReachTheShell) {
    ShellHarness shell;
    shell.run({"path " + kModuleDir, "load_module fixture_module"});
    EXPECT_EQ(shell.runLine("fixture.throw 1"), "Error: thrown inside the module\nNULL\n\n");
    EXPECT_EQ(shell.runLine("begin (print 1) (fixture.throw 1) (print 2)"),
              "Integer " TMP " = 1\nError: thrown inside the module\nNULL\n\n");
}

// Whatever else a module throws, from a command or from its factory, is caught where the
// interpreter calls into it and shown as an error; the shell and its variables go on.
TEST(Modules, ForeignExceptionsFromAModuleBecomeErrors) {
    ShellHarness shell;
    shell.run(
        {"path " + kModuleDir, "load_module fixture_module", "global (new integer x)", "set x 7"});
    EXPECT_EQ(shell.runLine("fixture.throw_std 1"),
              "Error: Command 'fixture.throw_std' of module 'fixture_module' failed: standard "
              "exception\nNULL\n\n");
    EXPECT_EQ(shell.runLine("begin (fixture.throw_int 1) (print 2)"),
              "Error: Command 'fixture.throw_int' of module 'fixture_module' failed: unknown "
              "exception\nNULL\n\n");
    EXPECT_EQ(shell.runLine("load_module fixture_throwing"),
              "Error: 'LoadCommandLibrary()' of module 'fixture_throwing' failed: "
              "std::bad_alloc\nNULL\n\n");
    EXPECT_EQ(shell.interpreter().modules.size(), 1u);
    EXPECT_EQ(shell.interpreter().moduleHandles.size(), 1u);
    EXPECT_EQ(shell.runLine("get x"), "Integer x = 7\n\n");
}

// Everything a module made is destroyed while its code is still loaded: its library
// object first, then the values it left in the global variables.
TEST(Modules, DestroyedBeforeTheirCodeIsUnloaded) {
    std::ostringstream captured;
    std::streambuf* previous = std::cout.rdbuf(captured.rdbuf());
    {
        ShellHarness shell;
        EXPECT_EQ(shell.run({"path " + kModuleDir, "load_module fixture_module",
                             "fixture.keep kept", "fixture.value 1", "get kept"}),
                  "NULL\n\nNULL\n\nNULL\n\nfixture.Value " TMP
                  " = made in module\n\nfixture.Value kept = made in module\n\n");
        EXPECT_EQ(shell.runLine("+ 1 2"), "Integer " TMP " = 3\n\n");
        EXPECT_EQ(captured.str(), "fixture value destroyed\n");  // the previous line's value
    }
    std::cout.rdbuf(previous);
    EXPECT_EQ(captured.str(),
              "fixture value destroyed\nfixture library destroyed\nfixture value destroyed\n");
}

}  // namespace
}  // namespace ORVEX::script::testing
