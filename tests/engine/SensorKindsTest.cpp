// The table of sensor kinds: each kind's code, script name and parameters, and that its
// factory builds the kind from exactly the parameters the table names.

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "engine/sensors/IR.h"
#include "engine/sensors/IR360.h"
#include "engine/sensors/LightSensor.h"
#include "engine/sensors/LineSensor.h"
#include "engine/sensors/ProximitySensor.h"
#include "engine/sensors/SensorKinds.h"

namespace ORVEX::engine {
namespace {

using P = SensorParameter;

// A definition whose every field differs from its default and from the others.
SensorDef everyField(SensorKind kind) {
    SensorDef def;
    def.kind = kind;
    def.distance = 0.3f;
    def.angle = 25;
    def.range = 1.5f;
    def.sweeping = true;
    def.sector = 6;
    return def;
}

// Where a built sensor keeps parameter `p`, as a number (false / true as 0 / 1); NAN when the
// sensor has no place for it.
float held(const Sensor& sensor, P p) {
    switch (p) {
        case P::Distance:
            return sensor.distance;
        case P::Angle:
            return sensor.angle;
        case P::Range:
            if (const auto* ir = dynamic_cast<const IR*>(&sensor)) {
                return ir->range;
            }
            if (const auto* turnable = dynamic_cast<const IR360*>(&sensor)) {
                return turnable->range;
            }
            if (const auto* proximity = dynamic_cast<const ProximitySensor*>(&sensor)) {
                return proximity->range;
            }
            return NAN;
        case P::Sweeping:
            if (const auto* turnable = dynamic_cast<const IR360*>(&sensor)) {
                return turnable->sweeping ? 1.0f : 0.0f;
            }
            return NAN;
        case P::Sector:
            if (const auto* proximity = dynamic_cast<const ProximitySensor*>(&sensor)) {
                return static_cast<float>(proximity->sector);
            }
            return NAN;
    }
    return NAN;
}

float given(const SensorDef& def, P p) {
    switch (p) {
        case P::Distance:
            return def.distance;
        case P::Angle:
            return def.angle;
        case P::Range:
            return def.range;
        case P::Sweeping:
            return def.sweeping ? 1.0f : 0.0f;
        case P::Sector:
            return static_cast<float>(def.sector);
    }
    return NAN;
}

TEST(SensorKinds, CodesNamesAndLookups) {
    std::set<std::string> names;
    for (size_t i = 0; i < kSensorKinds.size(); ++i) {
        const SensorKindInfo& info = kSensorKinds[i];
        EXPECT_EQ(static_cast<int>(info.kind), static_cast<int>(i) + 1) << info.name;
        EXPECT_TRUE(names.insert(info.name).second) << info.name;
        EXPECT_EQ(findSensorKind(info.kind), &info);
        EXPECT_EQ(findSensorKind(std::string(info.name)), &info);
        ASSERT_GE(info.parameterCount, 1);
        ASSERT_LE(info.parameterCount, static_cast<int>(info.parameters.size()));
    }
    for (int code : {0, 6, 255}) {
        EXPECT_EQ(findSensorKind(static_cast<SensorKind>(code)), nullptr) << code;
        SensorDef def;
        def.kind = static_cast<SensorKind>(code);
        EXPECT_EQ(makeSensor(def), nullptr) << code;
        EXPECT_FALSE(hasFiniteParameters(def)) << code;
    }
    // Names are whole words, case and all, as scripts write them.
    for (const char* name : {"ir", "Ir360", "LINE ", "", "LIGHTS"}) {
        EXPECT_EQ(findSensorKind(std::string(name)), nullptr) << name;
    }
    EXPECT_STREQ(findSensorKind(SensorKind::Proximity)->name, "PROXIMITY");
    EXPECT_STREQ(parameterName(findSensorKind(SensorKind::IR360)->parameters[2]), "sweeping");
}

// The factory takes every parameter the table names and no other: a sensor that keeps a
// distance or angle the table does not name for its kind keeps 0 there.
TEST(SensorKinds, EachKindIsMadeFromTheParametersItNames) {
    for (const SensorKindInfo& info : kSensorKinds) {
        SCOPED_TRACE(info.name);
        const SensorDef def = everyField(info.kind);
        const std::unique_ptr<Sensor> sensor = makeSensor(def);
        ASSERT_NE(sensor, nullptr);
        EXPECT_EQ(sensor->kind(), info.kind);
        std::set<P> named;
        for (int i = 0; i < info.parameterCount; ++i) {
            const P p = info.parameters[static_cast<size_t>(i)];
            named.insert(p);
            EXPECT_EQ(held(*sensor, p), given(def, p)) << parameterName(p);
        }
        for (P p : {P::Distance, P::Angle}) {
            if (named.count(p) == 0) {
                EXPECT_EQ(held(*sensor, p), 0.0f) << parameterName(p);
            }
        }
        for (P p : {P::Range, P::Sweeping, P::Sector}) {
            if (named.count(p) == 0) {
                EXPECT_TRUE(std::isnan(held(*sensor, p))) << parameterName(p);
            }
        }
    }
    // A sweeping IR360 starts aiming at 90 whatever its angle.
    const std::unique_ptr<Sensor> sweeping = makeSensor(everyField(SensorKind::IR360));
    EXPECT_EQ(static_cast<const IR360&>(*sweeping).targetAngle, 90.0f);
}

TEST(SensorKinds, OnlyTheKindsOwnNumbersMustBeFinite) {
    for (const SensorKindInfo& info : kSensorKinds) {
        SCOPED_TRACE(info.name);
        EXPECT_TRUE(hasFiniteParameters(everyField(info.kind)));
        std::set<P> named(info.parameters.begin(), info.parameters.begin() + info.parameterCount);
        for (P p : {P::Distance, P::Angle, P::Range}) {
            SensorDef def = everyField(info.kind);
            (p == P::Distance ? def.distance : p == P::Angle ? def.angle : def.range) = INFINITY;
            EXPECT_EQ(hasFiniteParameters(def), named.count(p) == 0) << parameterName(p);
            (p == P::Distance ? def.distance : p == P::Angle ? def.angle : def.range) = NAN;
            EXPECT_EQ(hasFiniteParameters(def), named.count(p) == 0) << parameterName(p);
        }
    }
}

}  // namespace
}  // namespace ORVEX::engine
