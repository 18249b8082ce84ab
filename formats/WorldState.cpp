/*
 * Formats the world as indented JSON text straight into a stream, without building a document
 * first. The top-level writer emits the counters, then hands each robot to a helper that nests its
 * queued events, and lists the entities last. Separators are written before an element rather than
 * after it, so no list ends in a stray comma.
 */
#include "formats/WorldState.h"

#include <cmath>
#include <cstdio>

namespace ORVEX::formats {

namespace {

// A float as the shortest decimal that reads back exactly; JSON has no NaN or infinity, so
// those are written as null.
std::string number(double value, int digits) {
    // Covers both overloads, as the float one forwards here with 9 digits. That many significant
    // digits identify any float, and 17 any double: 0.1f comes out as 0.100000001.
    if (!std::isfinite(value)) {
        return "null";
    }
    char text[40];
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    return text;
}

std::string number(float value) {
    return number(static_cast<double>(value), 9);
}

const char* boolean(bool value) {
    return value ? "true" : "false";
}

// The int conversion makes the creator print as a number even if its type is character-sized.
void writeEvent(std::ostream& out, const engine::RobotEvent& event) {
    out << "{\"code\": " << event.code << ", \"creator\": " << int{event.creator}
        << ", \"bearing\": " << event.bearing << ", \"x\": " << number(event.x)
        << ", \"y\": " << number(event.y) << "}";
}

void writeRobot(std::ostream& out, const engine::Robot& robot) {
    out << "    {\"id\": " << robot.id << ", \"type\": " << robot.type
        << ", \"x\": " << number(robot.x) << ", \"y\": " << number(robot.y)
        << ", \"heading\": " << number(robot.heading)
        << ", \"track_collision\": " << boolean(robot.trackCollision)
        << ", \"robot_collision\": " << boolean(robot.robotCollision) << ", \"events\": [";
    for (size_t i = 0; i < robot.events.size(); ++i) {
        out << (i == 0 ? "" : ", ");
        writeEvent(out, robot.events[i]);
    }
    out << "]}";
}

}  // namespace

void writeWorldState(std::ostream& out, const engine::World& world) {
    out << "{\n  \"frames\": " << world.frameCount
        << ",\n  \"simulated_seconds\": " << number(world.simulatedSeconds, 17)
        << ",\n  \"robots\": [";
    // Null slots are skipped, so the index cannot tell which robot is written first. If none is,
    // the flag stays true and the list closes as [].
    bool first = true;
    for (const auto& robot : world.robots) {
        if (robot) {
            out << (first ? "\n" : ",\n");
            writeRobot(out, *robot);
            first = false;
        }
    }
    out << (first ? "" : "\n  ") << "],\n  \"entities\": [";
    for (size_t i = 0; i < world.entities.size(); ++i) {
        const engine::Entity& entity = world.entities[i];
        out << (i == 0 ? "\n" : ",\n") << "    {\"x\": " << number(entity.x)
            << ", \"y\": " << number(entity.y) << ", \"alive\": " << boolean(entity.alive) << "}";
    }
    out << (world.entities.empty() ? "" : "\n  ") << "]\n}\n";
}

}  // namespace ORVEX::formats
