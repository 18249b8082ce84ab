// The known command named after an unknown command word.

#include <gtest/gtest.h>

#include <string>

#include "robotlib/OrvexModule.h"
#include "script/CommandSuggestion.h"

namespace ORVEX::script::testing {
namespace {

TEST(CommandSuggestion, NamesTheCloseKnownCommandOrNone) {
    struct Case {
        const char* word;
        const char* meant;
    };
    const Case cases[] = {
        {"prnt", "print"},                             // a letter missing
        {"Print", "print"},                            // case
        {"gte", "get"},                                // two letters swapped
        {"whlie", "while"},                            // the same, in a longer word
        {"add_robot", "orvex::add_robot"},             // the library's prefix missing
        {"event::get", "orvex::event::get"},           // part of the prefix missing
        {"orvx::connect", "orvex::connect"},           // the prefix misspelt
        {"robot::add_robot", "orvex::add_robot"},      // another prefix
        {"orvex::print", "print"},                     // a prefix that is not needed
        {"orvex::addrobot", "orvex::add_robot"},       // in a long word
        {"orvex::pollsensor", "orvex::poll_sensors"},  // two edits
        {"orvex::drive", ""},                          // too far from set_drive
        {"frobnicate", ""},
        {"two", ""},  // a quoted text run as a statement: nothing alike
        {"1", ""},    // short words must match exactly: no '<' for '1'
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(closestCommand(c.word, &ORVEX::robotlib::OrvexModule::commandInfo()), c.meant)
            << c.word;
    }
    // Without the library only the language's keywords are known.
    EXPECT_EQ(closestCommand("add_robot", nullptr), "");
    EXPECT_EQ(closestCommand("prnt", nullptr), "print");
}

}  // namespace
}  // namespace ORVEX::script::testing
