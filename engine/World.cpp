/*
 * Creates, finds, counts and destroys the robots a world owns. Creation takes the outline from a
 * definition cached by file name, draws a place and heading from the world's generator, then
 * assigns the next id. Adding or removing robots marks the contact indexes out of date, so they
 * need an update before the next query.
 */
#include "engine/World.h"

#include <ostream>

namespace ORVEX::engine {

World::World(Random& generator)
    : random(generator), warnings(nullptr), clock_(&ProcessClock::instance()) {}

World::~World() = default;

World& World::instance() {
    static World world;
    return world;
}

std::string World::robotFileName(int type) const {
    if (!robotDirectory.empty()) {
        return robotDirectory + "/Robot" + std::to_string(type) + ".txt";
    }
    return dataDirectory + "data/Robot/Robot" + std::to_string(type) + ".txt";
}

const ShapeFile& World::robotDefinition(int type) {
    const std::string fileName = robotFileName(type);
    const auto found = robotDefinitions_.find(fileName);
    if (found != robotDefinitions_.end()) {
        return found->second;
    }
    ShapeFile file = robotFiles ? robotFiles(fileName) : ShapeFile{};
    if (file.readError) {
        // Half a file is no outline: the robot gets none, as for a missing file.
        file = ShapeFile{};
        if (warnings != nullptr) {
            *warnings << "Cannot read robot file '" << fileName << "': robots of type " << type
                      << " have no outline\n";
        }
    } else if (file.outlineCut && warnings != nullptr) {
        *warnings << "Robot file '" << fileName << "' has more than " << kMaxOutlineShapes
                  << " shapes: the rest are left out\n";
    }
    // The blank definition of an unreadable file is stored too, so it is neither read nor reported
    // again. The returned reference stays valid when later types are added, because map insertions
    // do not move existing elements.
    return robotDefinitions_.emplace(fileName, std::move(file)).first->second;
}

int World::createRobot(int type) {
    auto robot = std::make_unique<Robot>();
    robot->bodyShapes.clear();
    robot->radius = 0.125f;
    robot->type = type;
    applyShapeFile(*this, robotDefinition(type), robot->bodyShapes);

    float cx = 0;
    float cy = 0;
    if (type >= 0 && static_cast<size_t>(type) < startPoints.size()) {
        cx = startPoints[type].x;
        cy = startPoints[type].y;
    }
    // The draws go to y, x and heading in that order; reordering them would place robots
    // differently for the same generator sequence.
    const int p = random.next() % 100;
    const int q = random.next() % 100;
    // With cx 3 and q 75, x becomes 3 - 1 + 1.5 = 3.5.
    robot->x = cx - 1 + 0.02f * static_cast<float>(q);
    robot->y = cy - 1 + 0.02f * static_cast<float>(p);
    robot->heading = 3.6f * static_cast<float>(random.next() % 100);

    robot->id = nextRobotId++;
    const int id = robot->id;
    robots.push_back(std::move(robot));
    contacts_.invalidate();
    return id;
}

Robot* World::findRobot(int id) {
    for (const auto& robot : robots) {
        // Empty entries in the list are skipped.
        if (robot && robot->id == id) {
            return robot.get();
        }
    }
    return nullptr;
}

const Robot* World::findRobot(int id) const {
    // Casting away const shares one search between both overloads; that search changes nothing in
    // the world.
    return const_cast<World*>(this)->findRobot(id);
}

size_t World::robotsOf(uint64_t controller) const {
    size_t count = 0;
    for (const auto& robot : robots) {
        if (robot && robot->controller == controller) {
            ++count;
        }
    }
    return count;
}

void World::removeAllRobots() {
    for (auto& robot : robots) {
        robot.reset();
    }
    robots.clear();
    contacts_.invalidate();
}

}  // namespace ORVEX::engine
