/*
 * Rebuilds a drawable world from a run record without running the simulation. build loads the
 * track and the entities once and has to come before showFrame, which places robots, switches
 * entities on and off and replays signal pulses. Track and outline texts pass through short-lived
 * temporary files. Robots are made when a frame first has them and then stay in the world. The
 * world's clock is set by hand from the frames' times, and shown_ tells which signals still have
 * to be replayed.
 */
#include "formats/RecordScene.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "engine/Simulation.h"
#include "formats/TrackFile.h"

namespace ORVEX::formats {

namespace {

// A file holding `text` for as long as it lives, for the readers that take file names.
class TextFile {
  public:
    explicit TextFile(const std::string& text) {
        namespace fs = std::filesystem;
        static std::atomic<unsigned> counter{0};
        std::error_code error;
        const fs::path folder = fs::temp_directory_path(error);
        if (error) {
            return;
        }
        // Unique within the process by the counter, between processes by the clock and the
        // address of this object; an existing file of that name is never written over.
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        // counter++ changes the name on every attempt, so a taken name or a failed write moves on
        // to the next. After 100 failures name_ stays empty, which the callers test.
        for (int attempt = 0; attempt < 100 && name_.empty(); ++attempt) {
            const fs::path candidate = folder / ("orvex-scene-" + std::to_string(stamp) + "-" +
                                                 std::to_string(reinterpret_cast<uintptr_t>(this)) +
                                                 "-" + std::to_string(counter++) + ".txt");
            if (fs::exists(candidate, error)) {
                continue;
            }
            std::ofstream out(candidate, std::ios::binary);
            out << text;
            if (out) {
                name_ = candidate.string();
            }
        }
    }
    ~TextFile() {
        if (!name_.empty()) {
            std::error_code ignored;
            std::filesystem::remove(name_, ignored);
        }
    }
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;

    // Empty when the file could not be made.
    const std::string& name() const { return name_; }

  private:
    std::string name_;
};

}  // namespace

// world_ is built on random_, which therefore has to stay declared before it in the class: members
// are made in that order.
RecordScene::RecordScene(const RunRecord& record) : record_(record), world_(random_) {
    world_.setClock(clock_);
    world_.warnings = &std::cerr;  // as the simulator that made the record reported them
}

bool RecordScene::build(std::string& error) {
    const TextFile track(record_.trackText);
    // track has to live until loadTrack returns, as its destructor removes the file.
    if (track.name().empty() || !loadTrack(world_, track.name())) {
        error = "cannot write a temporary file for the record's track";
        return false;
    }
    // Entities the track brought in make way for the recorded ones, whose order has to match the
    // entries of each frame's entitiesAlive.
    world_.entities.clear();
    for (const RecordedEntity& recorded : record_.entities) {
        engine::Entity entity;
        entity.x = recorded.x;
        entity.y = recorded.y;
        entity.value = recorded.value;
        entity.shown = true;
        world_.entities.push_back(entity);
    }
    return true;
}

// The reference stays valid when more robots are added, because the vector holds pointers. A robot
// without a recorded type gets type 0, and one without an outline text is still added.
engine::Robot& RecordScene::robot(int id) {
    if (engine::Robot* found = world_.findRobot(id)) {
        return *found;
    }
    auto robot = std::make_unique<engine::Robot>();
    robot->id = id;
    robot->radius = 0.125f;
    const auto type = record_.robotTypes.find(id);
    robot->type = type == record_.robotTypes.end() ? 0 : type->second;
    const auto outline = record_.robotFiles.find(robot->type);
    if (outline != record_.robotFiles.end()) {
        const TextFile file(outline->second);
        const size_t entities = world_.entities.size();
        if (!file.name().empty()) {
            readShapeFile(world_, file.name(), robot->bodyShapes);
        }
        world_.entities.resize(entities);  // the recorded list has them already
    }
    world_.robots.push_back(std::move(robot));
    return *world_.robots.back();
}

void RecordScene::showFrame(size_t index) {
    if (record_.frames.empty()) {
        return;
    }
    index = std::min(index, record_.frames.size() - 1);
    const RecordedFrame& frame = record_.frames[index];
    // Going back, or showing a frame for the first time, drops the pulses; going forward replays
    // the frames in between. From frame 4 to 7 the signals of 5, 6 and 7 are added, and showing 7
    // again adds none.
    if (!anyShown_ || index < shown_) {
        world_.pulses.clear();
        world_.pulsesShown = 0;
    } else {
        for (size_t i = shown_ + 1; i <= index; ++i) {
            // Each frame's pulses are added with the clock at that frame's own time, not at the
            // time of the last one; 1.25 seconds becomes 1250.
            clock_.set(static_cast<int32_t>(std::lround(record_.frames[i].seconds * 1000)));
            for (const engine::Happening& happening : record_.frames[i].happenings) {
                if (happening.kind == engine::Happening::Kind::Signal) {
                    const float radius = happening.reach > 1 ? 1.0f : happening.reach;
                    engine::addPulse(world_, happening.x, happening.y, radius, 1, 1, 0);
                }
            }
        }
    }
    clock_.set(static_cast<int32_t>(std::lround(frame.seconds * 1000)));
    engine::advancePulses(world_);
    // Robots are never removed from the world, so those missing from this frame have to be moved
    // away; the loop below brings the others back.
    for (auto& robot : world_.robots) {
        robot->x = 1e9f;  // out of sight unless the frame has it
    }
    for (const RecordedRobot& recorded : frame.robots) {
        engine::Robot& shown = robot(recorded.id);
        shown.x = recorded.x;
        shown.y = recorded.y;
        shown.heading = recorded.heading;
        shown.measuredHeading = recorded.heading;
        shown.advancedHeading = recorded.heading;
        shown.wallContact = (recorded.flags & record::kWallContact) != 0;
        shown.robotContact = (recorded.flags & record::kRobotContact) != 0;
    }
    for (size_t i = 0; i < world_.entities.size(); ++i) {
        // A list shorter than the entities counts the rest as gone, which also keeps the index in
        // range.
        world_.entities[i].shown = i < frame.entitiesAlive.size() && frame.entitiesAlive[i];
        world_.entities[i].alive = world_.entities[i].shown;
    }
    shown_ = index;
    anyShown_ = true;
}

}  // namespace ORVEX::formats
