// OrvexSimulator: the robot simulator window. Takes no arguments; reads its track and robot
// files relative to the working directory and serves controllers on TCP port 50010.

#include "net/TcpServer.h"
#include "sim/host/Simulator.h"
#include "sim/world/InfoDisplay.h"
#include "sim/world/World.h"

int main() {
    ORVEX::host::Simulator simulator(ORVEX::world::World::instance(),
                                     ORVEX::world::InfoDisplay::instance(),
                                     ORVEX::net::TcpServer::instance());
    return simulator.run();
}
