#pragma once

#include <cstdint>

#include "wire/NetMessage.h"

namespace ORVEX::wire {

// The library's own messages (type 0), told apart by their tail byte.
enum class ControlKind : int8_t {
    KeepAlive = 0,         // the six bytes 00 00 00 00 06 00; the receiver does nothing
    Announce = 1,          // int announcedValue, int chunk count, int id, byte 1
    NextChunkRequest = 2,  // int id, byte 2
    Chunk = 3,             // the chunk's bytes, int id, byte 3
    // 00 00 00 00 06 04, sent once by a lockstep server to each client it accepts, before
    // anything else: the client may report its work (the Work request).
    Lockstep = 4,
};

// The keep-alive: type 0 and the single byte 0 (its tail). Length 6 once sent.
NetMessage keepAliveMessage();
// The lockstep announcement: type 0 and the single byte 4. Length 6 once sent.
NetMessage lockstepMessage();
// The announcement of a transfer of `chunkCount` chunks with the given id. Length 18.
NetMessage announceMessage(int32_t announcedValue, int32_t chunkCount, int32_t id);
// The request for the next chunk of transfer `id`. Length 10.
NetMessage nextChunkRequestMessage(int32_t id);
// One chunk of transfer `id` carrying the `chunk.length` bytes of `chunk.data`; bytes that
// do not fit are dropped.
NetMessage chunkMessage(const NetMessage& chunk, int32_t id);

}  // namespace ORVEX::wire
