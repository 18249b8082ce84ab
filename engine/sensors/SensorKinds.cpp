/*
 * Describes the sensor kinds in one table and answers lookups by code or script word from it.
 * makeSensor finds the entry for a definition and calls its maker, which passes on just the fields
 * that kind needs; hasFiniteParameters walks the same entry's parameter list. A new kind therefore
 * needs a maker, a table row and a larger kSensorKindCount.
 */
#include "engine/sensors/SensorKinds.h"

#include <cmath>

#include "engine/sensors/IR.h"
#include "engine/sensors/IR360.h"
#include "engine/sensors/LightSensor.h"
#include "engine/sensors/LineSensor.h"
#include "engine/sensors/ProximitySensor.h"

namespace ORVEX::engine {

namespace {

using P = SensorParameter;

std::unique_ptr<Sensor> makeIR(const SensorDef& def) {
    return std::make_unique<IR>(def.angle, def.range);
}

std::unique_ptr<Sensor> makeIR360(const SensorDef& def) {
    return std::make_unique<IR360>(def.angle, def.range, def.sweeping);
}

std::unique_ptr<Sensor> makeLight(const SensorDef& def) {
    return std::make_unique<LightSensor>(def.distance, def.angle);
}

std::unique_ptr<Sensor> makeProximity(const SensorDef& def) {
    return std::make_unique<ProximitySensor>(def.range, def.sector);
}

std::unique_ptr<Sensor> makeLine(const SensorDef& def) {
    return std::make_unique<LineSensor>(def.distance, def.angle);
}

}  // namespace

// The parameter lists follow script order, not constructor order: IR lists range before angle, yet
// makeIR passes angle first. The count must match the list, because unused places are filled with
// zero, which is the value of P::Range.
const std::array<SensorKindInfo, kSensorKindCount> kSensorKinds = {{
    {SensorKind::IR, "IR", 2, {P::Range, P::Angle}, makeIR},
    {SensorKind::IR360, "IR360", 3, {P::Range, P::Angle, P::Sweeping}, makeIR360},
    {SensorKind::Light, "LIGHT", 2, {P::Distance, P::Angle}, makeLight},
    {SensorKind::Proximity, "PROXIMITY", 2, {P::Range, P::Sector}, makeProximity},
    {SensorKind::Line, "LINE", 2, {P::Distance, P::Angle}, makeLine},
}};

const SensorKindInfo* findSensorKind(SensorKind kind) {
    for (const SensorKindInfo& info : kSensorKinds) {
        if (info.kind == kind) {
            return &info;
        }
    }
    return nullptr;
}

const SensorKindInfo* findSensorKind(const std::string& name) {
    for (const SensorKindInfo& info : kSensorKinds) {
        if (name == info.name) {
            return &info;
        }
    }
    return nullptr;
}

const char* parameterName(SensorParameter parameter) {
    switch (parameter) {
        case P::Range:
            return "range";
        case P::Angle:
            return "angle";
        case P::Distance:
            return "distance";
        case P::Sweeping:
            return "sweeping";
        case P::Sector:
            return "sector";
    }
    // Reached only by a value outside the enumeration, so the caller gets an empty string rather
    // than null.
    return "";
}

std::unique_ptr<Sensor> makeSensor(const SensorDef& def) {
    const SensorKindInfo* info = findSensorKind(def.kind);
    return info != nullptr ? info->make(def) : nullptr;
}

bool hasFiniteParameters(const SensorDef& def) {
    const SensorKindInfo* info = findSensorKind(def.kind);
    if (info == nullptr) {
        return false;
    }
    for (int i = 0; i < info->parameterCount; ++i) {
        const SensorParameter parameter = info->parameters[static_cast<size_t>(i)];
        // Each clause passes unless this parameter is the one it names, so Sweeping and Sector
        // always pass. An infinite range fails IR but not Line, which does not list it.
        const bool finite = (parameter != P::Range || std::isfinite(def.range)) &&
                            (parameter != P::Angle || std::isfinite(def.angle)) &&
                            (parameter != P::Distance || std::isfinite(def.distance));
        if (!finite) {
            return false;
        }
    }
    return true;
}

}  // namespace ORVEX::engine
