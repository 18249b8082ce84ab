#pragma once

#include <gtest/gtest.h>

#include "tests/wire/RawSocket.h"
#include "wire/Client.h"
#include "wire/Connection.h"

namespace ORVEX::wire::testing {

// A library Connection connected over loopback to a raw socket that plays the peer.
class ConnectionFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        listener = RawSocket::listenOnLoopback();
        ASSERT_TRUE(listener.valid());
        ASSERT_TRUE(connect(connection, "127.0.0.1", listener.port()));
        peer = listener.accept();
        ASSERT_TRUE(peer.valid());
    }

    // Calls receive until `count` bytes are buffered; false after two seconds without them.
    bool receiveAtLeast(int count) {
        for (int i = 0; i < 2000 && connection.buffered < count; ++i) {
            connection.receive();
            if (connection.buffered < count) {
                sleepMs(1);
            }
        }
        return connection.buffered >= count;
    }

    RawSocket listener;
    RawSocket peer;
    Connection connection;
};

}  // namespace ORVEX::wire::testing
