#pragma once

#include <cstdint>

#include "engine/Engine.h"
#include "wire/Messages.h"
#include "wire/TcpServer.h"

namespace ORVEX::service {

// The code byte of a NotFound answer, defined with the message layouts.
using NotFoundCode = wire::NotFoundCode;

// Serves the controllers for one frame: polls `server` (accepting, receiving, keep-alives on
// the wall clock: a run faster than real time must not flood its controllers), then
// serveRequests.
void serveControllers(engine::Engine& engine, wire::TcpServer& server);

// Takes at most one application message from each client slot, slot 0 first, carries it out
// through `engine` and sends the answer, if the request has one, on the slot it came from.
// Messages that are empty, lack the tail byte 2 or have a type this service does not handle
// are dropped without an answer. Further messages wait in their slot's receive buffer for the
// next frames. Keeps no state between calls.
void serveRequests(engine::Engine& engine, wire::TcpServer& server);

}  // namespace ORVEX::service
