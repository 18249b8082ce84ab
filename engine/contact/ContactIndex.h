#pragma once

#include "engine/contact/DiscIndex.h"
#include "engine/contact/RobotGrid.h"
#include "engine/contact/TrackIndex.h"

namespace ORVEX::engine {

class World;

// The spatial indexes a World keeps for its contact tests (Contacts.h). They are caches:
// every test answers as the plain walk over the shapes and robots would, and uses an index
// only while a ContactScope is open on the world.
struct ContactIndex {
    TrackIndex track;
    RobotGrid robots;
    DiscIndex lights;
    DiscIndex entities;  // their positions; whether one is alive is read from the entity
    int depth = 0;       // open scopes
};

// Opens fast contact tests on `world` for the lifetime of the object. The outermost scope
// brings the track, light and entity indexes up to date with world.shapes, world.lights and
// the entities' positions (a comparison of the lists, or a rebuild when they changed); with
// `indexRobots` the scope also indexes the robots, and the robot list must not change while it is
// open (positions may, reported through RobotGrid::moved). Inner scopes share what the outer ones
// prepared. The track shapes, the lights and the entities' positions (not their life cycles) must
// not change while any scope is open.
class ContactScope {
  public:
    explicit ContactScope(const World& world, bool indexRobots = false);
    ~ContactScope();
    ContactScope(const ContactScope&) = delete;
    ContactScope& operator=(const ContactScope&) = delete;

  private:
    ContactIndex& index_;
    bool indexedRobots_ = false;
};

}  // namespace ORVEX::engine
