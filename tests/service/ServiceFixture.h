#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/InfoDisplay.h"
#include "engine/World.h"
#include "service/ControllerService.h"
#include "util/DeadlineTimer.h"
#include "util/Random.h"
#include "wire/Client.h"
#include "wire/Connection.h"
#include "wire/NetMessage.h"
#include "wire/TcpServer.h"

namespace ORVEX::service::testing {

using Bytes = std::vector<uint8_t>;

// "01 00 0A" -> {0x01, 0x00, 0x0A}.
inline Bytes hex(const std::string& text) {
    Bytes bytes;
    std::istringstream in(text);
    std::string word;
    while (in >> word) {
        bytes.push_back(static_cast<uint8_t>(std::stoul(word, nullptr, 16)));
    }
    return bytes;
}

inline std::string toHex(const Bytes& bytes) {
    std::string text;
    char buffer[4];
    for (uint8_t b : bytes) {
        std::snprintf(buffer, sizeof buffer, "%02X ", b);
        text += buffer;
    }
    return text;
}

inline Bytes bytesOf(const wire::NetMessage& message) {
    return Bytes(message.data, message.data + message.length);
}

// Starts a request of `type`; the caller appends the fields and calls `finish`.
inline wire::NetMessage request(wire::MessageType type) {
    wire::NetMessage message;
    message.begin(type);
    return message;
}

// Appends the tail byte and writes the length field, giving the bytes as they go on the wire.
inline Bytes finish(wire::NetMessage message) {
    message.pushByte(wire::NetMessage::kTail);
    const uint32_t length = static_cast<uint32_t>(message.length);
    message.data[1] = static_cast<uint8_t>(length >> 24);
    message.data[2] = static_cast<uint8_t>(length >> 16);
    message.data[3] = static_cast<uint8_t>(length >> 8);
    message.data[4] = static_cast<uint8_t>(length);
    return bytesOf(message);
}

// A request that carries only a robot id.
inline Bytes robotRequest(wire::MessageType type, int32_t robotId) {
    wire::NetMessage message = request(type);
    message.pushInt(robotId);
    return finish(message);
}

// A poll request: robot id, then the request number.
inline Bytes pollRequest(wire::MessageType type, int32_t robotId, int32_t requestNumber) {
    wire::NetMessage message = request(type);
    message.pushInt(robotId);
    message.pushInt(requestNumber);
    return finish(message);
}

// A test world without track, a server on a free port and one controller connected to
// slot 0. Frames are served by hand with serveWhenReadable / serveFrame.
class ServiceFixture : public ::testing::Test {
  protected:
    static constexpr int kWaitMs = 2000;

    void SetUp() override {
        server.logConnections = false;
        // Keep-alives would only add noise to the byte-exact checks.
        ASSERT_TRUE(server.start(0, 600000));
        world.dataDirectory = "/nonexistent/";  // robots without outline
        display.framesPerSecond = 50;
        connectClient(client, 0);
    }

    // Connects `connection` and serves frames until the server has put it into `slot`.
    void connectClient(wire::Connection& connection, int slot) {
        ASSERT_TRUE(wire::connect(connection, "127.0.0.1", server.localPort()));
        for (int i = 0; i < 200 && !server.clients[slot].isOpen(); ++i) {
            serveFrame();
            ::poll(nullptr, 0, 1);
        }
        ASSERT_TRUE(server.clients[slot].isOpen());
    }

    void serveFrame() { serveControllers(engine, server); }

    // Waits until the server's socket of `slot` has bytes to read (all of a small write on
    // loopback), then serves one frame.
    void serveWhenReadable(int slot = 0) {
        pollfd fd{server.clients[slot].socket, POLLIN, 0};
        ASSERT_EQ(::poll(&fd, 1, kWaitMs), 1) << "the request never reached the server";
        serveFrame();
    }

    static void sendBytes(wire::Connection& connection, const Bytes& bytes) {
        ASSERT_EQ(::send(connection.socket, bytes.data(), bytes.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(bytes.size()));
    }

    // Sends the request on the fixture's client and serves the frame that reads it.
    void serve(const Bytes& bytes) {
        sendBytes(client, bytes);
        serveWhenReadable(0);
    }

    // The next application message on `connection`, header and tail included; fails the
    // test (and returns an empty message) when none arrives in time.
    static wire::NetMessage receive(wire::Connection& connection) {
        wire::NetMessage message;
        DeadlineTimer timer(kWaitMs);
        timer.start();
        for (;;) {
            connection.receive();
            if (connection.nextMessage(message) != -1) {
                return message;
            }
            if (timer.expired()) {
                ADD_FAILURE() << "no answer arrived";
                message.clear();
                return message;
            }
            pollfd fd{connection.socket, POLLIN, 0};
            ::poll(&fd, 1, 10);
        }
    }
    wire::NetMessage receive() { return receive(client); }

    // Asserts that the request just served sent nothing: a status request served in the
    // next frame must be the next message to arrive.
    void expectNoAnswer(int32_t robotId) {
        serve(robotRequest(wire::MessageType::GetScanStatus, robotId));
        const wire::NetMessage next = receive();
        EXPECT_EQ(next.length > 0 ? next.data[0] : -1, 54) << toHex(bytesOf(next));
    }

    // Creates a robot directly and places it; returns it.
    engine::Robot& addRobot(float x = 0, float y = 0, float heading = 0) {
        engine::Robot& robot = *world.findRobot(world.createRobot(0));
        robot.x = x;
        robot.y = y;
        robot.heading = heading;
        return robot;
    }

    Random random{1};
    engine::World world{random};
    engine::InfoDisplay display;
    engine::Engine engine{world, display};
    wire::TcpServer server;
    wire::Connection client;
};

}  // namespace ORVEX::service::testing
