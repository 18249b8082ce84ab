// Round trips of a request and its answer on loopback: through the message library (client
// Connection + awaitReply against a TcpServer polled by its own thread, as the simulator's
// frame loop polls it) beside a plain blocking socket ping-pong of the same byte counts.
// The CPU column is the client thread's processor time per round trip, so it shows whether
// the client burns a core while it waits.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>

#include "wire/Client.h"
#include "wire/Messages.h"
#include "wire/TcpServer.h"

namespace ORVEX::wire {
namespace {

constexpr int kRequestLength = 14;  // PollSensors: header, robot id, request number, tail
constexpr int kAnswerLength = 14;   // the answer here: the request itself, echoed

// A TcpServer on a free port, polled by its own thread. Each poll is one "frame": the
// server answers at most one PollSensors request per slot by sending it back (so the
// request number ends the answer as it ends a sensor report), then sleeps `frameMicros`
// (0: polls as fast as it can).
class LibraryServer {
  public:
    LibraryServer() {
        server.logConnections = false;
        server.start(0);
        port = server.localPort();
        thread = std::thread([this] { run(); });
    }
    ~LibraryServer() {
        stop = true;
        thread.join();
    }

    TcpServer server;
    int port = -1;
    std::atomic<int> frameMicros{0};

  private:
    void run() {
        NetMessage work;
        while (!stop) {
            server.poll();
            for (Connection& client : server.clients) {
                if (client.nextMessage(work) != toInt(MessageType::PollSensors)) {
                    continue;
                }
                if (work.popByte() != NetMessage::kTail) {
                    continue;
                }
                PollRequest request;
                decode(work, request);
                encode(MessageType::PollSensors, request, work);
                client.send(work);
            }
            const int micros = frameMicros.load();
            if (micros > 0) {
                std::this_thread::sleep_for(std::chrono::microseconds(micros));
            }
        }
    }

    std::atomic<bool> stop{false};
    std::thread thread;
};

LibraryServer& libraryServer() {
    static LibraryServer server;
    return server;
}

void BM_LibraryRoundTrip(benchmark::State& state) {
    LibraryServer& server = libraryServer();
    server.frameMicros = static_cast<int>(state.range(0));
    static Connection connection;  // one controller for the whole run
    if (!connection.isOpen() && !connect(connection, "127.0.0.1", server.port)) {
        state.SkipWithError("connect failed");
        return;
    }
    NetMessage message;
    int32_t requestNumber = 0;
    int64_t failures = 0;
    for (auto _ : state) {
        ++requestNumber;
        encode(MessageType::PollSensors, PollRequest{7, requestNumber}, message);
        connection.send(message);
        if (!awaitReply(connection, message, MessageType::PollSensors) ||
            answerRequestNumber(message) != requestNumber) {
            ++failures;
        }
    }
    state.counters["round_trips"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["failures"] = static_cast<double>(failures);
}
BENCHMARK(BM_LibraryRoundTrip)->ArgName("frame_us")->Arg(0)->Arg(1000)->UseRealTime();

// The same exchange with plain blocking sockets: an echo thread that reads the 14-byte
// request with blocking recv and writes a 14-byte answer.
class PlainEcho {
  public:
    PlainEcho() {
        int pair[2] = {-1, -1};
        const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener, 1);
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
        pair[0] = ::socket(AF_INET, SOCK_STREAM, 0);
        ::connect(pair[0], reinterpret_cast<sockaddr*>(&address), sizeof address);
        pair[1] = ::accept(listener, nullptr, nullptr);
        ::close(listener);
        const int on = 1;
        for (int fd : pair) {
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        }
        client = pair[0];
        echoSide = pair[1];
        thread = std::thread([this] { run(); });
    }
    ~PlainEcho() {
        ::shutdown(client, SHUT_RDWR);
        thread.join();
        ::close(client);
        ::close(echoSide);
    }

    // Reads exactly `size` bytes (blocking); false when the stream ends.
    static bool readAll(int fd, unsigned char* buffer, int size) {
        int got = 0;
        while (got < size) {
            const ssize_t n = ::recv(fd, buffer + got, static_cast<size_t>(size - got), 0);
            if (n <= 0) {
                return false;
            }
            got += static_cast<int>(n);
        }
        return true;
    }

    int client = -1;

  private:
    void run() {
        unsigned char buffer[kRequestLength];
        while (readAll(echoSide, buffer, kRequestLength)) {
            ::send(echoSide, buffer, kAnswerLength, MSG_NOSIGNAL);
        }
    }

    int echoSide = -1;
    std::thread thread;
};

void BM_PlainSocketPingPong(benchmark::State& state) {
    static PlainEcho echo;
    unsigned char request[kRequestLength] = {11, 0, 0, 0, kRequestLength};
    unsigned char answer[kAnswerLength];
    for (auto _ : state) {
        ::send(echo.client, request, sizeof request, MSG_NOSIGNAL);
        if (!PlainEcho::readAll(echo.client, answer, kAnswerLength)) {
            state.SkipWithError("echo stream ended");
            break;
        }
    }
    state.counters["round_trips"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlainSocketPingPong)->UseRealTime();

// Prints the usual table, then the library's rate against the plain ping-pong and the
// client's processor share while it waits.
class SummaryReporter : public benchmark::ConsoleReporter {
  public:
    // Colours only on a terminal, so redirected figures stay plain text.
    SummaryReporter() : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        // With --benchmark_repetitions the median is kept, otherwise the single run.
        for (const Run& run : runs) {
            if (run.error_occurred) {
                continue;
            }
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Iteration || median) {
                results[run.run_name.str()] = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void printSummary() const {
        const auto plain = results.find("BM_PlainSocketPingPong/real_time");
        if (plain == results.end()) {
            return;
        }
        std::printf("\nplain blocking ping-pong: %.0f round trips/s\n", 1e9 / plain->second.first);
        for (const auto& [name, times] : results) {
            if (name.rfind("BM_LibraryRoundTrip", 0) != 0) {
                continue;
            }
            std::printf(
                "%s: %.0f round trips/s, %.2f of the plain rate, client CPU %.1f%% of "
                "the wait (%.2f us per round trip)\n",
                name.c_str(), 1e9 / times.first, plain->second.first / times.first,
                100.0 * times.second / times.first, times.second / 1e3);
        }
    }

  private:
    std::map<std::string, std::pair<double, double>> results;  // real ns, CPU ns
};

}  // namespace
}  // namespace ORVEX::wire

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    ORVEX::wire::SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printSummary();
    benchmark::Shutdown();
    return 0;
}
