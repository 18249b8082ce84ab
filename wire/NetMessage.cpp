/*
 * Treats a fixed byte array as a stack of fields. A push writes at length and moves it up, a pop
 * moves it down and reads there, so the two sides must name the same fields in opposite order. The
 * length field stays a placeholder until writeLength fills it in, which has to happen after the
 * last push. wireBytes and fromWireBytes convert between this form and a plain byte vector.
 */
#include "wire/NetMessage.h"

#include <cstring>

namespace ORVEX::wire {

void NetMessage::clear() {
    length = 0;
}

void NetMessage::begin(int8_t type) {
    clear();
    data[0] = static_cast<uint8_t>(type);
    length = 1;
    pushInt(kHeaderSize);  // placeholder; send writes the real length here
}

void NetMessage::writeLength() {
    if (length < kHeaderSize) {
        return;
    }
    // The shifts give the same byte order on every machine: a length of 300 (0x12C) becomes 00 00
    // 01 2C.
    const uint32_t bits = static_cast<uint32_t>(length);
    data[1] = static_cast<uint8_t>(bits >> 24);
    data[2] = static_cast<uint8_t>(bits >> 16);
    data[3] = static_cast<uint8_t>(bits >> 8);
    data[4] = static_cast<uint8_t>(bits);
}

bool NetMessage::pushByte(uint8_t value) {
    if (length >= kCapacity) {
        return false;
    }
    data[length++] = value;
    return true;
}

bool NetMessage::pushInt(int32_t value) {
    // At length 495 the field still fits and ends at 499; at 496 it is refused, although pushByte
    // would go on to 500.
    if (length + 4 >= kCapacity) {
        return false;
    }
    const uint32_t bits = static_cast<uint32_t>(value);
    data[length] = static_cast<uint8_t>(bits >> 24);
    data[length + 1] = static_cast<uint8_t>(bits >> 16);
    data[length + 2] = static_cast<uint8_t>(bits >> 8);
    data[length + 3] = static_cast<uint8_t>(bits);
    length += 4;
    return true;
}

bool NetMessage::pushFloat(float value) {
    if (length + 4 >= kCapacity) {
        return false;
    }
    uint32_t bits = 0;
    // Copies the bit pattern instead of converting the number: 1.0f is 0x3F800000 and goes out as
    // 00 00 80 3F.
    std::memcpy(&bits, &value, sizeof bits);
    // Little-endian whatever the machine's byte order.
    data[length] = static_cast<uint8_t>(bits);
    data[length + 1] = static_cast<uint8_t>(bits >> 8);
    data[length + 2] = static_cast<uint8_t>(bits >> 16);
    data[length + 3] = static_cast<uint8_t>(bits >> 24);
    length += 4;
    return true;
}

bool NetMessage::pushString(const std::string& text) {
    const int32_t count = text.size() > 127 ? 127 : static_cast<int32_t>(text.size());
    if (length + count + 1 > kCapacity) {
        return false;
    }
    // Reversed because popString reads from the end: "abc" is stored as c, b, a, 3, and comes back
    // as 3, a, b, c.
    for (int32_t i = count - 1; i >= 0; --i) {
        data[length++] = static_cast<uint8_t>(text[i]);
    }
    data[length++] = static_cast<uint8_t>(count);
    return true;
}

uint8_t NetMessage::popByte() {
    if (length <= 0) {
        return 0;
    }
    return data[--length];
}

int32_t NetMessage::popInt() {
    if (length < 4) {
        return 0;
    }
    length -= 4;
    const uint32_t bits =
        static_cast<uint32_t>(data[length]) << 24 | static_cast<uint32_t>(data[length + 1]) << 16 |
        static_cast<uint32_t>(data[length + 2]) << 8 | static_cast<uint32_t>(data[length + 3]);
    return static_cast<int32_t>(bits);
}

float NetMessage::popFloat() {
    if (length < 4) {
        return 0.0f;
    }
    length -= 4;
    const uint32_t bits = static_cast<uint32_t>(data[length]) |
                          static_cast<uint32_t>(data[length + 1]) << 8 |
                          static_cast<uint32_t>(data[length + 2]) << 16 |
                          static_cast<uint32_t>(data[length + 3]) << 24;
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void NetMessage::popString(std::string& target) {
    // The count byte is gone even when the check below returns early. A byte of 128 or more turns
    // negative (200 becomes -56), which passes that check, skips the loop and leaves target empty.
    const int count = static_cast<int8_t>(popByte());
    if (length < count) {
        return;
    }
    target.clear();
    target.reserve(static_cast<size_t>(count > 0 ? count : 0));  // one allocation at most
    bool ended = false;  // a zero byte ends the text; the field's bytes are still taken
    for (int i = 0; i < count; ++i) {
        const char c = static_cast<char>(data[--length]);
        if (c == '\0') {
            ended = true;
        }
        if (!ended) {
            target.push_back(c);
        }
    }
}

// Taking the message by value keeps the length field of the caller's own copy untouched.
std::vector<uint8_t> wireBytes(NetMessage message) {
    message.writeLength();
    return std::vector<uint8_t>(message.data, message.data + message.length);
}

bool fromWireBytes(const std::vector<uint8_t>& bytes, NetMessage& out) {
    if (bytes.size() < static_cast<size_t>(NetMessage::kHeaderSize + 1) ||
        bytes.size() > static_cast<size_t>(NetMessage::kCapacity)) {
        return false;
    }
    std::memcpy(out.data, bytes.data(), bytes.size());
    out.length = static_cast<int32_t>(bytes.size());
    // The pop both checks the tail and removes it, so on success the last payload field is next to
    // be taken.
    return out.popByte() == NetMessage::kTail;
}

}  // namespace ORVEX::wire
