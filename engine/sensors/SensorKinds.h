#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace ORVEX::engine {

class Sensor;

// The kinds of sensor a robot can carry. The values are the kind codes of the AddSensor
// request; wire::SensorKind repeats them for the protocol and a test holds the two together.
enum class SensorKind : uint8_t {
    IR = 1,         // infra-red ray from the robot's centre
    IR360 = 2,      // turnable infra-red ray
    Light = 3,      // lit or not at its sensor point
    Proximity = 4,  // entities and robots in one of eight sectors
    Line = 5,       // floor markings under its sensor point
};

// A parameter a sensor kind is made with; each names one field of SensorDef.
enum class SensorParameter : uint8_t { Range, Angle, Distance, Sweeping, Sector };

// What a sensor is made from: its kind and the kind's parameters. A kind reads only its own
// parameters (SensorKindInfo::parameters) and ignores the others.
struct SensorDef {
    SensorKind kind = SensorKind::IR;
    float distance = 0;     // from the robot's centre to the sensor point, world units
    float angle = 0;        // degrees from the robot's heading, counter-clockwise
    float range = 0;        // how far the sensor sees, world units
    bool sweeping = false;  // IR360: swings between its target and the negated target
    int32_t sector = 0;     // Proximity: 0 .. 7 (see ProximitySensor); others see nothing
};

// One sensor kind, described once: its code, the word scripts name it by, the parameters it
// is made with in the order scripts write them, and how it is made.
struct SensorKindInfo {
    SensorKind kind;
    const char* name;
    int parameterCount;
    std::array<SensorParameter, 3> parameters;  // the first parameterCount are used
    // A new sensor of this kind from def's parameters; def.kind is not looked at.
    std::unique_ptr<Sensor> (*make)(const SensorDef& def);
};

constexpr size_t kSensorKindCount = 5;

// Every sensor kind, in the order of their codes.
extern const std::array<SensorKindInfo, kSensorKindCount> kSensorKinds;

// The table entry of `kind`, or nullptr for a code no kind has.
const SensorKindInfo* findSensorKind(SensorKind kind);
// The table entry whose script name is exactly `name` (case-sensitive), or nullptr.
const SensorKindInfo* findSensorKind(const std::string& name);

// The parameter's name in lower case, as the documentation writes it: "range", "angle",
// "distance", "sweeping", "sector".
const char* parameterName(SensorParameter parameter);

// A new sensor as `def` describes it, owned by the caller; nullptr for a kind outside the
// table.
std::unique_ptr<Sensor> makeSensor(const SensorDef& def);

// True when every number parameter of def's kind (range, angle, distance) is finite; the
// parameters the kind does not read are not looked at. False for a kind outside the table.
bool hasFiniteParameters(const SensorDef& def);

}  // namespace ORVEX::engine
