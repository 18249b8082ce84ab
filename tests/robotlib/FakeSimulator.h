#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "wire/NetMessage.h"

namespace ORVEX::robotlib::testing {

// Builds one message the way a peer writes it: type, fields in writing order, tail byte.
class MessageBuilder {
  public:
    explicit MessageBuilder(int8_t type) { message_.begin(type); }
    MessageBuilder& byte(uint8_t value) {
        message_.pushByte(value);
        return *this;
    }
    MessageBuilder& int32(int32_t value) {
        message_.pushInt(value);
        return *this;
    }
    MessageBuilder& float32(float value) {
        message_.pushFloat(value);
        return *this;
    }
    wire::NetMessage finish(uint8_t tail = wire::NetMessage::kTail) {
        message_.pushByte(tail);
        return message_;
    }

  private:
    wire::NetMessage message_;
};

// The bytes of a received message as text, "01 00 00 00 07 00 02".
std::string hexBytes(const wire::NetMessage& message);

// A scripted stand-in for the simulator on 127.0.0.1 (a free port): it accepts one
// controller, cuts its requests into messages, records them and answers each with whatever
// the script returns (any number of messages; the script may also sleep to answer late).
class FakeSimulator {
  public:
    using Script = std::function<std::vector<wire::NetMessage>(const wire::NetMessage& request)>;

    explicit FakeSimulator(Script script);
    ~FakeSimulator();
    FakeSimulator(const FakeSimulator&) = delete;
    FakeSimulator& operator=(const FakeSimulator&) = delete;

    int port() const { return port_; }
    // The requests received so far, in arrival order.
    std::vector<wire::NetMessage> requests() const;
    // Waits (up to two seconds) until at least `count` requests were received.
    bool waitForRequests(size_t count) const;

  private:
    void serve();

    Script script_;
    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::vector<wire::NetMessage> requests_;
    std::thread thread_;
};

}  // namespace ORVEX::robotlib::testing
