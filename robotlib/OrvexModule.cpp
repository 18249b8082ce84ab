#include "robotlib/OrvexModule.h"

#include <cstdlib>
#include <iostream>
#include <memory>
#include <vector>

#include "interp/Interpreter.h"
#include "interp/Object.h"
#include "interp/StateList.h"
#include "robotlib/EventType.h"

namespace ORVEX::robotlib {

using vesk::interp::Object;

// The context of one command: evaluates the statement's arguments the way the interpreter
// does and stores the command's value.
class CommandCall {
  public:
    CommandCall(ORVEX::Tokenizer& tokens, vesk::interp::StateList& scope, Object& result,
                vesk::interp::Interpreter& interpreter, const vesk::interp::LibraryList& libraries,
                bool global)
        : tokens_(tokens),
          scope_(scope),
          result_(result),
          interpreter_(interpreter),
          libraries_(libraries),
          global_(global) {}

    // Number of tokens of the statement, the command word included.
    int tokenCount() const { return tokens_.count(); }

    // The value of argument `index` (token `index`; a missing one is the empty text, whose
    // value is the empty String), evaluated in the statement's scope.
    Object evaluate(int index) {
        const std::string text = tokens_.token(index);
        Object value;
        interpreter_.execute(text, scope_, value, libraries_, global_, true);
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

    Object& result() { return result_; }

    // Stores a success flag as the Integer 1 or 0.
    void setFlag(bool value) { result_.setInteger(value ? 1 : 0); }

  private:
    ORVEX::Tokenizer& tokens_;
    vesk::interp::StateList& scope_;
    Object& result_;
    vesk::interp::Interpreter& interpreter_;
    const vesk::interp::LibraryList& libraries_;
    bool global_;
};

namespace {

// The low 8 bits of a script integer as the signed byte the protocol carries.
int8_t lowByte(int32_t value) {
    return static_cast<int8_t>(static_cast<uint8_t>(value & 0xFF));
}

// Kind texts of "orvex::add_sensor", compared whole and case-sensitive, and how many
// arguments follow the sensor name for each kind.
struct SensorKindText {
    const char* text;
    SensorKind kind;
    int parameterCount;
};
const SensorKindText kSensorKinds[] = {
    {"IR", SensorKind::IR, 2},                // range, angle
    {"IR360", SensorKind::IR360, 3},          // range, angle, sweeping
    {"PROXIMITY", SensorKind::Proximity, 2},  // range, sector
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

// In the order the command word is compared.
const OrvexModule::Command OrvexModule::kCommands[] = {
    {"orvex::connect", &OrvexModule::connect},
    {"orvex::disconnect", &OrvexModule::disconnect},
    {"orvex::add_robot", &OrvexModule::addRobot},
    {"orvex::add_sensor", &OrvexModule::addSensor},
    {"orvex::poll_sensors", &OrvexModule::pollSensors},
    {"orvex::poll_events", &OrvexModule::pollEvents},
    {"orvex::create_event", &OrvexModule::createEvent},
    {"orvex::get_sensor", &OrvexModule::getSensor},
    {"orvex::move_command", &OrvexModule::moveCommand},
    {"orvex::events_exist", &OrvexModule::eventsExist},
    {"orvex::get_next_event", &OrvexModule::getNextEvent},
    {"orvex::event::get", &OrvexModule::eventGet},
};

bool OrvexModule::runCommand(ORVEX::Tokenizer& tokens, vesk::interp::StateList& scope,
                             Object& result, vesk::interp::Interpreter& interpreter,
                             const vesk::interp::LibraryList& libraries, bool global) {
    const std::string word = tokens.token(0);
    for (const Command& command : kCommands) {
        if (word == command.word) {
            CommandCall call(tokens, scope, result, interpreter, libraries, global);
            (this->*command.run)(call);
            return true;
        }
    }
    return false;
}

bool OrvexModule::createVariable(const std::string& typeName, const std::string& name,
                                 vesk::interp::StateList& scope) {
    if (typeName != kEventTypeName) {
        return false;
    }
    auto event = std::make_unique<EventType>();
    Object variable;
    variable.name = name;
    variable.type = vesk::interp::ObjectType::UserType;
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
    port = 50010;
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

}  // namespace

// orvex::connect PLACEHOLDER | orvex::connect ADDRESS PORT
void OrvexModule::connect(CommandCall& call) {
    std::string address;
    int port = 0;
    if (call.tokenCount() <= 2 && !defaultSimulator(address, port)) {
        call.setFlag(false);
        return;
    }
    if (call.tokenCount() > 2) {
        std::vector<Object> args = call.evaluate(1, 2);
        address = args[0].getString();
        port = args[1].getInteger();
    }
    call.setFlag(client_.connect(address, port));
}

// orvex::disconnect PLACEHOLDER
void OrvexModule::disconnect(CommandCall&) {
    client_.disconnect();
}

// orvex::add_robot NAME TYPE
void OrvexModule::addRobot(CommandCall& call) {
    std::vector<Object> args = call.evaluate(1, 2);
    const std::string name = args[0].getString();
    const int32_t type = args[1].getInteger();
    call.setFlag(client_.addRobot(name, lowByte(type)));
}

// orvex::add_sensor ROBOT KIND SENSOR PARAMETERS...
//   IR RANGE ANGLE | IR360 RANGE ANGLE SWEEPING | PROXIMITY RANGE SECTOR
void OrvexModule::addSensor(CommandCall& call) {
    std::vector<Object> args = call.evaluate(1, 3);
    const std::string kindText = args[1].getString();
    const SensorKindText* kind = nullptr;
    for (const SensorKindText& candidate : kSensorKinds) {
        if (kindText == candidate.text) {
            kind = &candidate;
            break;
        }
    }
    if (kind == nullptr) {
        call.setFlag(false);  // the further arguments are not evaluated
        return;
    }
    std::vector<Object> more = call.evaluate(4, kind->parameterCount);
    const std::string robotName = args[0].getString();
    const std::string sensorName = args[2].getString();
    SensorParameters parameters;
    parameters.range = static_cast<float>(more[0].getDouble());
    switch (kind->kind) {
        case SensorKind::IR:
            parameters.angle = static_cast<float>(more[1].getDouble());
            break;
        case SensorKind::IR360:
            parameters.angle = static_cast<float>(more[1].getDouble());
            parameters.sweeping = more[2].getInteger() == 1;
            break;
        case SensorKind::Proximity:
            parameters.sector = more[1].getInteger();
            break;
    }
    call.setFlag(client_.addSensor(robotName, kind->kind, sensorName, parameters));
}

// orvex::poll_sensors ROBOT
void OrvexModule::pollSensors(CommandCall& call) {
    Object name = call.evaluate(1);
    call.setFlag(client_.pollSensors(name.getString()));
}

// orvex::poll_events ROBOT
void OrvexModule::pollEvents(CommandCall& call) {
    Object name = call.evaluate(1);
    call.setFlag(client_.pollEvents(name.getString()));
}

// orvex::create_event ROBOT REACH CREATOR CODE RED GREEN BLUE
void OrvexModule::createEvent(CommandCall& call) {
    std::vector<Object> args = call.evaluate(1, 7);
    const std::string name = args[0].getString();
    const double reach = args[1].getDouble();
    const int32_t creator = args[2].getInteger();
    const int32_t code = args[3].getInteger();
    const double red = args[4].getDouble();
    const double green = args[5].getDouble();
    const double blue = args[6].getDouble();
    call.setFlag(client_.sendSignal(name, static_cast<float>(reach), lowByte(creator), code,
                                    static_cast<float>(red), static_cast<float>(green),
                                    static_cast<float>(blue)));
}

// orvex::get_sensor ROBOT SENSOR
void OrvexModule::getSensor(CommandCall& call) {
    std::vector<Object> args = call.evaluate(1, 2);
    const std::string robotName = args[0].getString();
    const std::string sensorName = args[1].getString();
    call.result().setInteger(client_.sensorValue(robotName, sensorName));
}

// orvex::move_command ROBOT CODE
void OrvexModule::moveCommand(CommandCall& call) {
    std::vector<Object> args = call.evaluate(1, 2);
    const std::string name = args[0].getString();
    const int32_t code = args[1].getInteger();
    call.setFlag(client_.sendMove(name, lowByte(code)));
}

// orvex::events_exist ROBOT
void OrvexModule::eventsExist(CommandCall& call) {
    Object name = call.evaluate(1);
    call.setFlag(client_.hasEvents(name.getString()));
}

// orvex::get_next_event ROBOT: a new event value; all fields zero when none is queued.
void OrvexModule::getNextEvent(CommandCall& call) {
    Object name = call.evaluate(1);
    auto event = std::make_unique<EventType>();
    client_.takeEvent(name.getString(), event->data);
    call.result().setUserObject(event.release());
}

// orvex::event::get EVENT FIELD
void OrvexModule::eventGet(CommandCall& call) {
    std::vector<Object> args = call.evaluate(1, 2);
    const vesk::interp::UserObject& value = args[0].getUserObject();
    if (value.typeName != kEventTypeName) {
        std::cout << "Syntax error; first argument of 'get' should be of type orvex::Event\n";
        return;
    }
    const EventData event = static_cast<const EventType&>(value).data;
    const std::string field = args[1].getString();
    for (const EventField& candidate : kEventFields) {
        if (field == candidate.name) {
            candidate.store(event, call.result());
            return;
        }
    }
    std::cout << "Syntax error; type not recognized.\n";
}

}  // namespace ORVEX::robotlib
