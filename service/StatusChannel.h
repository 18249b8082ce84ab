#pragma once

#include <string>

#include "service/StatusEvent.h"
#include "wire/TcpServer.h"

namespace ORVEX::service {

// The simulator's end of the status channel (--status FD): one JSON line per event, each
// handed to the descriptor in one write as it happens, so a parent reading a pipe sees it at
// once. A channel that was never opened writes nothing, so the hosts call it unconditionally.
// As the server's slot listener it writes the connected and disconnected events.
//
// A reader that has gone (a closed pipe) or a descriptor that fails ends the channel quietly:
// the run goes on and nothing more is written. The descriptor is inherited, not owned: it is
// left open.
class StatusChannel final : public wire::SlotListener {
  public:
    StatusChannel() = default;
    StatusChannel(const StatusChannel&) = delete;
    StatusChannel& operator=(const StatusChannel&) = delete;

    // Writes to descriptor `fd` from now on. False with one line in `error` when `fd` is not
    // open for writing.
    bool open(int fd, std::string& error);
    // True while lines are written: opened and not ended by a failed write.
    bool isOpen() const { return fd_ >= 0; }

    // Writes `event` as its line (see StatusEvent::line).
    void write(const StatusEvent& event);

    void slotOpened(int slot) override;
    void slotClosed(int slot) override;

  private:
    int fd_ = -1;
};

}  // namespace ORVEX::service
