#pragma once

#include <string>

#include "robotlib/RobotClient.h"
#include "script/api/CommandInfo.h"
#include "script/api/CommandLibrary.h"

namespace ORVEX::robotlib {

class CommandCall;

// The robot command library: the "orvex::" commands through which a script connects to the
// simulator, creates robots and sensors, moves and steers them, sends signals, polls
// readings, the pose and events and reads them, drives with the scanner, reads the simulated
// clock and waits on it, and the value type "orvex::Event".
//
// Each object has its own RobotClient, so the interpreter's built-in instance and one loaded
// from the shared library keep independent connections and robot lists. A command runs and
// answers true whether it succeeds or not; an argument of the wrong type throws the Object
// accessor's ScriptError before anything is sent.
class OrvexModule : public ORVEX::script::CommandLibrary {
  public:
    OrvexModule() = default;
    // Closes the connection ("closing socket." if it was open) and frees every record.
    ~OrvexModule() override = default;

    bool runCommand(ORVEX::Tokenizer& tokens, ORVEX::script::StateList& scope,
                    ORVEX::script::Object& result, ORVEX::script::Interpreter& interpreter,
                    const ORVEX::script::LibraryList& libraries, bool global) override;
    // Makes variables of the type "orvex::Event" (all fields zero).
    bool createVariable(const std::string& typeName, const std::string& name,
                        ORVEX::script::StateList& scope) override;
    int interfaceVersion() const override { return 1; }

    RobotClient& client() { return client_; }

    // Every command of the library with its arguments, in the order of the command table
    // (the order "!help" lists them and the words are compared).
    static const ORVEX::script::CommandInfoList& commandInfo();

  private:
    // One handler per command word; see the command table in OrvexModule.cpp.
    void connect(CommandCall& call);
    void disconnect(CommandCall& call);
    void addRobot(CommandCall& call);
    void addSensor(CommandCall& call);
    void pollSensors(CommandCall& call);
    void pollEvents(CommandCall& call);
    void createEvent(CommandCall& call);
    void getSensor(CommandCall& call);
    void moveCommand(CommandCall& call);
    void eventsExist(CommandCall& call);
    void getNextEvent(CommandCall& call);
    void eventGet(CommandCall& call);
    void getPose(CommandCall& call);
    void setDrive(CommandCall& call);
    void say(CommandCall& call);
    void setTarget(CommandCall& call);
    void scanEnable(CommandCall& call);
    void scanStart(CommandCall& call);
    void scanStatus(CommandCall& call);
    void scanCell(CommandCall& call);
    void scanChoose(CommandCall& call);
    void time(CommandCall& call);
    void eventsDropped(CommandCall& call);
    void wait(CommandCall& call);

    // How a command's arguments reach its handler.
    enum class Arguments {
        // Arguments 1 .. maxArguments are evaluated in order before the handler runs.
        Evaluated,
        // None is evaluated for the handler: a placeholder ("orvex::time 0"), or a handler
        // that evaluates them itself because an argument decides which follow.
        Unevaluated,
    };
    // One robot command, described once: its word, usage, summary and argument counts (what
    // "!help" and the script checker know of it), how its arguments are taken, its handler.
    struct Command {
        ORVEX::script::CommandInfo info;
        Arguments arguments;
        void (OrvexModule::*run)(CommandCall&);
    };
    static const Command kCommands[];

    RobotClient client_;
};

}  // namespace ORVEX::robotlib
