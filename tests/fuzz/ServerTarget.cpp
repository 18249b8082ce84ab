// Fuzz target: the simulator's side of the controller protocol.
//
// Arbitrary bytes reach two client slots of a server, cut into chunks the input chooses, and
// are served frame by frame on a small world (walls, a light, an entity cluster, two robots
// with sensors), with simulation steps between frames as the simulator runs them. Every
// byte the server sends back is checked to be a well-formed message of a kind it may send.
//
// Input: records of [control][length][length bytes]. Bit 0 of control picks the slot, bits
// 1-2 the number of frames served after the chunk was written (0 .. 3), bit 3 whether the
// world is stepped before each of those frames. When the records are used up, frames are
// served until both slots are idle.

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "FuzzInput.h"
#include "engine/Engine.h"
#include "engine/Entity.h"
#include "engine/InfoDisplay.h"
#include "engine/Simulation.h"
#include "engine/World.h"
#include "engine/sensors/IR.h"
#include "engine/sensors/LightSensor.h"
#include "engine/sensors/LineSensor.h"
#include "engine/shapes/BoldLine.h"
#include "engine/shapes/Circle.h"
#include "engine/shapes/Line.h"
#include "scene/Canvas.h"
#include "service/ControllerService.h"
#include "tests/scene/StepAndDraw.h"
#include "util/Random.h"
#include "wire/MessageType.h"
#include "wire/NetMessage.h"
#include "wire/TcpServer.h"

namespace {

using ORVEX::wire::NetMessage;

constexpr int kSlots = 2;
// Enough frames to serve every message of the largest input one by one.
constexpr int kMaxDrainFrames = 2048;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "server target: %s\n", what);
    std::abort();
}

// A message type the simulator may send: the keep-alive or one of the answers.
bool isAnswerType(int type) {
    using ORVEX::wire::MessageType;
    static const MessageType kAnswers[] = {
        MessageType::CreateRobot,  MessageType::AddSensor,     MessageType::NotFound,
        MessageType::PollSensors,  MessageType::PollEvents,    MessageType::EventQueueStatus,
        MessageType::GetScanCells, MessageType::GetScanStatus, MessageType::GetClock};
    for (MessageType answer : kAnswers) {
        if (ORVEX::wire::toInt(answer) == type) {
            return true;
        }
    }
    return type == 0;
}

// The controller's end of one slot: what the server sent, checked message by message.
struct Peer {
    int fd = -1;
    std::vector<uint8_t> received;

    // Reads whatever has arrived and checks every complete message in it.
    void drain() {
        uint8_t buffer[4096];
        for (;;) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n <= 0) {
                break;
            }
            received.insert(received.end(), buffer, buffer + n);
        }
        size_t at = 0;
        while (received.size() - at >= 5) {
            const uint8_t* m = received.data() + at;
            const uint32_t length =
                uint32_t{m[1]} << 24 | uint32_t{m[2]} << 16 | uint32_t{m[3]} << 8 | uint32_t{m[4]};
            if (length < 6 || length > static_cast<uint32_t>(NetMessage::kCapacity)) {
                fail("the server sent a message with an impossible length");
            }
            if (received.size() - at < length) {
                break;
            }
            const int type = static_cast<int8_t>(m[0]);
            if (!isAnswerType(type)) {
                fail("the server sent a message of a type it never answers with");
            }
            if (type != 0 && m[length - 1] != NetMessage::kTail) {
                fail("the server sent an answer without the tail byte");
            }
            // The only control messages a server sends: the keep-alive, and the request for
            // the next chunk of a transfer the client announced.
            const uint8_t kind = m[length - 1];
            if (type == 0 && !(kind == 0 && length == 6) && !(kind == 2 && length == 10)) {
                fail("the server sent a control message other than a keep-alive or request");
            }
            at += length;
        }
        received.erase(received.begin(), received.begin() + static_cast<long>(at));
    }
};

// A small world: a box of walls with a floor line, a light, an entity cluster and two
// robots, the first one with a few sensors.
void buildWorld(ORVEX::engine::World& world) {
    using namespace ORVEX;
    world.dataDirectory = "/nonexistent/";  // robots without outline files
    world.shapes.push_back(std::make_unique<engine::Line>(-2, -2, 2, -2));
    world.shapes.push_back(std::make_unique<engine::Line>(2, -2, 2, 2));
    world.shapes.push_back(std::make_unique<engine::Circle>(1, 1, 0.3f));
    world.shapes.push_back(std::make_unique<engine::BoldLine>(-1, 0, 1, 0));
    world.lights.push_back({0.5f, 0.5f, 0.8f});
    world.startPoints.push_back({0, 0});
    world.startPoints.push_back({-1, -1});
    for (int i = 0; i < 4; ++i) {
        engine::Entity entity;
        entity.x = 0.2f * static_cast<float>(i);
        entity.y = 0.1f;
        entity.value = i - 2;
        entity.alive = true;
        world.entities.push_back(entity);
    }
    engine::Robot& first = *world.findRobot(world.createRobot(0));
    first.addSensor(std::make_unique<engine::IR>(0.0f, 1.0f));
    first.addSensor(std::make_unique<engine::LightSensor>(0.1f, 45.0f));
    first.addSensor(std::make_unique<engine::LineSensor>(0.1f, 0.0f));
    world.createRobot(1);
}

bool slotBusy(const ORVEX::wire::Connection& slot) {
    if (!slot.isOpen()) {
        return false;
    }
    if (slot.hasCompleteMessage()) {
        return true;
    }
    pollfd readable{slot.socket, POLLIN, 0};
    return slot.buffered < ORVEX::wire::Connection::kInboxSize && ::poll(&readable, 1, 0) == 1;
}

void checkSlots(const ORVEX::wire::TcpServer& server) {
    for (const ORVEX::wire::Connection& slot : server.clients) {
        if (slot.buffered < 0 || slot.buffered > ORVEX::wire::Connection::kInboxSize) {
            fail("a slot's receive count left its buffer");
        }
        if (!slot.isOpen() && slot.buffered != 0) {
            fail("a closed slot kept received bytes");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace ORVEX;
    fuzz::FuzzInput input(data, size);
    Random random(1);
    engine::World world(random);
    buildWorld(world);
    engine::InfoDisplay display;
    engine::Engine engine(world, display);
    scene::NullCanvas canvas;
    wire::TcpServer server;
    server.logConnections = false;

    Peer peers[kSlots];
    for (int slot = 0; slot < kSlots; ++slot) {
        int fds[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
            fail("no socket pair");
        }
        server.clients[slot].socket = fds[0];  // the server closes it
        peers[slot].fd = fds[1];
    }

    auto frame = [&](bool step) {
        if (step) {
            scene::testing::stepAllRobots(world, canvas, engine::FrameTime::fixed(50));
        }
        service::serveControllers(engine, server);
        checkSlots(server);
        for (Peer& peer : peers) {
            peer.drain();
        }
    };

    while (!input.empty()) {
        const uint8_t control = input.byte();
        size_t length = 0;
        const uint8_t* chunk = input.bytes(input.byte(), length);
        Peer& peer = peers[control & 1];
        // A slot the server dropped refuses the bytes; that is fine.
        (void)::send(peer.fd, chunk, length, MSG_DONTWAIT | MSG_NOSIGNAL);
        const int frames = (control >> 1) & 3;
        for (int i = 0; i < frames; ++i) {
            frame((control & 8) != 0);
        }
    }
    for (int i = 0; i < kMaxDrainFrames; ++i) {
        if (!slotBusy(server.clients[0]) && !slotBusy(server.clients[1])) {
            break;
        }
        frame(false);
    }
    server.closeAll();
    for (Peer& peer : peers) {
        ::close(peer.fd);
    }
    return 0;
}
