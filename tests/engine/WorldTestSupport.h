#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "engine/Robot.h"
#include "engine/World.h"

namespace ORVEX::engine::testing {

// A fresh directory that is removed with everything in it when the object goes.
class TempDir {
  public:
    TempDir() {
        // A name nobody else has made: create_directory fails for an existing one.
        const std::filesystem::path base = std::filesystem::temp_directory_path();
        std::random_device seed;
        for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
            const std::filesystem::path candidate =
                base / ("orvex-world-" + std::to_string(seed()));
            std::error_code error;
            if (std::filesystem::create_directory(candidate, error)) {
                path_ = candidate.string();
            }
        }
        if (path_.empty()) {
            ADD_FAILURE() << "no temporary directory";
        }
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The directory with a trailing slash, usable as a path prefix.
    std::string prefix() const { return path_ + "/"; }

    // Writes `content` to the relative path (creating folders) and returns the full path.
    std::string write(const std::string& relative, const std::string& content) const {
        const std::filesystem::path full = std::filesystem::path(path_) / relative;
        std::filesystem::create_directories(full.parent_path());
        std::ofstream(full, std::ios::binary) << content;
        return full.string();
    }

  private:
    std::string path_;
};

// Appends a robot of collision radius 0.125 at (x, y) with `heading` and the world's next
// id, as createRobot would, but without random placement.
inline Robot& placeRobot(World& world, float x, float y, float heading = 0) {
    auto robot = std::make_unique<Robot>();
    robot->radius = 0.125f;
    robot->x = x;
    robot->y = y;
    robot->heading = heading;
    robot->id = world.nextRobotId++;
    world.robots.push_back(std::move(robot));
    return *world.robots.back();
}

// Brings the world's contact indexes up to date after the test has built or edited the world
// by hand, as the engine does before every step and sensor poll; returns the world.
inline World& indexContacts(World& world) {
    world.mutableContacts().update(world);
    return world;
}

// An alive entity with its corner at (x, y), never vanishing by itself.
inline Entity entityAt(float x, float y, int value) {
    Entity entity;
    entity.x = x;
    entity.y = y;
    entity.value = value;
    return entity;
}

// The folder the simulator runs in, holding the shipped track and robot files.
inline std::string assetsDirectory() {
    return std::string(ORVEX_SOURCE_DIR) + "/assets/";
}

}  // namespace ORVEX::engine::testing
