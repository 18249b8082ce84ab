// The protocol keeps its own sensor kind codes (wire::SensorKind) and its own layout of each
// kind's parameters; both must say what the engine's table of sensor kinds says.

#include <gtest/gtest.h>

#include <set>

#include "engine/sensors/SensorKinds.h"
#include "wire/Messages.h"

namespace ORVEX::service {
namespace {

using engine::SensorParameter;

TEST(WireSensorKinds, CodesAreTheEngineKinds) {
    for (int code = 0; code < 256; ++code) {
        EXPECT_EQ(wire::isSensorKind(code),
                  engine::findSensorKind(static_cast<engine::SensorKind>(code)) != nullptr)
            << code;
    }
    EXPECT_EQ(static_cast<int>(wire::SensorKind::IR), static_cast<int>(engine::SensorKind::IR));
    EXPECT_EQ(static_cast<int>(wire::SensorKind::IR360),
              static_cast<int>(engine::SensorKind::IR360));
    EXPECT_EQ(static_cast<int>(wire::SensorKind::Light),
              static_cast<int>(engine::SensorKind::Light));
    EXPECT_EQ(static_cast<int>(wire::SensorKind::Proximity),
              static_cast<int>(engine::SensorKind::Proximity));
    EXPECT_EQ(static_cast<int>(wire::SensorKind::Line), static_cast<int>(engine::SensorKind::Line));
}

// An AddSensor with every field set arrives with exactly the kind's own parameters; the others
// read 0, as the engine's table expects of the fields it does not name.
TEST(WireSensorKinds, AddSensorCarriesExactlyTheParametersTheTableNames) {
    for (const engine::SensorKindInfo& info : engine::kSensorKinds) {
        SCOPED_TRACE(info.name);
        wire::AddSensorRequest sent;
        sent.robotId = 7;
        sent.kind = static_cast<wire::SensorKind>(info.kind);
        sent.angle = 12.5f;
        sent.range = 0.75f;
        sent.distance = 0.25f;
        sent.sweeping = true;
        sent.sector = 3;
        wire::NetMessage message;
        wire::encode(sent, message);
        message.popByte();  // the tail, as the service takes it
        wire::AddSensorRequest got;
        wire::decode(message, got);
        EXPECT_EQ(message.length, wire::NetMessage::kHeaderSize);
        const std::set<SensorParameter> named(info.parameters.begin(),
                                              info.parameters.begin() + info.parameterCount);
        const auto has = [&](SensorParameter p) { return named.count(p) == 1; };
        EXPECT_EQ(got.angle, has(SensorParameter::Angle) ? sent.angle : 0.0f);
        EXPECT_EQ(got.range, has(SensorParameter::Range) ? sent.range : 0.0f);
        EXPECT_EQ(got.distance, has(SensorParameter::Distance) ? sent.distance : 0.0f);
        EXPECT_EQ(got.sweeping, has(SensorParameter::Sweeping));
        EXPECT_EQ(got.sector, has(SensorParameter::Sector) ? sent.sector : 0);
    }
}

}  // namespace
}  // namespace ORVEX::service
