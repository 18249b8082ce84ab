/*
 * Starts a simulator process in a scratch directory, talks to it over a local TCP connection and
 * looks at what appears on the X screen. The child's output goes to files in its working
 * directory, and its end is noticed only when running() is called, which waitExit and the
 * destructor both do. A Controller must connect before it sends anything; its pose and event polls
 * share one request counter and match each answer by number. Pixels of a Screenshot mean something
 * only after take() has returned true.
 */
#include "SimulatorProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "net/Client.h"
#include "net/NetMessage.h"

namespace ORVEX::host::testing {

namespace {

void sleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Reads big-endian, so the bytes 00 00 00 64 (hex) give 100. There is no bounds check: the caller
// must make sure that at + 3 is inside the data.
uint32_t readUint32(const std::vector<unsigned char>& d, size_t at) {
    return (uint32_t{d[at]} << 24) | (uint32_t{d[at + 1]} << 16) | (uint32_t{d[at + 2]} << 8) |
           uint32_t{d[at + 3]};
}

// Scales the bits of `value` under `mask` to 0 .. 255.
int channel(unsigned value, unsigned mask) {
    if (mask == 0) {
        return 0;
    }
    // A zero mask has to be gone by now, or this search for the lowest set bit would never find
    // one. For mask 0xF800 the shift is 11 and max is 31, so a field value of 16 becomes 16 * 255
    // / 31 = 131 and 31 becomes 255.
    int shift = 0;
    while (((mask >> shift) & 1u) == 0) {
        ++shift;
    }
    const unsigned max = mask >> shift;
    return static_cast<int>(((value & mask) >> shift) * 255u / max);
}

}  // namespace

TempDirectory::TempDirectory() {
    // mkdtemp overwrites the X characters in place, so this must be a writable array. If it fails,
    // path_ stays empty and the destructor removes nothing.
    char pattern[] = "/tmp/orvex-sim-XXXXXX";
    const char* made = mkdtemp(pattern);
    path_ = made != nullptr ? made : "";
}

TempDirectory::~TempDirectory() {
    if (!path_.empty()) {
        std::error_code ignored;
        // The error_code overload reports a failure without throwing, which a destructor must not
        // do.
        std::filesystem::remove_all(path_, ignored);
    }
}

void TempDirectory::write(const std::string& name, const std::string& text) const {
    const std::filesystem::path file = std::filesystem::path(path_) / name;
    std::filesystem::create_directories(file.parent_path());
    // The temporary stream is closed at the end of this statement, so the text is already in the
    // file when the caller starts a program that reads it.
    std::ofstream(file) << text;
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::string& workingDirectory)
    : logPrefix_(workingDirectory + "/" + std::filesystem::path(argv.at(0)).filename().string()) {
    std::vector<char*> args;
    for (const std::string& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    // execvp finds the end of the argument list by this null pointer. The other entries point into
    // argv's strings, which stay alive until the exec.
    args.push_back(nullptr);
    const std::string out = logPrefix_ + ".out";
    const std::string err = logPrefix_ + ".err";
    // The child never returns from this constructor: it becomes the program or leaves through
    // _exit, which skips the exit handlers and stream buffers copied from the parent. If fork
    // fails, pid_ is -1 and the object behaves like a process that has already ended with status
    // -1.
    pid_ = fork();
    if (pid_ == 0) {
        if (chdir(workingDirectory.c_str()) != 0) {
            _exit(127);
        }
        const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(outFd, 1);
        dup2(errFd, 2);
        execvp(args[0], args.data());
        _exit(127);
    }
}

ChildProcess::~ChildProcess() {
    if (running()) {
        kill(pid_, SIGKILL);
        // Waiting after the kill reaps the child, so that no zombie is left behind.
        waitExit(5000);
    }
}

int ChildProcess::waitExit(int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The process is checked before the clock, so even a time-out of 0 picks up the status of a
    // child that has already ended.
    while (running()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return -1;
        }
        sleepMs(20);
    }
    return exitStatus_;
}

bool ChildProcess::running() {
    if (pid_ <= 0) {
        return false;
    }
    int status = 0;
    const pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == 0) {
        return true;
    }
    exitStatus_ = (r == pid_ && WIFEXITED(status)) ? WEXITSTATUS(status) : -1;
    // Once reaped, the process id may be given to another process, so it is forgotten here. Later
    // calls return false at once, and exitStatus_ keeps the result.
    pid_ = -1;
    return false;
}

std::string ChildProcess::standardError() const {
    std::ifstream in(logPrefix_ + ".err");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

int shell(const std::string& command) {
    return std::system(command.c_str());
}

bool requestWindowClose(const std::string& title) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return false;
    }
    const Window root = DefaultRootWindow(display);
    Window rootReturn = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    bool sent = false;
    if (XQueryTree(display, root, &rootReturn, &parent, &children, &count) != 0) {
        // Only direct children of the root window are looked at, and the search stops at the first
        // one the message was sent to.
        for (unsigned i = 0; i < count && !sent; ++i) {
            char* name = nullptr;
            if (XFetchName(display, children[i], &name) != 0 && name != nullptr) {
                if (title == name) {
                    XEvent event = {};
                    event.xclient.type = ClientMessage;
                    event.xclient.window = children[i];
                    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
                    // Format 32 makes Xlib take the data from the long array, where the first
                    // entry names the protocol and the second is the timestamp.
                    event.xclient.format = 32;
                    event.xclient.data.l[0] =
                        static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
                    event.xclient.data.l[1] = CurrentTime;
                    sent = XSendEvent(display, children[i], False, NoEventMask, &event) != 0;
                }
                XFree(name);
            }
        }
        if (children != nullptr) {
            XFree(children);
        }
    }
    // Closing the display also flushes the request queue, so the event goes out without a separate
    // XFlush.
    XCloseDisplay(display);
    return sent;
}

bool Controller::connect(int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Tried at least once, even with a time-out of 0. The retries cover the time a freshly
        // started simulator needs before it listens.
        if (net::connect(connection, "127.0.0.1", 50010)) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        sleepMs(50);
    }
}

int Controller::createRobot(int type) {
    net::NetMessage m;
    m.begin(net::MessageType::CreateRobot);
    m.pushByte(static_cast<uint8_t>(type));
    m.pushByte(net::NetMessage::kTail);
    if (!connection.send(m) || !net::awaitReply(connection, m, net::MessageType::CreateRobot)) {
        return -1;
    }
    return m.popInt();
}

bool Controller::pollPose(int robotId, Pose& pose) {
    const int number = sendPollSensors(robotId);
    return number >= 0 && awaitPose(number, pose);
}

int Controller::sendPollSensors(int robotId) {
    net::NetMessage m;
    // Shared with pollEvents, so no two requests of this controller carry the same number. The
    // first one is 101.
    const int number = ++requestNumber_;
    m.begin(net::MessageType::PollSensors);
    m.pushInt(robotId);
    m.pushInt(number);
    m.pushByte(net::NetMessage::kTail);
    return connection.send(m) ? number : -1;
}

bool Controller::awaitPose(int requestNumber, Pose& pose) {
    net::NetMessage m;
    // The number comes off the message before the pose fields, so the order of the pops must stay
    // as it is. On a mismatch `pose` is left unchanged.
    if (!net::awaitReply(connection, m, net::MessageType::PollSensors) ||
        m.popInt() != requestNumber) {
        return false;
    }
    pose.heading = m.popFloat();
    pose.y = m.popFloat();
    pose.x = m.popFloat();
    return true;
}

bool Controller::pollEvents(int robotId, std::vector<Event>& events) {
    net::NetMessage m;
    const int number = ++requestNumber_;
    m.begin(net::MessageType::PollEvents);
    m.pushInt(robotId);
    m.pushInt(number);
    m.pushByte(net::NetMessage::kTail);
    if (!connection.send(m) || !net::awaitReply(connection, m, net::MessageType::PollEvents) ||
        m.popInt() != number) {
        return false;
    }
    // Written oldest first, so taken off newest first.
    const int count = m.popInt();
    // A negative count gives an empty list and skips the loop. With a count of 3 the loop fills
    // the places 2, 1 and 0, which restores oldest first.
    std::vector<Event> received(count > 0 ? count : 0);
    for (int i = count - 1; i >= 0; --i) {
        // The byte is signed, so 0xFF means -1 and no pairs. The pairs are not used, but they must
        // be popped to reach the fields behind them.
        const int pairs = static_cast<int8_t>(m.popByte());
        for (int p = 0; p < pairs; ++p) {
            m.popInt();
            m.popInt();
        }
        Event& e = received[i];
        e.bearing = m.popInt();
        e.creator = static_cast<int8_t>(m.popByte());
        m.popInt();  // lastMoveParam
        m.popInt();  // lastMove
        e.code = m.popInt();
        e.y = m.popFloat();
        e.x = m.popFloat();
    }
    events.insert(events.end(), received.begin(), received.end());
    return true;
}

bool Screenshot::take(const std::string& directory) {
    const std::string file = directory + "/screen.xwd";
    if (shell("xwd -root -silent -out " + file) != 0) {
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    data_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // The 25 header fields take 100 bytes, so the fixed offsets read below, up to 76, are inside
    // the data.
    if (data_.size() < 100) {
        return false;
    }
    // The header: 25 big-endian 32-bit fields, then the window name, then the colour map.
    const uint32_t headerSize = readUint32(data_, 0);
    const uint32_t format = readUint32(data_, 8);
    width = static_cast<int>(readUint32(data_, 16));
    height = static_cast<int>(readUint32(data_, 20));
    msbFirst_ = readUint32(data_, 28) != 0;
    const uint32_t bitsPerPixel = readUint32(data_, 44);
    bytesPerLine_ = static_cast<int>(readUint32(data_, 48));
    masks_[0] = readUint32(data_, 56);
    masks_[1] = readUint32(data_, 60);
    masks_[2] = readUint32(data_, 64);
    const uint32_t colours = readUint32(data_, 76);
    // The public width and height are already overwritten here, so they say nothing about a usable
    // image after a false return.
    if (format != 2 || (bitsPerPixel != 24 && bitsPerPixel != 32)) {
        return false;
    }
    bytesPerPixel_ = static_cast<int>(bitsPerPixel / 8);
    // Each colour map entry takes 12 bytes. A header of 107 bytes and 256 colours put the first
    // pixel at 107 + 3072 = 3179.
    pixelsOffset_ = headerSize + colours * 12;
    return data_.size() >= pixelsOffset_ + static_cast<size_t>(bytesPerLine_) * height;
}

Screenshot::Rgb Screenshot::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) {
        // No real colour has negative components, so near() can run over the screen's edge without
        // a false match.
        return {-1, -1, -1};
    }
    const size_t at = pixelsOffset_ + static_cast<size_t>(y) * bytesPerLine_ +
                      static_cast<size_t>(x) * bytesPerPixel_;
    unsigned value = 0;
    for (int i = 0; i < bytesPerPixel_; ++i) {
        const unsigned byte = data_[at + i];
        // Both byte orders give the same value: 56 34 12 00 with the low byte first and 00 12 34
        // 56 with the high byte first are both 0x123456.
        value |= msbFirst_ ? byte << (8 * (bytesPerPixel_ - 1 - i)) : byte << (8 * i);
    }
    return {channel(value, masks_[0]), channel(value, masks_[1]), channel(value, masks_[2])};
}

bool Screenshot::near(int x, int y, int radius, Rgb c) const {
    // A radius of 0 tests the one pixel, a radius of 2 up to 25 of them.
    for (int dy = -radius; dy <= radius; ++dy) {
        for (int dx = -radius; dx <= radius; ++dx) {
            if (pixel(x + dx, y + dy) == c) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace ORVEX::host::testing
