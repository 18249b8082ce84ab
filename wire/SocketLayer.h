#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

// The thin layer between the message library and the operating system's sockets. Every call
// retries when interrupted by a signal; no call raises SIGPIPE.
namespace ORVEX::wire::sockets {

// A per-end count of socket-library start-ups. The operating system needs no start-up, so
// starting always succeeds; the count keeps the place where an end starts its library.
struct LibraryUsers {
    int32_t startups = 0;
};
// Counts one more start-up of `users`; true when the library is usable.
bool startLibrary(LibraryUsers& users);

// A new IPv4 stream socket (close-on-exec, no Nagle delay), or -1.
int openStream();
// Waits up to `timeoutMs` (0: just look) for the socket to be readable, or at end of stream,
// or in error. True when a read would not block.
bool waitReadable(int fd, int32_t timeoutMs);
// The same for writing.
bool waitWritable(int fd, int32_t timeoutMs);
// Waits up to `timeoutMs` for any of the sockets to be readable (or at end of stream, or in
// error); an empty list just sleeps. True when one of them is.
bool waitAnyReadable(const std::vector<int>& fds, int32_t timeoutMs);
// One read of at most `capacity` bytes without blocking. Returns the byte count, 0 at end of
// stream, -1 on error or when nothing is there.
long receiveSome(int fd, uint8_t* buffer, size_t capacity);
// Hands `size` bytes to the socket, waiting for room for at most `timeoutMs` in total.
// Returns the number of bytes taken (size when complete).
size_t sendBounded(int fd, const uint8_t* data, size_t size, int32_t timeoutMs);
// Shuts the socket down for sending, then closes it.
void shutdownAndClose(int fd);
// Closes the socket without the shutdown.
void closeSocket(int fd);

// The address family of this machine's host name, or AF_INET when the name does not resolve.
int hostAddressFamily();
// Allows an immediate rebind after a restart and binds to `address` (dotted IPv4; empty: the
// wildcard address of `family`, every interface) and `port`, then listens with `backlog`.
// False when binding fails or `address` is no IPv4 address.
bool bindAndListen(int fd, int family, int port, int backlog, const std::string& address = "");
// Accepts a pending connection; the new socket (close-on-exec, no Nagle delay), or -1.
int acceptPending(int listenFd);
// Fixes the socket's send and receive buffers at about `bytes` each (the system may round
// them up), so that the system does not grow them for a peer that does not read or that
// sends far ahead.
void limitBuffers(int fd, int bytes);
// The local port of a bound socket, or -1.
int localPort(int fd);
// Why a connect failed, told apart the same way on every platform.
enum class ConnectFailure {
    None,
    NotAnAddress,  // the text is no dotted IPv4 address (names are not looked up)
    NoSocket,      // the system gave no socket
    Refused,       // nothing listens on that port there
    TimedOut,      // no answer from that address
    Unreachable,   // no way to that network or machine
    Other,         // any other reason of the system
};
// The reason in a few words for the person who ran the script ("connection refused").
const char* connectFailureText(ConnectFailure failure);

// Blocking connect to `dottedAddress`:`port`. False when the text is no IPv4 address or the
// connect fails; then `failure`, when given, says why.
bool connectIPv4(int fd, const std::string& dottedAddress, int port,
                 ConnectFailure* failure = nullptr);

// Writes a diagnostic line to standard output (or the stream of the innermost
// DiagnosticRedirect) and flushes it.
void writeDiagnostic(const std::string& text);

// While one exists, diagnostic lines ("closing socket." and the like) go to `out` instead of
// standard output: a host that captures its output captures these too. Redirections nest; the
// stream must outlive the redirection.
class DiagnosticRedirect {
  public:
    explicit DiagnosticRedirect(std::ostream& out);
    ~DiagnosticRedirect();
    DiagnosticRedirect(const DiagnosticRedirect&) = delete;
    DiagnosticRedirect& operator=(const DiagnosticRedirect&) = delete;

  private:
    std::ostream* previous_;
};

}  // namespace ORVEX::wire::sockets
