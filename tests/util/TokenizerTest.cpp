#include "util/Tokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using ORVEX::Tokenizer;

namespace {

std::vector<std::string> allTokens(Tokenizer& t) {
    std::vector<std::string> out;
    for (int i = 0; i < t.count(); ++i) {
        out.push_back(t.token(i));
    }
    return out;
}

struct Case {
    const char* text;
    std::vector<std::string> tokens;
};

}  // namespace

TEST(Tokenizer, SplitsStatements) {
    const Case cases[] = {
        {"print 1", {"print", "1"}},
        {"a  b", {"a", "", "b"}},
        {"f (a b) \"c d\"", {"f", "a b", "c d"}},
        {"(x (y z))", {"x (y z)"}},
        {"x\ty", {"xy"}},
        {"(x\ty)", {"x\ty"}},
        {"a,b", {"a", "b"}},
        {"", {""}},
        {" a ", {"", "a", ""}},
        // Separators inside quotes and brackets do not split.
        // A bracket character ends a quoted section and is dropped.
        {"say \"a, b (c\" d", {"say", "a, b c d", "d"}},
        {"\"a b\"c d", {"a bc", "d"}},
        // An unclosed bracket makes the rest of the text one section.
        {"f (a b c", {"f", "a b c"}},
        // An unmatched close bracket outside sections is an ordinary character.
        {"a) b", {"a)", "b"}},
        // An unclosed quote ends the counting walk; extraction collects to the end.
        {"p \"x y", {"p", "x y"}},
    };
    for (const Case& c : cases) {
        Tokenizer t = Tokenizer::forStatement();
        t.setText(c.text);
        EXPECT_EQ(allTokens(t), c.tokens) << "text: " << c.text;
    }
}

TEST(Tokenizer, SplitsDataFileLines) {
    const Case cases[] = {
        {"shape = line , 0 , 1", {"shape", "line", "0", "1"}},
        {"", {""}},
        {"Light=1,,2", {"Light", "1", "", "2"}},
        {"a\t= b c", {"a\t", "bc"}},
        {"x=\"q,r\"", {"x", "\"q", "r\""}},
        {"create=(1,2)", {"create", "(1", "2)"}},
    };
    for (const Case& c : cases) {
        Tokenizer t = Tokenizer::forDataFile();
        t.setText(c.text);
        EXPECT_EQ(allTokens(t), c.tokens) << "text: " << c.text;
    }
}

TEST(Tokenizer, ShellCommandSplitsOnBlankOnly) {
    Tokenizer t = Tokenizer::forShellCommand();
    t.setText("!path \"a b\",c\t(d e)");
    EXPECT_EQ(allTokens(t), (std::vector<std::string>{"!path", "\"a", "b\",c\t(d", "e)"}));
}

TEST(Tokenizer, IndexPastEndIsEmpty) {
    Tokenizer t = Tokenizer::forStatement();
    t.setText("print 1");
    ASSERT_EQ(t.count(), 2);
    EXPECT_EQ(t.token(2), "");
    EXPECT_EQ(t.token(5), "");
    EXPECT_EQ(t.token(-1), "");
}

TEST(Tokenizer, ConfigurationChangesRecount) {
    Tokenizer t;
    EXPECT_EQ(t.count(), 0);
    t.setText("a b,c");
    EXPECT_EQ(t.count(), 1);
    t.addSeparator(' ');
    EXPECT_EQ(t.count(), 2);
    t.addSeparator(',');
    EXPECT_EQ(t.count(), 3);
    t.addQuote('b');  // 'b' now opens a quoted section that is never closed
    EXPECT_EQ(t.count(), 2);
    EXPECT_EQ(t.token(1), ",c");
}

TEST(Tokenizer, QuotedSectionInEarlierTokenEndsOnlyAtQuote) {
    // Counting skips "(x" as part of a quoted section, so token 1 starts after the blank
    // that follows the closing quote; extracting token 0 stops the quote at the bracket.
    Tokenizer t = Tokenizer::forStatement();
    t.setText("\"a(b c\" d");
    ASSERT_EQ(t.count(), 2);
    EXPECT_EQ(t.token(0), "ab");
    EXPECT_EQ(t.token(1), "d");
}
