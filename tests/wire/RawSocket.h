#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A plain loopback socket for the tests' side of a conversation, independent of the library
// under test. Closes its descriptor on destruction.
namespace ORVEX::wire::testing {

class RawSocket {
  public:
    RawSocket() = default;
    explicit RawSocket(int fd) : fd_(fd) {}
    RawSocket(RawSocket&& other) noexcept : fd_(other.release()) {}
    RawSocket& operator=(RawSocket&& other) noexcept;
    ~RawSocket();

    // A socket listening on 127.0.0.1 at a free port.
    static RawSocket listenOnLoopback();
    // A socket connected to 127.0.0.1:port; receiveBuffer > 0 shrinks its receive buffer
    // before connecting.
    static RawSocket connectTo(int port, int receiveBuffer = 0);
    // A port on which nothing listens (bound once, then released).
    static int unusedPort();

    bool valid() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    int port() const;
    int release();
    void close();

    // Accepts one connection, waiting up to timeoutMs; invalid when none came.
    RawSocket accept(int timeoutMs = 2000) const;
    // Writes all bytes (blocking).
    bool write(const std::vector<uint8_t>& bytes) const;
    // Reads until `count` bytes have arrived or timeoutMs has passed; returns what came.
    std::vector<uint8_t> read(size_t count, int timeoutMs = 2000) const;
    // Everything that arrives within timeoutMs.
    std::vector<uint8_t> readFor(int timeoutMs) const;
    // True when the peer closes the connection (end of stream or reset) within timeoutMs.
    bool peerClosed(int timeoutMs = 2000) const;

  private:
    int fd_ = -1;
};

// Sleeps the calling thread.
void sleepMs(int ms);

// Bytes of a message as the wire carries it: type, length big-endian, then `rest`.
std::vector<uint8_t> frame(uint8_t type, const std::vector<uint8_t>& rest);

}  // namespace ORVEX::wire::testing
