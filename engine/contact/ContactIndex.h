#pragma once

#include <cstddef>

#include "engine/contact/DiscIndex.h"
#include "engine/contact/RobotGrid.h"
#include "engine/contact/TrackIndex.h"

namespace ORVEX::engine {

class World;

// The spatial indexes a World keeps for its contact tests (Contacts.h), part of the world's
// state. Every contact test asks them, and answers as the plain walk over the shapes, lights,
// entities and robots would for the world as it was at the latest update(): the engine brings
// them up to date at the start of each step, after a track is loaded and before a sensor poll
// (see Engine), and reports each robot the step moves. A world edited by hand (a test building
// a scene) is updated by whoever edited it before it is asked.
class ContactIndex {
  public:
    // Brings every index up to date with `world`: the track, light and entity indexes compare
    // the lists with what they were built from and rebuild when they changed; the robot grid
    // takes the robots' positions (RobotGrid::refresh). `world` must be the world that holds
    // this index.
    void update(const World& world);
    // The robot at `index` of the world's robot list has a new position (the step moves
    // robots one by one and reports each).
    void robotMoved(size_t index) { robots.moved(index); }
    // Marks the indexes out of date: the world's robot list, shapes, lights or entity
    // positions changed since the latest update.
    void invalidate() { current_ = false; }
    // False before the first update and after invalidate, until the next update.
    bool current() const { return current_; }

    TrackIndex track;
    RobotGrid robots;
    DiscIndex lights;
    DiscIndex entities;  // their positions; whether one is alive is read from the entity

  private:
    bool current_ = false;
};

}  // namespace ORVEX::engine
