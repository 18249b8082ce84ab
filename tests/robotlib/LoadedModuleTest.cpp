// OrvexModule.so as the interpreter loads it: its one export, and errors thrown inside it
// reaching the shell of the program that loaded it.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "script/api/CommandLibrary.h"
#include "script/api/StateList.h"
#include "tests/robotlib/ScriptSession.h"

namespace ORVEX::robotlib {
namespace {

using testing::ScriptSession;
using testing::shown;

const char* const kModulePath = ORVEX_BINARY_DIR "/bin/OrvexModule.so";

class LoadedModule : public ::testing::Test {
  protected:
    void SetUp() override {
        handle_ = ::dlopen(kModulePath, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle_, nullptr) << ::dlerror();
        auto* factory = reinterpret_cast<ORVEX::script::CommandLibrary* (*)()>(
            ::dlsym(handle_, "LoadCommandLibrary"));
        ASSERT_NE(factory, nullptr);
        library_.reset(factory());
        ASSERT_NE(library_, nullptr);
    }
    // The library object goes before its code is unloaded.
    void TearDown() override {
        library_.reset();
        if (handle_ != nullptr) {
            ::dlclose(handle_);
        }
    }

    void* handle_ = nullptr;
    std::unique_ptr<ORVEX::script::CommandLibrary> library_;
};

TEST_F(LoadedModule, ExportsOnlyItsFactory) {
    EXPECT_EQ(library_->interfaceVersion(), 1);
    // The library's own copies of the shared code stay private to it.
    for (const char* hidden : {"_ZN5ORVEX6nextIdEv",
                               "_ZN5ORVEX4wire7connectERNS0_10ConnectionERKNSt7__"
                               "cxx1112basic_stringIcSt11char_traitsIcESaIcEEEiPNS0_7sockets14"
                               "ConnectFailureE",
                               "_ZN5ORVEX6script6Object10setIntegerEi"}) {
        EXPECT_EQ(::dlsym(handle_, hidden), nullptr) << hidden;
    }
}

TEST_F(LoadedModule, ErrorsThrownInsideReachTheShell) {
    ScriptSession session(*library_);
    EXPECT_EQ(session.run("orvex::add_sensor bob IR front 2 0.0"),
              "Error: getDouble error - type is NULL or not double\nNULL\n\n");
    EXPECT_EQ(session.run("+ (orvex::get_next_event a) (orvex::get_next_event b)"),
              "Error: Cannot add this type.\nNULL\n\n");
    EXPECT_EQ(session.run("orvex::event::get (orvex::get_next_event bob) direction_str"),
              shown("String", "Forward"));
}

TEST_F(LoadedModule, VariablesItMakesAreReleasedByTheInterpreter) {
    ORVEX::script::StateList scope;
    EXPECT_TRUE(library_->createVariable("orvex::Event", "e", scope));
    EXPECT_FALSE(library_->createVariable("orvex::event", "f", scope));
    ASSERT_EQ(scope.size(), 1u);
    EXPECT_EQ(scope.entry(0).object.name, "e");
    scope.clear();  // destroys the event through its virtual destructor, inside the module
}

}  // namespace
}  // namespace ORVEX::robotlib
