/*
 * Builds the type 0 messages that Connection exchanges with its peer. Each starts with begin, then
 * the payload, and ends with the kind byte, because handleControlMessage takes fields from the end
 * and needs the kind first. The length field stays a placeholder until Connection::send fills it.
 */
#include "wire/ControlMessage.h"

namespace ORVEX::wire {

namespace {
constexpr int8_t kControlType = 0;
}  // namespace

NetMessage keepAliveMessage() {
    NetMessage message;
    message.begin(kControlType);
    message.pushByte(static_cast<uint8_t>(ControlKind::KeepAlive));
    return message;
}

NetMessage lockstepMessage() {
    NetMessage message;
    message.begin(kControlType);
    message.pushByte(static_cast<uint8_t>(ControlKind::Lockstep));
    return message;
}

NetMessage announceMessage(int32_t announcedValue, int32_t chunkCount, int32_t id) {
    NetMessage message;
    message.begin(kControlType);
    message.pushInt(announcedValue);
    message.pushInt(chunkCount);
    message.pushInt(id);
    message.pushByte(static_cast<uint8_t>(ControlKind::Announce));
    return message;
}

NetMessage nextChunkRequestMessage(int32_t id) {
    NetMessage message;
    message.begin(kControlType);
    message.pushInt(id);
    message.pushByte(static_cast<uint8_t>(ControlKind::NextChunkRequest));
    return message;
}

NetMessage chunkMessage(const NetMessage& chunk, int32_t id) {
    NetMessage message;
    message.begin(kControlType);
    // A chunk of up to 490 bytes leaves room for the id and kind: 5 + 490 + 4 + 1 = 500.
    for (int32_t i = 0; i < chunk.length; ++i) {
        message.pushByte(chunk.data[i]);
    }
    message.pushInt(id);
    message.pushByte(static_cast<uint8_t>(ControlKind::Chunk));
    return message;
}

}  // namespace ORVEX::wire
