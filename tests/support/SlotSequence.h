#pragma once

namespace ORVEX::support {

// Fills the ten controller slots of the simulator on 127.0.0.1:`port` in the order that once
// left an eleventh controller hanging: a controller creates a robot and leaves, nine others
// each hold half a message, a new controller takes the first one's slot, then an eleventh
// connects. Returns how many milliseconds passed until the eleventh saw its connection
// closed, or -1 when any step failed or it was neither closed nor answered within `waitMs`.
int msUntilEleventhIsClosed(int port, int waitMs);

}  // namespace ORVEX::support
