// Literals and the blank normalisation of shell lines and script files.

#include <gtest/gtest.h>

#include <sstream>

#include "script/Syntax.h"
#include "script/api/Object.h"

namespace ORVEX::script {
namespace {

TEST(Syntax, SingleTokensAreLiterals) {
    struct Case {
        const char* text;
        const char* printed;  // label and value
    };
    // Only a text with a dot can become a Double, so "1e5" stops at the "e" and gives 1, while
    // "1.5e3" gives 1500. 4294967297 is 2^32 + 1 and keeps its low 32 bits, 1.
    const Case cases[] = {
        {"42", "Integer 42"},        {"-3", "Integer -3"},
        {"-", "String -"},           {".", "String ."},
        {"2.5", "Double 2.5"},       {"1.2.3", "String 1.2.3"},
        {"abc", "String abc"},       {"", "String "},
        {"12abc", "Integer 12"},     {"-x", "Integer 0"},
        {"1e5", "Integer 1"},        {"1.5e3", "Double 1500"},
        {".5", "Double 0.5"},        {"-.5", "Double -0.5"},
        {"+5", "String +5"},         {"break", "String break"},
        {"0x1A", "Integer 0"},       {"007", "Integer 7"},
        {"4294967297", "Integer 1"}, {"99999999999999999999", "Integer -1"},
    };
    for (const Case& c : cases) {
        Object value;
        storeLiteral(c.text, value);
        std::ostringstream out;
        value.print(out, true);
        const std::string expected = c.printed;
        // Only the first blank separates label from value. For the empty text the blank is the
        // last character, and substr at the very end yields an empty value.
        const size_t blank = expected.find(' ');
        EXPECT_EQ(out.str(), expected.substr(0, blank) +
                                 " (vesk::interpreter)temp = " + expected.substr(blank + 1))
            << c.text;
    }
}

TEST(Syntax, NormalizeStatement) {
    struct Case {
        const char* text;
        const char* normalized;
    };
    // Runs of blanks shrink to one, a blank is put before "(" unless another "(" or a tab precedes
    // it, and blanks after "(" go. One before ")" stays, and tabs are left alone.
    const Case cases[] = {
        {"print   ( get  x )  ", "print (get x )"},
        {"begin(a)(b)", "begin (a) (b)"},
        {"   ", ""},
        {"", ""},
        {"  a   b  ", "a b"},
        {"f(x)", "f (x)"},
        {"( (a))", "((a))"},
        {"x\t\ty", "x\t\ty"},
        {"a \t(b)", "a \t(b)"},
        {"a\"  \"b", "a\" \"b"},  // quotes are not respected
        {"print \"a  b\"", "print \"a b\""},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        // Works in place, hence the copy of the table's text.
        normalizeStatement(text);
        EXPECT_EQ(text, c.normalized) << "[" << c.text << "]";
    }
}

}  // namespace
}  // namespace ORVEX::script
