#pragma once

#include <cstdint>
#include <vector>

#include "util/NextId.h"
#include "wire/NetMessage.h"

namespace ORVEX::wire {

// One chunked transfer kept by a Connection, announced by a control message of kind 1 and
// carried by messages of kind 3.
struct Transfer {
    std::vector<NetMessage> chunks;  // chunk payloads, in order
    int32_t counter = 0;         // incoming: chunks still expected; outgoing: chunks already sent
    int32_t announcedValue = 0;  // the first integer of the announcement; read by nothing
    bool complete = false;       // incoming: all chunks have arrived
    int32_t id = nextId();       // fresh on construction; an announcement replaces it
};

}  // namespace ORVEX::wire
