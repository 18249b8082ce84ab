// The robot guide's table of what each track shape stops, held to the world: each row's
// shape is put across a robot's way as a track line, and the robot drives at it with an
// infra-red ray and a line sensor looking at it.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <regex>

#include "engine/Engine.h"
#include "engine/Simulation.h"
#include "formats/TrackFile.h"
#include "tests/engine/WorldTestSupport.h"
#include "tests/support/TempDirectory.h"

namespace ORVEX::formats {
namespace {

struct Contact {
    bool stopsRobots = false;
    bool endsRays = false;
    bool lineSensorReads = false;
    bool operator==(const Contact& o) const {
        return stopsRobots == o.stopsRobots && endsRays == o.endsRays &&
               lineSensorReads == o.lineSensorReads;
    }
};

std::ostream& operator<<(std::ostream& out, const Contact& c) {
    return out << "{robots " << c.stopsRobots << ", rays " << c.endsRays << ", line sensor "
               << c.lineSensorReads << "}";
}

// The rows "| `line` (wall) | yes | yes | no |" of docs/robots.md, by each shape word in
// backquotes ("another robot" for the row without one).
std::map<std::string, Contact> documentedContacts() {
    std::ifstream in(std::string(ORVEX_SOURCE_DIR) + "/docs/robots.md");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::regex row(R"(\| ([^|]+) \| (yes|no) \| (yes|no) \| (yes|no) \|)");
    std::map<std::string, Contact> out;
    for (auto match = std::sregex_iterator(text.begin(), text.end(), row);
         match != std::sregex_iterator(); ++match) {
        const Contact contact{(*match)[2] == "yes", (*match)[3] == "yes", (*match)[4] == "yes"};
        const std::string cell = (*match)[1];
        const std::regex word("`([a-z_]+)`");
        bool named = false;
        for (auto w = std::sregex_iterator(cell.begin(), cell.end(), word);
             w != std::sregex_iterator(); ++w) {
            out[(*w)[1]] = contact;
            named = true;
        }
        if (!named) {
            out[cell] = contact;
        }
    }
    return out;
}

// What `trackLine` (or a second robot, when it is empty) does to a robot at the origin
// heading +x that drives for five simulated seconds with a ray of range 0.6 and a line
// sensor 0.3 ahead; the thing stands 0.3 ahead.
Contact measuredContact(const std::string& trackLine) {
    support::TempDirectory folder;
    folder.write("track.txt", trackLine + "\n");
    Random random{1};
    engine::World world{random};
    engine::InfoDisplay display;
    engine::Engine engine{world, display};
    EXPECT_TRUE(loadTrack(world, folder.path() + "/track.txt"));
    const int id = engine::testing::placeRobot(world, 0, 0, 0).id;
    if (trackLine.empty()) {
        engine::testing::placeRobot(world, 0.3f, 0, 0);
    }
    engine.trackLoaded();
    int sensorId = 0;
    engine::SensorDef ray;
    ray.kind = engine::SensorKind::IR;
    ray.range = 0.6f;
    EXPECT_EQ(engine.addSensor(id, ray, sensorId), engine::Outcome::Done);
    engine::SensorDef line;
    line.kind = engine::SensorKind::Line;
    line.distance = 0.3f;
    EXPECT_EQ(engine.addSensor(id, line, sensorId), engine::Outcome::Done);
    engine::SensorPoll poll;
    EXPECT_EQ(engine.pollSensors(id, poll), engine::Outcome::Done);
    Contact contact;
    contact.endsRays = poll.readings[0].value == 1;
    contact.lineSensorReads = poll.readings[1].value == 1;
    EXPECT_EQ(engine.move(id, engine::kMoveForward, 0), engine::Outcome::Done);
    for (int frame = 0; frame < 250; ++frame) {
        engine.step(engine::FrameTime::fixed(50));
    }
    EXPECT_EQ(engine.pollSensors(id, poll), engine::Outcome::Done);
    contact.stopsRobots = poll.x < 0.3f;  // it drove 0.75 units unless stopped
    return contact;
}

TEST(DocumentedShapes, TheGuideSaysWhatEachTrackShapeStops) {
    const std::map<std::string, Contact> documented = documentedContacts();
    const std::pair<const char*, const char*> shapes[] = {
        {"line", "shape = line, 0.3, -1, 0.3, 1"},
        {"bold_line", "shape = bold_line, 0.3, -1, 0.3, 1"},
        // A pillar whose rim lies inside the line sensor's spot.
        {"circle", "shape = circle, 0.3, 0, 0.05"},
        {"tri", "shape = tri, 0.3, 0, 0.1, 0.05"},
        {"another robot", ""},
    };
    for (const auto& [word, trackLine] : shapes) {
        ASSERT_EQ(documented.count(word), 1u) << "docs/robots.md has no row for " << word;
        EXPECT_EQ(measuredContact(trackLine), documented.at(word)) << word;
    }
}

}  // namespace
}  // namespace ORVEX::formats
