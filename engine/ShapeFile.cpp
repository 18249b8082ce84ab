/*
 * Turns an already read data file into live objects: shape lines become owned shapes appended to
 * the target list, then cluster lines become entities scattered at random over a square. Both keep
 * file order. The clusters draw from the world's generator, so their order and the draws per
 * entity affect every later number taken from it.
 */
#include "engine/ShapeFile.h"

#include <cstdint>
#include <ostream>

#include "engine/World.h"
#include "engine/shapes/BoldLine.h"
#include "engine/shapes/Circle.h"
#include "engine/shapes/Line.h"
#include "engine/shapes/Triangle.h"

namespace ORVEX::engine {

namespace {

// Both ends are included: low 5 and high 8 give a span of 4, so r = 10 yields 5 + 10 % 4 = 7. The
// 64-bit span cannot overflow, even over the full int range.
int drawInRange(Random& random, int low, int high) {
    const int64_t span = static_cast<int64_t>(high) - static_cast<int64_t>(low) + 1;
    // Drawn before the span test, so an inverted range, which yields low, still uses up one
    // number.
    const int64_t r = random.next();
    if (span <= 0) {
        return low;
    }
    return static_cast<int>(static_cast<int64_t>(low) + r % span);
}

// Appends the cluster's entities, or none at all when they would take the world past
// kMaxEntities (reported once per world).
void addCluster(World& world, const ClusterLine& c) {
    if (c.count <= 0) {
        return;
    }
    // Comparing first keeps the unsigned subtraction from wrapping when the world is already over
    // the limit.
    const size_t room =
        world.entities.size() < kMaxEntities ? kMaxEntities - world.entities.size() : 0;
    if (static_cast<size_t>(c.count) > room) {
        if (!world.entityLimitReported && world.warnings != nullptr) {
            *world.warnings << "Entity cluster of " << c.count
                            << " left out: a world holds at most " << kMaxEntities << " entities\n";
        }
        world.entityLimitReported = true;
        return;
    }
    const float h = c.halfSize;
    for (int i = 0; i < c.count; ++i) {
        const int p = world.random.next() % 100;
        const int q = world.random.next() % 100;
        Entity entity;
        entity.value = drawInRange(world.random, c.valueMin, c.valueMax);
        entity.lifetime = drawInRange(world.random, c.lifeMin, c.lifeMax);
        const int respawn = drawInRange(world.random, c.respawnMin, c.respawnMax);
        // With c.x = 10, h = 2 and q = 75 this gives 10 - 2 + 2 * 1.5 = 11. As q stops at 99, a
        // positive h never reaches the far edge.
        entity.x = c.x - h + 2 * (static_cast<float>(q) * h / 100);
        entity.y = c.y - h + 2 * (static_cast<float>(p) * h / 100);
        entity.alive = true;
        entity.lifeTimer = DeadlineTimer(entity.lifetime);
        entity.lifeTimer.start(world.clock());
        entity.respawnTimer = DeadlineTimer(respawn);
        entity.respawnTimer.start(world.clock());
        world.entities.push_back(entity);
    }
}

std::unique_ptr<engine::Shape> makeShape(const ShapeLine& shape) {
    const auto& v = shape.values;
    switch (shape.kind) {
        case ShapeLine::Kind::Line:
            return std::make_unique<engine::Line>(v[0], v[1], v[2], v[3]);
        case ShapeLine::Kind::BoldLine:
            return std::make_unique<engine::BoldLine>(v[0], v[1], v[2], v[3]);
        case ShapeLine::Kind::Circle:
            return std::make_unique<engine::Circle>(v[0], v[1], v[2]);
        case ShapeLine::Kind::Triangle:
            return std::make_unique<engine::Triangle>(v[0], v[1], v[2], v[3]);
    }
    return nullptr;
}

}  // namespace

void applyShapeFile(World& world, const ShapeFile& file, ShapeList& target) {
    target.reserve(target.size() + file.shapes.size());
    for (const ShapeLine& shape : file.shapes) {
        target.push_back(makeShape(shape));
    }
    for (const ClusterLine& cluster : file.clusters) {
        addCluster(world, cluster);
    }
}

}  // namespace ORVEX::engine
