// The status channel's lines: their exact text, reading them back (also as a later version
// might write them), the reader fed in pieces, and the writer on a pipe whose reader has gone.

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "service/StatusChannel.h"
#include "service/StatusEvent.h"
#include "service/StatusLog.h"

namespace ORVEX::service {
namespace {

// Each event is written, compared with its exact text, read back and written again. Comparing the
// second text with the first covers the members that appear in the line without naming them one by
// one.
TEST(StatusEvent, EachEventHasItsExactLineAndReadsBackTheSame) {
    struct Case {
        StatusEvent event;
        std::string line;
    };
    const Case cases[] = {
        {StatusEvent::listening(50123), "{\"event\":\"listening\",\"port\":50123}\n"},
        {StatusEvent::ready("Data/Track/track1.txt"),
         "{\"event\":\"ready\",\"track\":\"Data/Track/track1.txt\"}\n"},
        {StatusEvent::connected(0), "{\"event\":\"connected\",\"slot\":0}\n"},
        {StatusEvent::disconnected(9), "{\"event\":\"disconnected\",\"slot\":9}\n"},
        {StatusEvent::end("time limit", 0),
         "{\"event\":\"end\",\"reason\":\"time limit\",\"code\":0}\n"},
        {StatusEvent::end("error", 1, "Cannot read track file 'a\"b\\c'"),
         "{\"event\":\"end\",\"reason\":\"error\",\"code\":1,"
         "\"message\":\"Cannot read track file 'a\\\"b\\\\c'\"}\n"},
        // A file name may hold anything but a zero byte; it must stay on one line.
        {StatusEvent::ready("odd\nname\t\x01\xc3\xa9"),
         "{\"event\":\"ready\",\"track\":\"odd\\nname\\t\\u0001\xc3\xa9\"}\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.event.line(), c.line);
        StatusEvent back;
        ASSERT_TRUE(StatusEvent::parse(c.line, back)) << c.line;
        EXPECT_EQ(back.line(), c.line);
    }
}

TEST(StatusEvent, ReadsAnyMemberOrderBlanksAndMembersItDoesNotKnow) {
    StatusEvent e;
    ASSERT_TRUE(StatusEvent::parse(
        " { \"code\" : 3 , \"later\": {\"list\": [1, -2.5e3, true, null, \"x\"]},"
        " \"reason\":\"a\\u00e9\\ud83d\\ude00\\/\", \"event\" :\"end\", \"slot\": 1.5 }\r\n",
        e));
    EXPECT_EQ(e.event, "end");
    EXPECT_EQ(e.code, 3);
    EXPECT_EQ(e.reason, "a\xc3\xa9\xf0\x9f\x98\x80/");
    EXPECT_EQ(e.slot, -1) << "a number that is no whole number leaves the member out";
    // A member with the wrong type does not spoil the line: the event is still read, and port
    // keeps -1, the value for absent.
    ASSERT_TRUE(StatusEvent::parse("{\"event\":\"listening\",\"port\":\"80\"}", e));
    EXPECT_EQ(e.port, -1) << "a text where a number belongs is skipped";
}

TEST(StatusEvent, RefusesWhatIsNoStatusLine) {
    // The lines fail for different reasons: no object at all, an object without a text under
    // "event", something after the closing brace, a missing brace, a comma with nothing behind it,
    // broken escapes, a raw line feed inside a text, and numbers JSON does not allow, such as 01
    // or a lone minus.
    for (const char* line : {
             "",
             "Listening on port 50010",
             "[\"event\"]",
             "{}",
             "{\"port\":1}",
             "{\"event\":7}",
             "{\"event\":\"end\"} trailing",
             "{\"event\":\"end\",\"code\":0",
             "{\"event\":\"end\",}",
             "{\"event\":\"e\\x\"}",
             "{\"event\":\"e\\u12\"}",
             "{\"event\":\"a\nb\"}",
             "{\"event\":\"end\",\"code\":01}",
             "{\"event\":\"end\",\"code\":-}",
         }) {
        StatusEvent e;
        EXPECT_FALSE(StatusEvent::parse(line, e)) << line;
    }
}

// The log must give the same result however the bytes are cut. Its input holds seven events, one
// line that is no event and a last line that never gets its line feed. That last piece appears
// neither among the events nor among the unreadable lines, because a line is judged only once it
// is complete.
TEST(StatusLog, ReadsLinesArrivingInAnyPieces) {
    const std::string text = StatusEvent::listening(4321).line() +
                             StatusEvent::ready("t.txt").line() + "not a status line\n" +
                             StatusEvent::connected(0).line() + StatusEvent::connected(1).line() +
                             StatusEvent::disconnected(0).line() +
                             StatusEvent::end("disconnect", 0).line() +
                             StatusEvent::end("later", 5).line() + "{\"event\":\"cut";
    // One byte at a time cuts at each possible place, seven bytes cut at shifting places within
    // the lines, and the full length delivers several lines in one call.
    for (const size_t piece : {size_t{1}, size_t{7}, text.size()}) {
        StatusLog log;
        for (size_t at = 0; at < text.size(); at += piece) {
            log.add(text.substr(at, piece));
        }
        EXPECT_EQ(log.port(), 4321);
        EXPECT_TRUE(log.ready());
        EXPECT_EQ(log.connections(), 2u);
        EXPECT_EQ(log.disconnections(), 1u);
        ASSERT_TRUE(log.ended());
        EXPECT_EQ(log.end().reason, "disconnect") << "the first end counts";
        EXPECT_EQ(log.events().size(), 7u);
        EXPECT_EQ(log.unreadable(), std::vector<std::string>{"not a status line"});
    }
    // Before anything arrives the port reads 0, so a caller can tell that no listening event has
    // come yet.
    StatusLog quiet;
    EXPECT_EQ(quiet.port(), 0);
    EXPECT_FALSE(quiet.ended());
}

// The list of events is capped so that a long run cannot fill memory, but the counters and the end
// are kept apart from it. Here kKeptEvents + 11 events arrive, the list stops at kKeptEvents, and
// the connection count and the end are still right.
TEST(StatusLog, KeepsCountingPastTheEventsItKeeps) {
    std::string text;
    for (size_t i = 0; i < StatusLog::kKeptEvents + 10; ++i) {
        text += StatusEvent::connected(0).line();
    }
    StatusLog log;
    log.add(text + StatusEvent::end("frames", 0).line());
    EXPECT_EQ(log.events().size(), StatusLog::kKeptEvents);
    EXPECT_EQ(log.connections(), StatusLog::kKeptEvents + 10);
    EXPECT_TRUE(log.ended());
}

// A pipe, both ends closed at the end of the test.
struct Pipe {
    // The value -1 marks an end that is not open, and the destructor passes over it.
    int ends[2] = {-1, -1};
    Pipe() { EXPECT_EQ(::pipe(ends), 0); }
    ~Pipe() {
        for (int& fd : ends) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }
    // The write end is usually still open here, so an ordinary read would wait for more once the
    // pipe is empty. With O_NONBLOCK set it returns -1 instead and the loop ends.
    std::string readAvailable() const {
        ::fcntl(ends[0], F_SETFL, O_NONBLOCK);
        std::string text;
        char buffer[512];
        for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;) {
            text.append(buffer, static_cast<size_t>(n));
        }
        return text;
    }
};

// A refused descriptor leaves the channel closed but usable: after two failures the same object
// opens on the write end.
TEST(StatusChannel, OpensOnlyADescriptorOpenForWriting) {
    Pipe pipe;
    std::string error;
    StatusChannel channel;
    EXPECT_FALSE(channel.open(pipe.ends[0], error)) << "the read end";
    EXPECT_EQ(error, "option --status needs a descriptor open for writing, not '" +
                         std::to_string(pipe.ends[0]) + "'");
    // Duplicating a descriptor and closing the copy gives a number that was valid a moment ago and
    // is open no longer.
    const int closed = ::dup(pipe.ends[1]);
    ::close(closed);
    EXPECT_FALSE(channel.open(closed, error));
    EXPECT_FALSE(channel.isOpen());
    // Never opened: writes nothing, and nothing goes wrong.
    channel.write(StatusEvent::listening(1));
    EXPECT_TRUE(channel.open(pipe.ends[1], error));
    EXPECT_TRUE(channel.isOpen());
}

TEST(StatusChannel, WritesEachEventAsItsLineAndListensToTheServer) {
    Pipe pipe;
    std::string error;
    StatusChannel channel;
    ASSERT_TRUE(channel.open(pipe.ends[1], error));
    channel.write(StatusEvent::listening(7));
    // The calls go through the base type, the way a server knows its listener. An opened slot
    // becomes a connected line and a closed slot a disconnected line.
    wire::SlotListener& listener = channel;
    listener.slotOpened(3);
    listener.slotClosed(3);
    EXPECT_EQ(pipe.readAvailable(),
              "{\"event\":\"listening\",\"port\":7}\n"
              "{\"event\":\"connected\",\"slot\":3}\n"
              "{\"event\":\"disconnected\",\"slot\":3}\n");
}

// Without the channel's care the write to a pipe without a reader would end this process with
// SIGPIPE.
TEST(StatusChannel, AReaderThatHasGoneEndsOnlyTheChannel) {
    Pipe pipe;
    std::string error;
    StatusChannel channel;
    ASSERT_TRUE(channel.open(pipe.ends[1], error));
    ::close(pipe.ends[0]);
    // Without this the destructor would close the same number again, and by then it could belong
    // to another file.
    pipe.ends[0] = -1;
    // With the signal held off, a write to a pipe without a reader fails with EPIPE. The channel
    // takes that failure as its end and closes, while the simulator carries on.
    channel.write(StatusEvent::connected(0));
    EXPECT_FALSE(channel.isOpen());
    channel.write(StatusEvent::end("frames", 0));  // given up: nothing more is tried
    EXPECT_FALSE(channel.isOpen());
}

}  // namespace
}  // namespace ORVEX::service
