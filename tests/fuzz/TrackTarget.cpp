// Fuzz target: the track reader on arbitrary file contents.
//
// The input is written as a track file and loaded into a fresh world. The same text then
// serves as the definition file of a robot, which gets one sensor of every kind and drives
// through the world for a few frames, so whatever numbers the file held (huge, negative,
// infinite, not a number) also pass the drawing, the contact tests and the sensors.
//
// Inputs whose entity clusters ask for more than kMaxEntities items in total are skipped:
// such a file is a valid request for that much memory, not a fault of the reader. The robot
// drives only when every wall and marking is finite and at most kMaxSegmentLength long, to
// keep each run fast: the contact test samples a segment once per probe radius, up to a
// million samples a test before it switches to the exact distance, so walls of some
// thousands of units cost milliseconds per test. (The bounded cost of absurd walls is
// tested directly in the shape and world tests.)

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/Entity.h"
#include "engine/InfoDisplay.h"
#include "engine/Scanner.h"
#include "engine/Simulation.h"
#include "engine/World.h"
#include "engine/sensors/IR.h"
#include "engine/sensors/IR360.h"
#include "engine/sensors/LightSensor.h"
#include "engine/sensors/LineSensor.h"
#include "engine/sensors/ProximitySensor.h"
#include "engine/shapes/BoldLine.h"
#include "engine/shapes/Line.h"
#include "formats/TrackFile.h"
#include "scene/Canvas.h"
#include "scene/EntityDrawing.h"
#include "scene/ShapeDrawing.h"
#include "tests/scene/StepAndDraw.h"
#include "util/Random.h"
#include "util/Tokenizer.h"

namespace {

constexpr long kMaxEntities = 20000;
constexpr float kMaxSegmentLength = 100;
constexpr int kFrames = 3;

// A folder of this process for the track file and the robot definition file, removed at
// exit.
class WorkFolder {
  public:
    WorkFolder()
        : path_(std::filesystem::temp_directory_path() /
                ("orvex-track-fuzz-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(path_ / "data" / "Robot");
    }
    ~WorkFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

const std::filesystem::path& workFolder() {
    static const WorkFolder folder;
    return folder.path();
}

// The number of entities the cluster lines of `text` ask for, counted as the reader splits
// lines; stops counting once the limit is passed.
long requestedEntities(const std::string& text) {
    ORVEX::Tokenizer fields = ORVEX::Tokenizer::forDataFile();
    long total = 0;
    size_t start = 0;
    while (start <= text.size() && total <= kMaxEntities) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        fields.setText(text.substr(start, end - start));
        if (fields.token(0) == "entity" && fields.token(1) == "cluster") {
            const long count = std::strtol(fields.token(5).c_str(), nullptr, 10);
            if (count > 0) {
                total += count > kMaxEntities ? kMaxEntities + 1 : count;
            }
        }
        start = end + 1;
    }
    return total;
}

bool isShortSegment(float x1, float y1, float x2, float y2) {
    const float length = std::hypot(x2 - x1, y2 - y1);
    return std::isfinite(x1) && std::isfinite(y1) && std::isfinite(x2) && std::isfinite(y2) &&
           length <= kMaxSegmentLength;
}

// Whether every segment the contact tests sample is short enough to drive a robot along.
bool segmentsAreShort(const ORVEX::engine::ShapeList& shapes) {
    for (const auto& shape : shapes) {
        if (const auto* line = dynamic_cast<const ORVEX::engine::Line*>(shape.get())) {
            if (!isShortSegment(line->x1, line->y1, line->x2, line->y2)) {
                return false;
            }
        } else if (const auto* bold = dynamic_cast<const ORVEX::engine::BoldLine*>(shape.get())) {
            if (!isShortSegment(bold->x1, bold->y1, bold->x2, bold->y2)) {
                return false;
            }
        }
    }
    return true;
}

void writeFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace ORVEX;
    const std::string text(reinterpret_cast<const char*>(data), size);
    // The robot file is read once more when the robot is made, adding its clusters again.
    if (2 * requestedEntities(text) > kMaxEntities) {
        return -1;  // not added to the corpus
    }
    const std::filesystem::path track = workFolder() / "track.txt";
    writeFile(track, text);
    writeFile(workFolder() / "data" / "Robot" / "Robot0.txt", text);

    Random random(1);
    engine::World world(random);
    world.dataDirectory = workFolder().string() + "/";
    if (!formats::loadTrack(world, track.string())) {
        std::abort();  // the file exists, so it must load
    }
    scene::NullCanvas canvas;
    for (const auto& shape : world.shapes) {
        scene::drawShape(canvas, *shape, 0, 0, 0);
    }
    for (engine::Entity& entity : world.entities) {
        engine::advanceEntity(entity, world.clock());
        scene::drawEntity(canvas, entity);
    }

    if (!segmentsAreShort(world.shapes)) {
        return 0;
    }
    engine::Robot& robot = *world.findRobot(world.createRobot(0));
    robot.addSensor(std::make_unique<engine::IR>(0.0f, 2.0f));
    robot.addSensor(std::make_unique<engine::IR360>(90.0f, 2.0f, true));
    robot.addSensor(std::make_unique<engine::LightSensor>(0.1f, 30.0f));
    robot.addSensor(std::make_unique<engine::ProximitySensor>(1.0f, 3));
    robot.addSensor(std::make_unique<engine::LineSensor>(0.1f, 0.0f));
    engine::enableScanner(robot);
    engine::startScan(robot);
    engine::setMoveCommand(robot, engine::kMoveForward, 0);
    const engine::FrameTime frame = engine::FrameTime::fixed(10);
    for (int i = 0; i < kFrames; ++i) {
        scene::testing::stepAllRobots(world, canvas, frame);
    }
    return 0;
}
