#pragma once

#include <cstdint>
#include <vector>

namespace ORVEX::hostile {

// A client socket that speaks raw bytes to the simulator on 127.0.0.1:50010, for clients
// that break the protocol. Closed on destruction.
class RawClient {
  public:
    // The port of 127.0.0.1 every raw client of the process connects to (default 50010).
    static void setSimulatorPort(int port);

    RawClient() = default;
    ~RawClient();
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    // Connects, retrying for up to `timeoutMs` while nothing listens. A small receive buffer
    // (`receiveBuffer` bytes, 0 = the system's) is set before connecting.
    bool connect(int timeoutMs, int receiveBuffer = 0);
    // Starts connecting without waiting for the outcome; false when no socket was made.
    bool startConnect();
    // Sends every byte (blocking); false when the connection failed.
    bool sendAll(const std::vector<uint8_t>& bytes);
    // Sends without waiting; the number of bytes taken (0 when the socket is full), -1 when
    // the connection failed.
    long sendSome(const std::vector<uint8_t>& bytes);
    // Waits up to `timeoutMs` for the next application message (keep-alives are skipped)
    // and moves it, header and tail included, into `message`. False on time-out or close.
    bool receiveMessage(std::vector<uint8_t>& message, int timeoutMs);
    // Waits up to `timeoutMs` for the peer to close the connection, discarding whatever it
    // sends meanwhile. True when it did (end of stream or a reset).
    bool waitClosed(int timeoutMs);
    // Whether the peer has closed or reset the connection, found out without reading.
    bool peerGone() const;
    void close();
    int socket() const { return fd_; }

  private:
    int fd_ = -1;
    std::vector<uint8_t> received_;  // bytes read but not yet handed out
};

// Bytes of one message as it goes on the wire: type, big-endian length, the payload, tail 2.
std::vector<uint8_t> wireMessage(int8_t type, const std::vector<uint8_t>& payload);
// Big-endian int32 field.
std::vector<uint8_t> intField(int32_t value);

}  // namespace ORVEX::hostile
