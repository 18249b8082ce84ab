#include "robotlib/OrvexModule.h"

#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <utility>
#include <vector>

#include "robotlib/EventType.h"
#include "script/api/ArgumentKinds.h"
#include "script/api/Interpreter.h"
#include "script/api/Object.h"
#include "script/api/StateList.h"
#include "wire/Port.h"
#include "wire/SensorKinds.h"
#include "wire/SocketLayer.h"

namespace ORVEX::robotlib {

using ORVEX::script::Object;

// The context of one command: evaluates the statement's arguments the way the interpreter
// does and stores the command's value.
class CommandCall {
  public:
    CommandCall(ORVEX::Tokenizer& tokens, ORVEX::script::StateList& scope, Object& result,
                ORVEX::script::Interpreter& interpreter,
                const ORVEX::script::LibraryList& libraries, bool global)
        : tokens_(tokens),
          scope_(scope),
          result_(result),
          interpreter_(interpreter),
          libraries_(libraries),
          global_(global) {}

    // Number of tokens of the statement, the command word included.
    int tokenCount() const { return tokens_.count(); }

    // The value of argument `index` (token `index`; a missing one is the empty text, whose
    // value is the empty String), evaluated in the statement's scope. Its type is kept for
    // explainArguments.
    Object evaluate(int index) {
        const std::string text = tokens_.token(index);
        Object value;
        try {
            interpreter_.execute(text, scope_, value, libraries_, global_, true);
        } catch (...) {
            argumentFailed_ = true;  // the argument's own statement failed, and said so
            throw;
        }
        if (index >= 0 && static_cast<size_t>(index) < given_.size()) {
            given_[static_cast<size_t>(index)] = Given{true, value.isNull(), value.type};
        }
        return value;
    }

    // The values of arguments first .. first + count - 1, evaluated in that order.
    std::vector<Object> evaluate(int first, int count) {
        std::vector<Object> values;
        values.reserve(count);
        for (int i = 0; i < count; ++i) {
            values.push_back(evaluate(first + i));
        }
        return values;
    }

    // Evaluates arguments 1 .. count in order and keeps their values for argument(); the
    // dispatcher does this for the commands whose table entry says so.
    void takeArguments(int count) { arguments_ = evaluate(1, count); }
    // The value of argument `index` + 1 as takeArguments evaluated it.
    Object& argument(int index) { return arguments_[static_cast<size_t>(index)]; }

    Object& result() { return result_; }
    // Throws "Interrupted." when the user has asked to stop (a command that waits long).
    void checkInterrupt() { interpreter_.checkInterrupt(); }
    // The interpreter's statement count, which the robot client reports as work.
    ORVEX::script::WorkMeter& workMeter() { return interpreter_.work; }
    // Where the command's messages go: the interpreter's output.
    std::ostream& out() { return interpreter_.output(); }

    // Stores a success flag as the Integer 1 or 0.
    void setFlag(bool value) { result_.setInteger(value ? 1 : 0); }

    // Hands the interpreter a line of help about the statement (see Interpreter::explain).
    void explain(const std::string& line) { interpreter_.explain(line); }

    // After the command failed with an error of its own (not one of an argument's
    // statement): explains the first evaluated argument whose value is not of the kind
    // `info` describes for it ("orvex::add_sensor: argument 5 (ANGLE) must be a Double: write
    // 0.0, not 0").
    void explainArguments(const ORVEX::script::CommandInfo& info) {
        if (argumentFailed_) {
            return;
        }
        std::vector<std::string> tokens;
        for (int i = 0; i < tokens_.count(); ++i) {
            tokens.push_back(tokens_.token(i));
        }
        const std::vector<ORVEX::script::ArgumentKind> kinds =
            ORVEX::script::argumentKinds(info, tokens);
        for (size_t i = 1; i < given_.size() && i <= kinds.size(); ++i) {
            const Given& given = given_[i];
            std::optional<ORVEX::script::ObjectType> type;
            if (!given.null) {
                type = given.type;
            }
            if (given.evaluated && !ORVEX::script::kindTakes(kinds[i - 1].kind, type)) {
                explain(ORVEX::script::argumentKindHint(info.word, static_cast<int>(i),
                                                        kinds[i - 1],
                                                        tokens_.token(static_cast<int>(i)), type));
                return;
            }
        }
    }

  private:
    // What an evaluated argument gave.
    struct Given {
        bool evaluated = false;
        bool null = true;
        ORVEX::script::ObjectType type = ORVEX::script::ObjectType::String;
    };

    ORVEX::Tokenizer& tokens_;
    ORVEX::script::StateList& scope_;
    Object& result_;
    ORVEX::script::Interpreter& interpreter_;
    const ORVEX::script::LibraryList& libraries_;
    bool global_;
    std::vector<Object> arguments_;
    // By token index. No command takes more arguments than this holds; a fixed array, so
    // that keeping them allocates nothing on the way of every command.
    std::array<Given, 8> given_{};
    bool argumentFailed_ = false;  // an argument's statement threw
};

namespace {

// The low 8 bits of a script integer as the signed byte the protocol carries.
int8_t lowByte(int32_t value) {
    return static_cast<int8_t>(static_cast<uint8_t>(value & 0xFF));
}

// Where each parameter of "orvex::add_sensor" goes, by the name the wire's sensor kinds give
// it (wire/SensorKinds.h, from wire/messages.json), and how the script's value is read.
struct ParameterSlot {
    const char* name;
    void (*store)(Object& value, SensorParameters& parameters);
};
constexpr ParameterSlot kParameterSlots[] = {
    {"range", [](Object& v, SensorParameters& p) { p.range = static_cast<float>(v.getDouble()); }},
    {"angle", [](Object& v, SensorParameters& p) { p.angle = static_cast<float>(v.getDouble()); }},
    {"distance",
     [](Object& v, SensorParameters& p) { p.distance = static_cast<float>(v.getDouble()); }},
    {"sweeping", [](Object& v, SensorParameters& p) { p.sweeping = v.getInteger() == 1; }},
    {"sector", [](Object& v, SensorParameters& p) { p.sector = v.getInteger(); }},
};

constexpr bool sameText(const char* a, const char* b) {
    while (*a != '\0' && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

// The slot of the parameter called `name`, or nullptr.
constexpr const ParameterSlot* slotOf(const char* name) {
    for (const ParameterSlot& slot : kParameterSlots) {
        if (sameText(slot.name, name)) {
            return &slot;
        }
    }
    return nullptr;
}

constexpr bool everyParameterHasASlot() {
    for (const wire::SensorKindInfo& kind : wire::kSensorKinds) {
        for (int i = 0; i < kind.parameterCount; ++i) {
            if (slotOf(kind.arguments[static_cast<size_t>(i)]) == nullptr) {
                return false;
            }
        }
    }
    return true;
}
static_assert(everyParameterHasASlot(),
              "a sensor parameter of wire/messages.json has no slot in orvex::add_sensor");

// A number argument of the newer commands: a Double, or an Integer taken as one. Any other
// value throws the Double accessor's message, as the older commands do.
double numberOf(const Object& value) {
    if (value.is(ORVEX::script::ObjectType::Integer)) {
        return value.getInteger();
    }
    return const_cast<Object&>(value).getDouble();
}

// The text of a value as "print_one_line" shows it: Strings as they are, numbers in their
// printed form. Any other value throws the String accessor's message.
std::string textOf(Object& value) {
    if (value.is(ORVEX::script::ObjectType::Integer) ||
        value.is(ORVEX::script::ObjectType::Double)) {
        std::ostringstream text;
        value.print(text, false);
        return text.str();
    }
    return value.getString();
}

// "orvex::add_sensor": the kind text, when written as a literal word, says how many
// parameters follow the sensor name.
int addSensorArguments(const std::vector<std::string>& tokens) {
    if (tokens.size() < 3) {
        return -1;
    }
    const wire::SensorKindInfo* kind = wire::findSensorKindByWord(tokens[2]);
    return kind == nullptr ? -1 : 3 + kind->parameterCount;
}

// The letter of a sensor parameter's kind, as CommandInfo::kinds writes it: how
// kParameterSlots reads its value (a Double, or an Integer).
char parameterKindLetter(const char* name) {
    return sameText(name, "sweeping") || sameText(name, "sector") ? 'I' : 'D';
}

// "orvex::add_sensor": the kinds of the parameters follow from the kind word when it is a
// literal word (from the wire's sensor kinds); before it, those of the robot, the kind and
// the sensor name.
const char* addSensorKinds(const std::vector<std::string>& tokens) {
    static const std::vector<std::pair<const char*, std::string>> byWord = [] {
        std::vector<std::pair<const char*, std::string>> list;
        for (const wire::SensorKindInfo& kind : wire::kSensorKinds) {
            std::string text = "ROBOT:S KIND:S SENSOR:S";
            for (int i = 0; i < kind.parameterCount; ++i) {
                const char* name = kind.arguments[static_cast<size_t>(i)];
                text += ' ';
                for (const char* c = name; *c != '\0'; ++c) {
                    text += static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
                }
                text += ':';
                text += parameterKindLetter(name);
            }
            list.emplace_back(kind.scriptName, text);
        }
        return list;
    }();
    for (const auto& [word, text] : byWord) {
        if (tokens.size() > 2 && tokens[2] == word) {
            return text.c_str();
        }
    }
    return "ROBOT:S KIND:S SENSOR:S";
}

// "orvex::connect": the placeholder is not read; an address and a port are.
const char* connectKinds(const std::vector<std::string>& tokens) {
    return tokens.size() > 2 ? "ADDRESS:S PORT:I" : "PLACEHOLDER:-";
}

// Pose field names of "orvex::get_pose".
struct PoseName {
    const char* name;
    PoseField field;
};
const PoseName kPoseNames[] = {
    {"x", PoseField::X},
    {"y", PoseField::Y},
    {"heading", PoseField::Heading},
};

// The fields "orvex::event::get" can read, in the order they are compared.
struct EventField {
    const char* name;
    void (*store)(const EventData& event, Object& result);
};
const EventField kEventFields[] = {
    {"x", [](const EventData& e, Object& r) { r.setDouble(e.x); }},
    {"y", [](const EventData& e, Object& r) { r.setDouble(e.y); }},
    {"type", [](const EventData& e, Object& r) { r.setInteger(e.type); }},
    {"creator", [](const EventData& e, Object& r) { r.setInteger(e.creator); }},
    {"direction", [](const EventData& e, Object& r) { r.setInteger(e.direction); }},
    {"direction_str",
     [](const EventData& e, Object& r) { r.setString(directionWord(e.direction)); }},
    {"lastMoveCommand", [](const EventData& e, Object& r) { r.setInteger(e.lastMoveCommand); }},
};

}  // namespace

// Every robot command, in the order "!help" lists them. The word is compared whole and
// case-sensitive.
const OrvexModule::Command OrvexModule::kCommands[] = {
    {{"orvex::connect", "orvex::connect 0 | orvex::connect ADDRESS PORT",
      "connect to the simulator (ORVEX_HOST, ORVEX_PORT or 127.0.0.1:50010)", 1, 2, nullptr,
      nullptr, &connectKinds},
     Arguments::Unevaluated,
     &OrvexModule::connect},
    {{"orvex::disconnect", "orvex::disconnect 0", "close the connection, forget all robots", 1, 1,
      "PLACEHOLDER:-"},
     Arguments::Unevaluated,
     &OrvexModule::disconnect},
    {{"orvex::add_robot", "orvex::add_robot ROBOT TYPE", "make a robot of a type", 2, 2,
      "ROBOT:S TYPE:I"},
     Arguments::Evaluated,
     &OrvexModule::addRobot},
    // The kind word decides how many parameters follow, so the handler takes them itself.
    {{"orvex::add_sensor", "orvex::add_sensor ROBOT IR|IR360|PROXIMITY|LINE|LIGHT SENSOR ...",
      "give a robot a sensor", 3 + wire::kMinSensorParameters, 3 + wire::kMaxSensorParameters,
      nullptr, &addSensorArguments, &addSensorKinds},
     Arguments::Unevaluated,
     &OrvexModule::addSensor},
    {{"orvex::poll_sensors", "orvex::poll_sensors ROBOT",
      "fetch readings, collision flags and pose", 1, 1, "ROBOT:S"},
     Arguments::Evaluated,
     &OrvexModule::pollSensors},
    {{"orvex::poll_events", "orvex::poll_events ROBOT", "fetch the robot's events", 1, 1,
      "ROBOT:S"},
     Arguments::Evaluated,
     &OrvexModule::pollEvents},
    {{"orvex::create_event", "orvex::create_event ROBOT REACH CREATOR CODE RED GREEN BLUE",
      "send a signal to the robots nearby", 7, 7,
      "ROBOT:S REACH:D CREATOR:I CODE:I RED:D GREEN:D BLUE:D"},
     Arguments::Evaluated,
     &OrvexModule::createEvent},
    {{"orvex::get_sensor", "orvex::get_sensor ROBOT SENSOR",
      "latest reading of a sensor, or collision", 2, 2, "ROBOT:S SENSOR:S"},
     Arguments::Evaluated,
     &OrvexModule::getSensor},
    {{"orvex::move_command", "orvex::move_command ROBOT CODE",
      "0 stop, 1 forward, 2 back, 3 left, 4 right", 2, 2, "ROBOT:S CODE:I"},
     Arguments::Evaluated,
     &OrvexModule::moveCommand},
    {{"orvex::events_exist", "orvex::events_exist ROBOT", "1 when a fetched event waits", 1, 1,
      "ROBOT:S"},
     Arguments::Evaluated,
     &OrvexModule::eventsExist},
    {{"orvex::get_next_event", "orvex::get_next_event ROBOT", "take the next fetched event", 1, 1,
      "ROBOT:S"},
     Arguments::Evaluated,
     &OrvexModule::getNextEvent},
    {{"orvex::event::get", "orvex::event::get EVENT FIELD", "read a field of an event", 2, 2,
      "EVENT:U FIELD:S"},
     Arguments::Evaluated,
     &OrvexModule::eventGet},
    {{"orvex::get_pose", "orvex::get_pose ROBOT x|y|heading",
      "the robot's pose from its latest poll", 2, 2, "ROBOT:S FIELD:S"},
     Arguments::Evaluated,
     &OrvexModule::getPose},
    {{"orvex::set_drive", "orvex::set_drive ROBOT FORWARD TURN",
      "drive at units/s and turn at degrees/s", 3, 3, "ROBOT:S FORWARD:N TURN:N"},
     Arguments::Evaluated,
     &OrvexModule::setDrive},
    {{"orvex::say", "orvex::say ROBOT TEXT", "show a text beside the robot", 2, 2,
      "ROBOT:S TEXT:T"},
     Arguments::Evaluated,
     &OrvexModule::say},
    {{"orvex::set_target", "orvex::set_target ROBOT SENSOR A B", "turn an IR360 sensor to angle A",
      4, 4, "ROBOT:S SENSOR:S A:N B:N"},
     Arguments::Evaluated,
     &OrvexModule::setTarget},
    {{"orvex::scan_enable", "orvex::scan_enable ROBOT", "switch the robot's scanner on", 1, 1,
      "ROBOT:S"},
     Arguments::Evaluated,
     &OrvexModule::scanEnable},
    {{"orvex::scan_start", "orvex::scan_start ROBOT", "start a sweep of the scanner", 1, 1,
      "ROBOT:S"},
     Arguments::Evaluated,
     &OrvexModule::scanStart},
    {{"orvex::scan_status", "orvex::scan_status ROBOT", "1 idle, 2 busy, 3 stopped by a wall", 1, 1,
      "ROBOT:S"},
     Arguments::Evaluated,
     &OrvexModule::scanStatus},
    {{"orvex::scan_cell", "orvex::scan_cell ROBOT K",
      "cell K (0 .. 8) of the last sweep: 0 blocked, 1 near, 2 free", 2, 2, "ROBOT:S K:I"},
     Arguments::Evaluated,
     &OrvexModule::scanCell},
    {{"orvex::scan_choose", "orvex::scan_choose ROBOT K", "turn towards cell K and drive", 2, 2,
      "ROBOT:S K:I"},
     Arguments::Evaluated,
     &OrvexModule::scanChoose},
    {{"orvex::time", "orvex::time 0", "simulated seconds since the simulator started", 1, 1,
      "PLACEHOLDER:-"},
     Arguments::Unevaluated,
     &OrvexModule::time},
    {{"orvex::wait", "orvex::wait SECONDS", "wait until that much simulated time has passed", 1, 1,
      "SECONDS:N"},
     Arguments::Evaluated,
     &OrvexModule::wait},
    {{"orvex::events_dropped", "orvex::events_dropped ROBOT",
      "events a full queue has dropped since the robot was made", 1, 1, "ROBOT:S"},
     Arguments::Evaluated,
     &OrvexModule::eventsDropped},
};

const ORVEX::script::CommandInfoList& OrvexModule::commandInfo() {
    static const ORVEX::script::CommandInfoList info = [] {
        ORVEX::script::CommandInfoList list;
        for (const Command& command : kCommands) {
            list.push_back(command.info);
        }
        return list;
    }();
    return info;
}

bool OrvexModule::runCommand(ORVEX::Tokenizer& tokens, ORVEX::script::StateList& scope,
                             Object& result, ORVEX::script::Interpreter& interpreter,
                             const ORVEX::script::LibraryList& libraries, bool global) {
    const std::string word = tokens.token(0);
    for (const Command& command : kCommands) {
        if (word == command.info.word) {
            CommandCall call(tokens, scope, result, interpreter, libraries, global);
            // The connection's own lines ("closing socket.") go where the command's go.
            const ORVEX::wire::sockets::DiagnosticRedirect redirect(interpreter.output());
            try {
                if (command.arguments == Arguments::Evaluated) {
                    call.takeArguments(command.info.maxArguments);
                }
                (this->*command.run)(call);
            } catch (const ORVEX::script::ScriptError&) {
                // Which argument was of the wrong kind, on the error output.
                call.explainArguments(command.info);
                throw;
            }
            return true;
        }
    }
    return false;
}

bool OrvexModule::createVariable(const std::string& typeName, const std::string& name,
                                 ORVEX::script::StateList& scope) {
    if (typeName != kEventTypeName) {
        return false;
    }
    auto event = std::make_unique<EventType>();
    Object variable;
    variable.name = name;
    variable.type = ORVEX::script::ObjectType::UserType;
    variable.payload = event.get();
    scope.append(variable);  // the scope owns the event from here on
    event.release();
    variable.payload = nullptr;
    return true;
}

namespace {

// The simulator the placeholder form connects to: ORVEX_HOST and ORVEX_PORT when set, else
// 127.0.0.1:50010. False when ORVEX_PORT is set but is not a port number, so a mistyped port
// fails to connect instead of reaching another simulator.
bool defaultSimulator(std::string& address, int& port) {
    address = "127.0.0.1";
    port = ORVEX::wire::kDefaultPort;
    const char* host = std::getenv("ORVEX_HOST");
    if (host != nullptr && *host != '\0') {
        address = host;
    }
    const char* portText = std::getenv("ORVEX_PORT");
    if (portText == nullptr || *portText == '\0') {
        return true;
    }
    char* end = nullptr;
    const long value = std::strtol(portText, &end, 10);
    if (*end != '\0' || value < 1 || value > 65535) {
        return false;
    }
    port = static_cast<int>(value);
    return true;
}

// Explains a failed connect: where it went (and, for the placeholder form, which of
// ORVEX_HOST and ORVEX_PORT chose it), the system's reason, and what to do about it.
void explainConnectFailure(CommandCall& call, const std::string& address, int port,
                           bool placeholder, wire::sockets::ConnectFailure failure) {
    std::string from;
    if (placeholder) {
        const char* host = std::getenv("ORVEX_HOST");
        const char* portText = std::getenv("ORVEX_PORT");
        const bool hostSet = host != nullptr && *host != '\0';
        const bool portSet = portText != nullptr && *portText != '\0';
        if (hostSet || portSet) {
            from = std::string(" (from ") + (hostSet ? "ORVEX_HOST" : "") +
                   (hostSet && portSet ? " and " : "") + (portSet ? "ORVEX_PORT" : "") + ")";
        }
    }
    call.explain("orvex::connect: cannot connect to " + address + " port " + std::to_string(port) +
                 from + ": " + wire::sockets::connectFailureText(failure));
    if (failure == wire::sockets::ConnectFailure::Refused) {
        call.explain("start the simulator first: ./orvex sim, or run the script with ./orvex run");
    } else if (failure == wire::sockets::ConnectFailure::TimedOut ||
               failure == wire::sockets::ConnectFailure::Unreachable) {
        call.explain(
            "check the address: the simulator must run on that machine, reachable from here");
    }
}

}  // namespace

// orvex::connect PLACEHOLDER | orvex::connect ADDRESS PORT
void OrvexModule::connect(CommandCall& call) {
    std::string address;
    int port = 0;
    const bool placeholder = call.tokenCount() <= 2;
    if (placeholder && !defaultSimulator(address, port)) {
        call.explain(std::string("orvex::connect: ORVEX_PORT '") + std::getenv("ORVEX_PORT") +
                     "' is not a port number (1 to 65535); no connect was tried");
        call.setFlag(false);
        return;
    }
    if (!placeholder) {
        call.takeArguments(2);
        address = call.argument(0).getString();
        port = call.argument(1).getInteger();
    }
    wire::sockets::ConnectFailure failure = wire::sockets::ConnectFailure::None;
    const bool connected = client_.connect(address, port, &failure);
    if (!connected) {
        explainConnectFailure(call, address, port, placeholder, failure);
    }
    client_.countWorkOn(connected ? &call.workMeter() : nullptr);
    call.setFlag(connected);
}

// orvex::disconnect PLACEHOLDER
void OrvexModule::disconnect(CommandCall&) {
    client_.disconnect();
}

// orvex::add_robot NAME TYPE
void OrvexModule::addRobot(CommandCall& call) {
    const std::string name = call.argument(0).getString();
    const int32_t type = call.argument(1).getInteger();
    call.setFlag(client_.addRobot(name, lowByte(type)));
}

// orvex::add_sensor ROBOT KIND SENSOR PARAMETERS..., the parameters of each kind in the
// order of its "arguments" in wire/messages.json:
//   IR RANGE ANGLE | IR360 RANGE ANGLE SWEEPING | PROXIMITY RANGE SECTOR
//   | LINE DISTANCE ANGLE | LIGHT DISTANCE ANGLE
void OrvexModule::addSensor(CommandCall& call) {
    call.takeArguments(3);
    const std::string kindText = call.argument(1).getString();
    const wire::SensorKindInfo* kind = wire::findSensorKindByWord(kindText);
    if (kind == nullptr) {
        call.setFlag(false);  // the further arguments are not evaluated
        return;
    }
    std::vector<Object> more = call.evaluate(4, kind->parameterCount);
    const std::string robotName = call.argument(0).getString();
    const std::string sensorName = call.argument(2).getString();
    SensorParameters parameters;
    for (int i = 0; i < kind->parameterCount; ++i) {
        slotOf(kind->arguments[static_cast<size_t>(i)])
            ->store(more[static_cast<size_t>(i)], parameters);
    }
    call.setFlag(client_.addSensor(robotName, kind->kind, sensorName, parameters));
}

// orvex::poll_sensors ROBOT
void OrvexModule::pollSensors(CommandCall& call) {
    call.setFlag(client_.pollSensors(call.argument(0).getString()));
}

// orvex::poll_events ROBOT
void OrvexModule::pollEvents(CommandCall& call) {
    call.setFlag(client_.pollEvents(call.argument(0).getString()));
}

// orvex::create_event ROBOT REACH CREATOR CODE RED GREEN BLUE
void OrvexModule::createEvent(CommandCall& call) {
    const std::string name = call.argument(0).getString();
    const double reach = call.argument(1).getDouble();
    const int32_t creator = call.argument(2).getInteger();
    const int32_t code = call.argument(3).getInteger();
    const double red = call.argument(4).getDouble();
    const double green = call.argument(5).getDouble();
    const double blue = call.argument(6).getDouble();
    call.setFlag(client_.sendSignal(name, static_cast<float>(reach), lowByte(creator), code,
                                    static_cast<float>(red), static_cast<float>(green),
                                    static_cast<float>(blue)));
}

// orvex::get_sensor ROBOT SENSOR
void OrvexModule::getSensor(CommandCall& call) {
    const std::string robotName = call.argument(0).getString();
    const std::string sensorName = call.argument(1).getString();
    call.result().setInteger(client_.sensorValue(robotName, sensorName));
}

// orvex::move_command ROBOT CODE
void OrvexModule::moveCommand(CommandCall& call) {
    const std::string name = call.argument(0).getString();
    const int32_t code = call.argument(1).getInteger();
    call.setFlag(client_.sendMove(name, lowByte(code)));
}

// orvex::events_exist ROBOT
void OrvexModule::eventsExist(CommandCall& call) {
    call.setFlag(client_.hasEvents(call.argument(0).getString()));
}

// orvex::get_next_event ROBOT: a new event value; all fields zero when none is queued.
void OrvexModule::getNextEvent(CommandCall& call) {
    auto event = std::make_unique<EventType>();
    client_.takeEvent(call.argument(0).getString(), event->data);
    call.result().setUserObject(event.release());
}

// orvex::event::get EVENT FIELD
void OrvexModule::eventGet(CommandCall& call) {
    const ORVEX::script::UserObject& value = call.argument(0).getUserObject();
    if (value.typeName != kEventTypeName) {
        call.out() << "Syntax error; first argument of 'get' should be of type orvex::Event\n";
        return;
    }
    const EventData event = static_cast<const EventType&>(value).data;
    const std::string field = call.argument(1).getString();
    for (const EventField& candidate : kEventFields) {
        if (field == candidate.name) {
            candidate.store(event, call.result());
            return;
        }
    }
    call.out() << "Syntax error; type not recognized.\n";
}

// orvex::get_pose ROBOT x|y|heading: a Double from the latest sensor report; 0.0 for an
// unknown robot; NULL with a message for another field name.
void OrvexModule::getPose(CommandCall& call) {
    const std::string robotName = call.argument(0).getString();
    const std::string fieldName = call.argument(1).getString();
    for (const PoseName& candidate : kPoseNames) {
        if (fieldName == candidate.name) {
            double value = 0.0;
            client_.pose(robotName, candidate.field, value);
            call.result().setDouble(value);
            return;
        }
    }
    call.out() << "Syntax error; pose field not recognized (x, y or heading).\n";
}

// orvex::set_drive ROBOT FORWARD TURN (units per second, degrees per second)
void OrvexModule::setDrive(CommandCall& call) {
    const std::string name = call.argument(0).getString();
    const double forward = numberOf(call.argument(1));
    const double turn = numberOf(call.argument(2));
    call.setFlag(client_.sendDrive(name, forward, turn));
}

// orvex::say ROBOT TEXT
void OrvexModule::say(CommandCall& call) {
    const std::string name = call.argument(0).getString();
    const std::string text = textOf(call.argument(1));
    call.setFlag(client_.sendSay(name, text));
}

// orvex::set_target ROBOT SENSOR A B
void OrvexModule::setTarget(CommandCall& call) {
    const std::string robotName = call.argument(0).getString();
    const std::string sensorName = call.argument(1).getString();
    const double first = numberOf(call.argument(2));
    const double second = numberOf(call.argument(3));
    call.setFlag(std::isfinite(first) && std::isfinite(second) &&
                 client_.sendSensorTarget(robotName, sensorName, static_cast<float>(first),
                                          static_cast<float>(second)));
}

// orvex::scan_enable ROBOT
void OrvexModule::scanEnable(CommandCall& call) {
    call.setFlag(client_.enableScanner(call.argument(0).getString()));
}

// orvex::scan_start ROBOT
void OrvexModule::scanStart(CommandCall& call) {
    call.setFlag(client_.startScan(call.argument(0).getString()));
}

// orvex::scan_status ROBOT: 1 idle, 2 busy, 3 idle after a drive a wall stopped; 0 failed.
void OrvexModule::scanStatus(CommandCall& call) {
    call.result().setInteger(
        static_cast<int32_t>(client_.scanStatus(call.argument(0).getString())));
}

// orvex::scan_cell ROBOT K: cell K of the last sweep; 0 (blocked) when it cannot be read.
void OrvexModule::scanCell(CommandCall& call) {
    const std::string name = call.argument(0).getString();
    const int32_t k = call.argument(1).getInteger();
    int32_t value = 0;
    if (!client_.scanCell(name, k, value)) {
        value = 0;
    }
    call.result().setInteger(value);
}

// orvex::scan_choose ROBOT K
void OrvexModule::scanChoose(CommandCall& call) {
    const std::string name = call.argument(0).getString();
    const int32_t k = call.argument(1).getInteger();
    call.setFlag(client_.chooseDirection(name, k));
}

// orvex::events_dropped ROBOT: how many of the robot's events its full queue (1000 events)
// has dropped, an Integer; 0 for an unknown robot or without an answer.
void OrvexModule::eventsDropped(CommandCall& call) {
    int32_t dropped = 0;
    if (!client_.droppedEvents(call.argument(0).getString(), dropped)) {
        dropped = 0;
    }
    call.result().setInteger(dropped);
}

// orvex::time PLACEHOLDER: simulated seconds as a Double; 0.0 without an answer.
void OrvexModule::time(CommandCall& call) {
    double seconds = 0.0;
    if (!client_.clock(seconds)) {
        seconds = 0.0;
    }
    call.result().setDouble(seconds);
}

// orvex::wait SECONDS: returns 1 once the simulator's clock has advanced by SECONDS (at once
// for zero or less); 0 as soon as the clock cannot be read. It asks for the clock over and
// over, so in a lockstep run each question lets one frame pass and the wait ends on the
// same frame on every machine.
void OrvexModule::wait(CommandCall& call) {
    const double seconds = numberOf(call.argument(0));
    if (std::isnan(seconds)) {
        call.setFlag(false);
        return;
    }
    if (seconds <= 0.0) {
        call.setFlag(true);
        return;
    }
    double start = 0.0;
    if (!client_.clock(start)) {
        call.setFlag(false);
        return;
    }
    const double end = start + seconds;
    double now = start;
    while (now < end) {
        call.checkInterrupt();
        if (!client_.clock(now)) {
            call.setFlag(false);
            return;
        }
    }
    call.setFlag(true);
}

}  // namespace ORVEX::robotlib
