/*
 * Checks how NetMessage lays fields out in its buffer and takes them off again. Pushes append at
 * length and pops shorten it from the end, so fields come back in the opposite order to writing.
 * Table rows pair a push with its exact bytes or final length. Building a message from raw bytes
 * lets pops meet input that the pushes would not produce. The last test covers the step to wire
 * bytes and back.
 */
#include "wire/NetMessage.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace ORVEX::wire {
namespace {

std::vector<uint8_t> bytesOf(const NetMessage& m) {
    return std::vector<uint8_t>(m.data, m.data + m.length);
}

// Bytes go in as given, with no header or tail added, so a test controls what the pops find.
NetMessage messageOf(const std::vector<uint8_t>& bytes) {
    NetMessage m;
    for (uint8_t b : bytes) {
        m.pushByte(b);
    }
    return m;
}

TEST(NetMessage, EncodesFieldsByteForByte) {
    struct Case {
        const char* name;
        std::function<void(NetMessage&)> build;
        std::vector<uint8_t> bytes;
    };
    // Ints go high byte first but floats low byte first: 1.0f is 0x3F800000 and lands as 00 00 80
    // 3F. A string is written backwards with its count last, so a reader working from the end
    // meets the count first and then the letters in order.
    const Case cases[] = {
        {"begin", [](NetMessage& m) { m.begin(7); }, {0x07, 0, 0, 0, 5}},
        {"begin with a named type",
         [](NetMessage& m) { m.begin(MessageType::PollSensors); },
         {0x0B, 0, 0, 0, 5}},
        {"int big-endian", [](NetMessage& m) { m.pushInt(0x01020304); }, {1, 2, 3, 4}},
        {"negative int", [](NetMessage& m) { m.pushInt(-2); }, {0xFF, 0xFF, 0xFF, 0xFE}},
        {"float little-endian", [](NetMessage& m) { m.pushFloat(1.0f); }, {0, 0, 0x80, 0x3F}},
        {"negative float", [](NetMessage& m) { m.pushFloat(-2.5f); }, {0, 0, 0x20, 0xC0}},
        {"string last character first",
         [](NetMessage& m) { m.pushString("abc"); },
         {'c', 'b', 'a', 3}},
        {"empty string", [](NetMessage& m) { m.pushString(""); }, {0}},
    };
    for (const Case& c : cases) {
        NetMessage m;
        c.build(m);
        EXPECT_EQ(bytesOf(m), c.bytes) << c.name;
    }
}

TEST(NetMessage, DropsFieldsThatDoNotFit) {
    struct Case {
        const char* name;
        int32_t startLength;
        std::function<bool(NetMessage&)> push;
        bool appended;
        int32_t endLength;
    };
    // A push is all or nothing. Ints and floats stop one byte sooner than bytes and strings: at
    // 496 an int would end at exactly 500 and is refused, while "abc" with its count also needs
    // four bytes and is taken.
    const Case cases[] = {
        {"int at 495", 495, [](NetMessage& m) { return m.pushInt(1); }, true, 499},
        {"int at 496", 496, [](NetMessage& m) { return m.pushInt(1); }, false, 496},
        {"float at 496", 496, [](NetMessage& m) { return m.pushFloat(1); }, false, 496},
        {"byte at 499", 499, [](NetMessage& m) { return m.pushByte(1); }, true, 500},
        {"byte at 500", 500, [](NetMessage& m) { return m.pushByte(1); }, false, 500},
        {"string filling 500", 496, [](NetMessage& m) { return m.pushString("abc"); }, true, 500},
        {"string past 500", 497, [](NetMessage& m) { return m.pushString("abc"); }, false, 497},
    };
    for (const Case& c : cases) {
        NetMessage m;
        // Setting length directly skips the filling; only the length and the result are checked,
        // so the bytes below it do not matter.
        m.length = c.startLength;
        EXPECT_EQ(c.push(m), c.appended) << c.name;
        EXPECT_EQ(m.length, c.endLength) << c.name;
    }
}

TEST(NetMessage, TakesFieldsFromTheEndInReverseOrder) {
    NetMessage m;
    m.begin(MessageType::AddSensor);
    m.pushByte(200);
    m.pushInt(-123456);
    m.pushFloat(0.25f);
    m.pushInt(7);
    m.pushByte(NetMessage::kTail);

    EXPECT_EQ(m.popByte(), NetMessage::kTail);
    EXPECT_EQ(m.popInt(), 7);
    EXPECT_EQ(m.popFloat(), 0.25f);
    EXPECT_EQ(m.popInt(), -123456);
    EXPECT_EQ(m.popByte(), 200);
    EXPECT_EQ(m.length, NetMessage::kHeaderSize);
    // Nothing stops at the header: its bytes read as fields.
    EXPECT_EQ(m.popInt(), 5);
    // The int above took bytes 1 to 4, still holding the 5 that begin wrote because pushes do not
    // update that field. The type byte is left, and after it an empty message gives 0.
    EXPECT_EQ(m.popByte(), 2);
    EXPECT_EQ(m.popByte(), 0);
}

TEST(NetMessage, ShortMessagesGiveZeroAndKeepTheirBytes) {
    NetMessage m = messageOf({1, 2, 3});
    EXPECT_EQ(m.popInt(), 0);
    EXPECT_EQ(m.length, 3);
    EXPECT_EQ(m.popFloat(), 0.0f);
    EXPECT_EQ(m.length, 3);
    // The refused pops left the last byte in place, so it can still be read.
    EXPECT_EQ(m.popByte(), 3);

    NetMessage empty;
    EXPECT_EQ(empty.popByte(), 0);
    EXPECT_EQ(empty.length, 0);
}

TEST(NetMessage, ReadsStringFields) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        std::string expected;
        int32_t lengthAfter;
    };
    // The count is a signed byte: 0x80 is negative and gives empty text. A count of 5 over two
    // letters is itself consumed, leaving length 2. In the last row all three letters are consumed
    // although the text stops at the zero.
    const Case cases[] = {
        {"three letters", {'x', 'c', 'b', 'a', 3}, "abc", 1},
        {"count zero", {'a', 0}, "", 1},
        {"negative count", {'a', 0x80}, "", 1},
        {"count beyond the message leaves the target", {'b', 'a', 5}, "old", 2},
        {"zero byte ends the text", {'c', 0, 'a', 3}, "a", 0},
    };
    for (const Case& c : cases) {
        NetMessage m = messageOf(c.bytes);
        std::string text = "old";
        m.popString(text);
        EXPECT_EQ(text, c.expected) << c.name;
        EXPECT_EQ(m.length, c.lengthAfter) << c.name;
    }

    NetMessage m;
    // The text is cut to 127 letters, the largest count a signed byte holds.
    m.pushString(std::string(200, 'q'));
    std::string text;
    m.popString(text);
    EXPECT_EQ(text, std::string(127, 'q'));
    EXPECT_EQ(m.length, 0);
}

// Wire bytes carry the length field; reading them back refuses what no sender could have
// written as one message.
TEST(NetMessage, WireBytesCarryTheLengthAndComeBackWithoutTheTail) {
    NetMessage m;
    m.begin(MessageType::Move);
    m.pushInt(0x0A0B0C0D);
    m.pushByte(NetMessage::kTail);
    const std::vector<uint8_t> wire = wireBytes(m);
    EXPECT_EQ(wire, (std::vector<uint8_t>{0x0A, 0, 0, 0, 10, 0x0A, 0x0B, 0x0C, 0x0D, 2}));

    NetMessage back;
    ASSERT_TRUE(fromWireBytes(wire, back));
    EXPECT_EQ(back.length, 9);
    EXPECT_EQ(back.popInt(), 0x0A0B0C0D);

    std::vector<uint8_t> wrongTail = wire;
    wrongTail.back() = 3;
    // The oversized row is filled with 2, so its last byte is a valid tail and cannot be the
    // reason for refusal.
    const std::vector<uint8_t> refused[] = {
        wrongTail,
        {0x0A, 0, 0, 0, 5},  // a header without a tail
        std::vector<uint8_t>(NetMessage::kCapacity + 1, 2),
    };
    for (const std::vector<uint8_t>& bytes : refused) {
        EXPECT_FALSE(fromWireBytes(bytes, back)) << bytes.size() << " bytes";
    }
}

}  // namespace
}  // namespace ORVEX::wire
