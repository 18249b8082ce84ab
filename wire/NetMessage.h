#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "wire/MessageType.h"

namespace ORVEX::wire {

// One message of at most 500 bytes, built or taken apart in place. A plain value: copied by
// value, no heap storage.
//
// Wire layout: byte 0 the type (0 = control message), bytes 1-4 the total length big-endian
// (written by Connection::send), then the payload fields, then the tail byte (2 for every
// application message). Fields are appended at the end and taken off from the end, so a
// receiver reads them in the reverse order of writing. Taking fields off does not stop at
// the header: the five header bytes would be read as fields if a receiver took too many.
struct NetMessage {
    static constexpr int32_t kCapacity = 500;
    static constexpr int32_t kHeaderSize = 5;
    static constexpr uint8_t kTail = 2;  // tail byte of every application message

    uint8_t data[kCapacity] = {};
    int32_t length = 0;  // bytes of data in use, 0 .. kCapacity

    // Empties the message (length 0).
    void clear();
    // Starts a message: clear, the type into byte 0, then a placeholder int for the length
    // field, so length is 5 afterwards.
    void begin(int8_t type);
    void begin(MessageType type) { begin(static_cast<int8_t>(type)); }
    // Writes length big-endian into bytes 1-4 (nothing when length < 5), as Connection::send
    // does before sending; for code that hands a message's bytes over by itself.
    void writeLength();

    // Append one field; false (and nothing appended) when it does not fit. A byte fits while
    // length < 500, a four-byte field while length + 4 < 500.
    bool pushByte(uint8_t value);
    // Four bytes, big-endian two's complement.
    bool pushInt(int32_t value);
    // Four bytes, IEEE-754 single precision in little-endian order on every machine.
    bool pushFloat(float value);
    // Writes a string field: the characters last-first, then the count byte. Only the first
    // 127 characters are written (the count is read back as a signed byte). False, and
    // nothing appended, when the whole field does not fit.
    bool pushString(const std::string& text);

    // Take one field from the end.
    // The last byte; 0 when the message is empty.
    uint8_t popByte();
    // The last four bytes as big-endian; 0 and nothing removed when fewer than 4 remain.
    int32_t popInt();
    // The last four bytes as little-endian single; 0.0 and nothing removed when fewer than 4
    // remain.
    float popFloat();
    // Takes the count byte n (signed); if fewer than n bytes remain, `target` is left
    // unchanged; if n <= 0, `target` becomes empty; otherwise the n bytes are taken from the
    // end, the first one taken being the first character, and the text ends early at a
    // zero byte.
    void popString(std::string& target);
};

// The bytes of `message` as they go on the wire: its length field written, every byte up to
// its length.
std::vector<uint8_t> wireBytes(NetMessage message);
// One whole message as it came off the wire (type, length field, payload, tail) into `out`,
// its tail byte taken off, ready to be decoded. False (and `out` left unspecified) when the
// bytes are fewer than a header and a tail, more than kCapacity, or do not end in kTail.
bool fromWireBytes(const std::vector<uint8_t>& bytes, NetMessage& out);

}  // namespace ORVEX::wire
