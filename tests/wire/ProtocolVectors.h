#pragma once

#include <functional>
#include <string>
#include <vector>

#include "wire/NetMessage.h"

namespace ORVEX::wire::vectors {

// One example of the wire format: a message written by the encoder of wire/Messages.h from a
// record, with that record's fields as JSON text.
struct ProtocolVector {
    std::string message;    // "AddSensor", "NotFound", "KeepAlive", ...
    std::string direction;  // "request" (controller to simulator), "answer" or "control"
    std::string note;       // what the example shows, in words
    std::string fields;     // the record as a JSON object, keys in writing order
    NetMessage encoded;     // as Connection::send puts it on the wire (length field written)
    // Takes `wire` apart with the message's decoder (tail byte first), puts the decoded
    // record's fields as JSON into `fields` and encodes the record again into `out`, also with
    // its length field; false when the decoder refused it.
    std::function<bool(NetMessage wire, NetMessage& out, std::string& fields)> reencode;
};

// Every example of the message description, after the keep-alive, in the description's order
// (that of the protocol guide).
std::vector<ProtocolVector> protocolVectors();
// One vector per message, direction and choice of the description, whose fields all hold
// values of their own (wire/MessageExamples.h), so that a field out of place shows.
std::vector<ProtocolVector> distinctVectors();

// The vectors file (docs/protocol-vectors.json) for protocolVectors().
std::string vectorsFile();
// The same form for distinctVectors(), for the Python client's description test.
std::string distinctVectorsFile();

// "0A 00 00 0C ..." for the bytes of `message`.
std::string hexOf(const NetMessage& message);

// Writes the length field into bytes 1 to 4, as Connection::send does.
void writeLength(NetMessage& message);

}  // namespace ORVEX::wire::vectors
