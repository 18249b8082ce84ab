// "user.input" from piped input and from a terminal, sharing standard input with the shell.

#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include "ShellHarness.h"

namespace ORVEX::script::testing {
namespace {

#define TMP "(vesk::interpreter)temp"

TEST(UserInput, PipedLinesAndKeys) {
    struct Case {
        std::string input;
        std::vector<std::string> lines;
        std::string output;
    };
    const Case cases[] = {
        {"42abc\n", {"user.input integer"}, "\nPlease enter an integer: Integer " TMP " = 42\n\n"},
        {"", {"user.input integer"}, "\nPlease enter an integer: Integer " TMP " = 0\n\n"},
        {"two words\r\n",
         {"user.input string"},
         "\nPlease enter a string: String " TMP " = two words\n\n"},
        {"", {"user.input string"}, "\nPlease enter a string: String " TMP " = \n\n"},
        // Past 99 characters the rest of the line is discarded, not read as the next line.
        {std::string(120, 'a') + "\nnext\n",
         {"user.input string", "user.input string"},
         "\nPlease enter a string: String " TMP " = " + std::string(99, 'a') +
             "\n\n\nPlease enter a string: String " TMP " = next\n\n"},
        {"xy",
         {"user.input char", "user.input kbhit", "user.input kbhit"},
         "\nPlease press a key: \nInteger " TMP " = 120\n\nInteger " TMP " = 121\n\nInteger " TMP
         " = 0\n\n"},
        {"", {"user.input char"}, "\nPlease press a key: \nInteger " TMP " = 0\n\n"},
        {"\xC8\xC8",
         {"user.input kbhit", "user.input char"},
         "Integer " TMP " = -56\n\n\nPlease press a key: \nInteger " TMP " = 200\n\n"},
    };
    for (const Case& c : cases) {
        ShellHarness shell(c.input);
        EXPECT_EQ(shell.run(c.lines), c.output) << c.lines.front();
    }
}

TEST(UserInput, ReadsTheLineAfterTheShellLine) {
    ShellHarness shell("user.input string\nhello there\nprint 1\n");
    EXPECT_EQ(shell.runLoop(), "ORVEX > \nPlease enter a string: String " TMP
                               " = hello there\n\nORVEX > Integer " TMP " = 1\nNULL\n\nORVEX > ");
}

// On a terminal a key is taken without Enter: "char" echoes it, "kbhit" does not and gives
// 0 when nothing was typed; the terminal's settings are restored afterwards.
TEST(UserInput, TerminalKeys) {
    int master = -1;
    int terminal = -1;
    ASSERT_EQ(::openpty(&master, &terminal, nullptr, nullptr, nullptr), 0);
    termios before{};
    ASSERT_EQ(::tcgetattr(terminal, &before), 0);
    Console console(terminal);
    EXPECT_TRUE(console.isTerminal());

    EXPECT_EQ(console.pollKey(), -1);
    ASSERT_EQ(::write(master, "k", 1), 1);
    EXPECT_EQ(console.readKey(), 'k');
    char echo[8] = {};
    EXPECT_EQ(::read(master, echo, sizeof echo), 1);
    EXPECT_EQ(echo[0], 'k');

    ASSERT_EQ(::write(master, "z", 1), 1);
    ::usleep(20000);
    EXPECT_EQ(console.pollKey(), 'z');

    ASSERT_EQ(::write(master, "a line\n", 7), 7);
    std::string line;
    EXPECT_TRUE(console.readLine(line));
    EXPECT_EQ(line, "a line");

    termios after{};
    ASSERT_EQ(::tcgetattr(terminal, &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    ::close(terminal);
    ::close(master);
}

}  // namespace
}  // namespace ORVEX::script::testing
