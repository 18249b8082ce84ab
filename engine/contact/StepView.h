#pragma once

#include <cstddef>
#include <vector>

#include "engine/Entity.h"
#include "engine/contact/RobotGrid.h"
#include "engine/contact/TrackIndex.h"

namespace ORVEX::engine {

// What a contact query of a sensor sees of a step whose moves are all done before any sensor
// measures (the parallel step of Simulation.h): the world as the robot at place `order` of
// the step's order would have seen it had the robots moved and measured one by one. Robots
// before it and itself stand where they moved to, robots after it where they were (the robot
// grid keeps both, see RobotGrid); an entity collected in the step is still alive for the
// places before its collector's. The default view, kAfterStep with nothing recorded, sees the
// world as it is. `trackScratch` (null: the track index's own) takes what the track queries
// write, so that threads measuring at once each pass their own.
struct StepView {
    int order = RobotGrid::kAfterStep;
    // Per entity of the world: the place of the robot that collected it in this step, or -1.
    const std::vector<int>* collectedBy = nullptr;
    TrackIndex::Scratch* trackScratch = nullptr;

    // Whether entity `i` of the world, `entity`, is alive in this view.
    bool alive(const Entity& entity, size_t i) const {
        return entity.alive || (collectedBy != nullptr && (*collectedBy)[i] > order);
    }
};

}  // namespace ORVEX::engine
