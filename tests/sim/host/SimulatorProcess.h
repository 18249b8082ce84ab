#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "net/Connection.h"

namespace ORVEX::host::testing {

// A temporary working directory for one run of the real simulator, removed on destruction.
class TempDirectory {
  public:
    TempDirectory();
    ~TempDirectory();
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

    // Writes `text` to the relative path `name`, creating its folders.
    void write(const std::string& name, const std::string& text) const;
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

// A program started in a working directory with its standard output and error in the files
// <name>.out and <name>.err there, <name> being the program's file name. Killed on
// destruction if it is still running.
class ChildProcess {
  public:
    ChildProcess(const std::vector<std::string>& argv, const std::string& workingDirectory);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Waits up to `timeoutMs` for the process to end. Returns its exit code, or -1 when it is
    // still running (or ended by a signal).
    int waitExit(int timeoutMs);
    bool running();
    // What the process wrote to standard error so far.
    std::string standardError() const;

  private:
    std::string logPrefix_;  // working directory and program name
    pid_t pid_ = -1;
    int exitStatus_ = -1;
};

// The OrvexSimulator binary of this build.
class SimulatorProcess : public ChildProcess {
  public:
    explicit SimulatorProcess(const std::string& workingDirectory)
        : ChildProcess({std::string(ORVEX_BINARY_DIR) + "/bin/OrvexSimulator"}, workingDirectory) {}
};

// Asks the top-level window titled `title` to close, as a window manager's close button
// does (a WM_DELETE_WINDOW client message). False when there is no such window.
bool requestWindowClose(const std::string& title);

// Runs a shell command line; returns its exit status.
int shell(const std::string& command);

// A controller connected to the simulator on 127.0.0.1:50010, speaking the message
// catalogue through the client end of the message library.
class Controller {
  public:
    struct Pose {
        float x = 0;
        float y = 0;
        float heading = 0;
    };
    struct Event {
        float x = 0;
        float y = 0;
        int code = 0;
        int creator = 0;
        int bearing = 0;
    };

    // Connects, retrying for up to `timeoutMs`. False when nothing accepted.
    bool connect(int timeoutMs);
    // CreateRobot; the new robot's id, or -1 without an answer.
    int createRobot(int type);
    // PollSensors; false without a matching answer.
    bool pollPose(int robotId, Pose& pose);
    // The two halves of pollPose: sends the request and returns its request number; waits for
    // the report with that number.
    int sendPollSensors(int robotId);
    bool awaitPose(int requestNumber, Pose& pose);
    // PollEvents; false without a matching answer. Appends the events, oldest first.
    bool pollEvents(int robotId, std::vector<Event>& events);

    net::Connection connection;

  private:
    int requestNumber_ = 100;
};

// A screenshot of the whole X screen, taken with xwd, as 8-bit RGB.
class Screenshot {
  public:
    struct Rgb {
        int r = 0, g = 0, b = 0;
        bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
    };

    // Takes the screenshot into a file of `directory`; false when xwd fails or the file is
    // not a ZPixmap dump of 24 or 32 bits per pixel.
    bool take(const std::string& directory);
    Rgb pixel(int x, int y) const;
    // True when some pixel within `radius` pixels (a square) of (x, y) has colour `c`.
    bool near(int x, int y, int radius, Rgb c) const;

    int width = 0;
    int height = 0;

  private:
    std::vector<unsigned char> data_;
    size_t pixelsOffset_ = 0;
    int bytesPerLine_ = 0;
    int bytesPerPixel_ = 0;
    bool msbFirst_ = false;
    unsigned masks_[3] = {};
};

}  // namespace ORVEX::host::testing
