#pragma once

#include <cstdint>

#include "wire/MessageRecords.h"
#include "wire/NetMessage.h"

// The application messages between a controller and the simulator. Their records, encoders
// and decoders are generated from the description wire/messages.json into
// wire/MessageRecords.h (see docs/architecture.md); what follows is written by hand
// on top of them.
namespace ORVEX::wire {

// The request number that ends a sensor report, an event report, an event queue status or a
// clock answer whose tail byte has been taken, read without taking it off (0 when fewer than
// four bytes are left), so that a waiting reader can drop the answer to an earlier request
// before decoding it.
int32_t answerRequestNumber(const NetMessage& in);

// Bytes one event with `pairCount` snapshot pairs takes in an event report.
constexpr int32_t eventSize(int32_t pairCount) {
    return kEventFixedSize + kSnapshotPairSize * pairCount;
}

}  // namespace ORVEX::wire
