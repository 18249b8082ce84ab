#pragma once

#include <cassert>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Entity.h"
#include "engine/Robot.h"
#include "engine/ShapeFile.h"
#include "engine/contact/ContactIndex.h"
#include "engine/shapes/Shape.h"
#include "util/Clock.h"
#include "util/DeadlineTimer.h"
#include "util/Random.h"

namespace ORVEX::engine {

struct Light {
    float x = 0;
    float y = 0;
    float radius = 0;  // glow radius: a point at most this far from the centre is lit
};

struct StartPoint {
    float x = 0;
    float y = 0;
};

// A short-lived expanding ring shown where a signal was sent.
struct Pulse {
    DeadlineTimer timer{500};  // started on the world's clock when the pulse is created
    float progress = 0;        // of the timer at the latest advance; what the drawing shows
    bool retiring = false;     // drawn once more at full size, then removed by the next advance
    float x = 0;
    float y = 0;
    float radius = 0;  // final radius
    float red = 1;
    float green = 1;
    float blue = 1;
};

// Something an observer of the run wants to hear of that leaves no trace in the world's
// state: an entity collected, a signal sent.
struct Happening {
    enum class Kind { Collected, Signal };
    Kind kind = Kind::Collected;
    int robotId = 0;
    int code = 0;  // Collected: the entity's value; Signal: the events' code
    float x = 0;   // Collected: the entity's corner; Signal: the sender's position
    float y = 0;
    float reach = 0;  // Signal only: the squared distance it reaches, negative for all
};

// Everything the track file creates, plus the robots and the pulses. The programs use the
// one instance(); tests build their own.
class World {
  public:
    // Most robots a world holds when a controller asks for one more: beyond it every
    // controller's request to create a robot is refused, which keeps the step's cost and
    // every lookup of a robot by id bounded however fast controllers ask. Only the
    // controllers' requests are held to it (Engine::createRobot with a controller); a host
    // that builds a scene itself (the benchmarks, tests, a record's replay) calls createRobot
    // and may make more.
    static constexpr size_t kMaxRobots = 1000;
    // Most robots of one controller in the world, so that one controller cannot take the
    // whole of kMaxRobots from the others: with ten controllers connected each still has its
    // share. A controller is one connection; robots stay when it goes, still counted for the
    // world but not for the next controller on the same slot.
    static constexpr size_t kMaxRobotsPerController = 100;

    // `random` supplies entity clusters and robot placement; it must outlive the world.
    explicit World(Random& random = processRandom());
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The process-wide world, created empty on first use and drawing from processRandom().
    static World& instance();

    // Builds a robot of `type` (outline from the definition file of that type, placed at
    // random near start point `type`, or near (0, 0) when there is none), appends it to
    // `robots` and returns its id. A missing definition file gives a robot without outline;
    // so does one that cannot be read, which is reported on `warnings` once.
    int createRobot(int type);
    // The definition file of robot type `type` as read by the first robot of that type: each
    // file is read once per world, so a change to it shows only in a new run.
    const ShapeFile& robotDefinition(int type);
    // The first robot with this id, or nullptr. The robot stays owned by the world.
    Robot* findRobot(int id);
    const Robot* findRobot(int id) const;
    // Destroys every robot; the id counter keeps its value, so ids are never reused.
    // createRobot and removeAllRobots mark the contact indexes out of date.
    void removeAllRobots();
    // How many robots of `robots` were made for `controller` (Robot::controller).
    size_t robotsOf(uint64_t controller) const;

    // Name of the definition file of robot type `type`: robotDirectory + "/Robot" + type +
    // ".txt" when robotDirectory is set, else dataDirectory + "data/Robot/Robot" + type + ".txt".
    std::string robotFileName(int type) const;

    // The clock every timer of the world reads (entity lifetimes, pulses): the process clock
    // unless a host hands in another one, which must outlive the world or be replaced first.
    const Clock& clock() const { return *clock_; }
    void setClock(const Clock& clock) { clock_ = &clock; }

    // The spatial indexes behind the contact tests of Contacts.h, for a query. They answer for
    // the world as of their latest update (see ContactIndex); asking them while they are out
    // of date is the caller's fault, checked in debug builds.
    const ContactIndex& contacts() const {
        assert(contacts_.current() && "contact index asked while out of date");
        return contacts_;
    }
    // The same indexes, to update them, report a moved robot or mark them out of date.
    ContactIndex& mutableContacts() { return contacts_; }

    ShapeList shapes;                     // track shapes, in file order
    std::vector<Light> lights;            // in file order
    std::vector<StartPoint> startPoints;  // index N: start area of robot type N
    std::vector<Entity> entities;
    std::vector<Pulse> pulses;  // advanced and retired by advancePulses, drawn by the scene
    size_t pulsesShown = 0;     // how many pulses, from the front, the drawing shows
    std::vector<std::unique_ptr<Robot>> robots;  // in creation order
    int nextRobotId = 0;                         // id of the next robot created
    // Prefix of the robot definition files' relative path; empty means the working directory.
    std::string dataDirectory;
    // Folder of the robot definition files; when empty, dataDirectory + "data/Robot".
    std::string robotDirectory;
    // Reads the robot definition file of the given name (the formats layer's readRobotFiles
    // sets it). Unset: every robot is made without an outline, as for a missing file.
    std::function<ShapeFile(const std::string& fileName)> robotFiles;
    int64_t frameCount = 0;       // frames advanced since the world was made
    double simulatedSeconds = 0;  // simulated time those frames stood for
    // Happenings since the observer last took them; only kept while `keepHappenings` is set
    // (by an observer that empties the list every frame), so a plain run collects nothing.
    bool keepHappenings = false;
    std::vector<Happening> happenings;
    Random& random;
    // Where the world reports data files it cannot use (one line each); null (the default)
    // for silence. The programs point it at their standard error.
    std::ostream* warnings;
    bool entityLimitReported = false;  // the entity limit was reported on `warnings`

  private:
    ContactIndex contacts_;
    const Clock* clock_;
    std::map<std::string, ShapeFile> robotDefinitions_;  // by file name
};

}  // namespace ORVEX::engine
