// The log's head and tail: a stream within the limits is kept whole; a longer one keeps its
// first and last bytes exactly, with one line saying how many bytes were cut between them.

#include <gtest/gtest.h>

#include "apps/grader/HeadAndTail.h"

namespace ORVEX::grader {
namespace {

TEST(HeadAndTail, KeepsBothEndsAndSaysHowMuchWasCut) {
    struct Case {
        std::vector<std::string> pieces;
        size_t lost;
        std::string kept;
    };
    const Case cases[] = {
        {{}, 0, ""},
        {{"abcd", "efgh"}, 0, "abcdefgh"},  // exactly head + tail: whole
        {{"abcdefghi"}, 0, "abcd\n[... 1 bytes cut here ...]\nfghi"},
        // Many small pieces: the tail is trimmed as it goes and still ends exactly.
        {{"ab", "cd", "ef", "gh", "ij", "kl", "mn", "op", "qr", "st"},
         0,
         "abcd\n[... 12 bytes cut here ...]\nqrst"},
        // A head that ends a line gets no extra line end.
        {{"abc\nlong middle\nxyz\n"}, 0, "abc\n[... 12 bytes cut here ...]\nxyz\n"},
        // Bytes a reader lost count as cut even when what arrived fits.
        {{"ab", "cd"}, 5, "ab\n[... 5 bytes cut here ...]\ncd"},
    };
    for (const Case& c : cases) {
        HeadAndTail log(4, 4);
        for (size_t i = 0; i < c.pieces.size(); ++i) {
            if (i == 1 && c.lost > 0) {
                log.lost(c.lost);
            }
            log.append(c.pieces[i]);
        }
        EXPECT_EQ(log.text(), c.kept) << c.kept;
    }
}

TEST(HeadAndTail, AStreamFarLongerThanTheLimitsKeepsItsLastBytes) {
    HeadAndTail log(10, 100);
    std::string all;
    for (int i = 0; i < 20000; ++i) {
        const std::string line = "line " + std::to_string(i) + "\n";
        all += line;
        log.append(line);
    }
    const std::string text = log.text();
    EXPECT_EQ(text.substr(0, 10), all.substr(0, 10));
    EXPECT_EQ(text.substr(text.size() - 100), all.substr(all.size() - 100));
    EXPECT_EQ(log.cutBytes(), all.size() - 110);
    EXPECT_NE(text.find("[... " + std::to_string(all.size() - 110) + " bytes cut here ...]\n"),
              std::string::npos);
}

}  // namespace
}  // namespace ORVEX::grader
