// The fast contact tests against the plain ones they replace: the windowed segment test
// against the sampled one, the track grid and the robot grid against walking the lists.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/World.h"
#include "engine/contact/Contacts.h"
#include "engine/contact/RayProbe.h"
#include "engine/contact/SegmentContact.h"
#include "engine/shapes/BoldLine.h"
#include "engine/shapes/Circle.h"
#include "engine/shapes/Line.h"
#include "engine/shapes/SegmentTest.h"
#include "tests/engine/WorldTestSupport.h"

namespace ORVEX::engine {
namespace {

using engine::Disc;
using engine::sampledSegmentTouches;

// Uniform float in [low, high] from a 64-bit generator (the world's Random is too coarse).
class Draw {
  public:
    explicit Draw(uint64_t seed) : state_(seed) {}
    double unit() {
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(state_ >> 11) / 9007199254740992.0;
    }
    float between(double low, double high) {
        return static_cast<float>(low + (high - low) * unit());
    }
    int below(int n) { return static_cast<int>(unit() * n); }

  private:
    uint64_t state_;
};

// Sample i of the segment as the sampled test computes it.
void sampleAt(float x1, float y1, float x2, float y2, float r, int i, float& sx, float& sy) {
    const int n = static_cast<int>(engine::floatDistance(x1, y1, x2, y2) / r + 1.0f);
    const float stepX = (x2 - x1) / static_cast<float>(n);
    const float stepY = (y2 - y1) / static_cast<float>(n);
    sx = x1;
    sy = y1;
    for (int k = 0; k < i && k < n - 1; ++k) {
        sx += stepX;
        sy += stepY;
    }
}

TEST(SegmentContact, AgreesWithTheSampledTestAtItsEdges) {
    // Discs whose rim passes exactly through a sample (found), one float step inside or
    // outside of it, and discs grazing the segment between two samples (not found), on
    // segments of many lengths and at coordinates up to 1e5, where the float additions of
    // the samples drift far from the exact segment.
    Draw draw(1);
    int found = 0, missed = 0;
    for (int trial = 0; trial < 400000; ++trial) {
        const double scale = std::pow(10.0, draw.between(-2, 5));
        const float ox = draw.between(-scale, scale), oy = draw.between(-scale, scale);
        const float length = static_cast<float>(std::pow(10.0, draw.between(-3, 1)));
        const float a = draw.between(0, 6.2832);
        const float x1 = ox, y1 = oy;
        const float x2 = ox + length * std::cos(a), y2 = oy + length * std::sin(a);
        const float r = length / draw.between(0.3, 300);
        float sx, sy;
        sampleAt(x1, y1, x2, y2, r, draw.below(400), sx, sy);
        Disc disc;
        const float b = draw.between(0, 6.2832);
        switch (trial % 3) {
            case 0: {  // rim through the sample
                disc.x = sx + r * std::cos(b);
                disc.y = sy + r * std::sin(b);
                disc.radius = engine::floatDistance(sx, sy, disc.x, disc.y);
                if (trial % 2) {
                    disc.radius = std::nextafter(disc.radius, trial % 4 == 1 ? 0.0f : 1e30f);
                }
                break;
            }
            case 1: {  // grazing: half a spacing past the sample, just off the segment
                const float spacing = length / (length / r + 1);
                const float along = 0.5f * spacing;
                const float off = r * draw.between(0.5, 1.0);
                disc.x = sx + along * std::cos(a) - off * std::sin(a);
                disc.y = sy + along * std::sin(a) + off * std::cos(a);
                disc.radius = r;
                break;
            }
            default:  // anywhere near the segment
                disc.x = draw.between(std::min(x1, x2) - 2 * r, std::max(x1, x2) + 2 * r);
                disc.y = draw.between(std::min(y1, y2) - 2 * r, std::max(y1, y2) + 2 * r);
                disc.radius = r;
                break;
        }
        if (!(engine::floatDistance(x1, y1, x2, y2) / disc.radius < 1e5f)) {
            continue;  // a rim rounded to almost nothing: too many samples to walk
        }
        const bool expected = sampledSegmentTouches(x1, y1, x2, y2, disc);
        ASSERT_EQ(segmentTouches(x1, y1, x2, y2, disc), expected)
            << std::hexfloat << "segment " << x1 << " " << y1 << " " << x2 << " " << y2 << " disc "
            << disc.x << " " << disc.y << " " << disc.radius;
        (expected ? found : missed) += 1;
    }
    // Both answers must be common, or the cases do not sit on the edge.
    EXPECT_GT(found, 100000);
    EXPECT_GT(missed, 100000);
}

TEST(SegmentContact, AgreesOnDegenerateInputs) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float tiny = std::numeric_limits<float>::denorm_min();
    struct Case {
        float x1, y1, x2, y2;
        Disc disc;
    };
    const Case cases[] = {
        {0, 0, 1, 0, {0.5f, 0.05f, 0.1f}},          // touches
        {0, 0, 1, 0, {0.5f, 0.2f, 0.1f}},           // clear of it
        {0, 0, 1, 0, {1, 0, 0.125f}},               // centred on P2, which is not sampled
        {0, 0, 1, 0, {0.5f, 0, 0}},                 // radius 0
        {0, 0, 1, 0, {0.5f, 0, -1}},                // negative radius
        {0, 0, 1, 0, {0.5f, 0, nan}},               // radius not a number
        {0, 0, 1, 0, {0.5f, 0, inf}},               // infinite radius
        {0, 0, 1, 0, {inf, 0, inf}},                // both infinite: one sample, distance inf
        {0, 0, 1, 0, {nan, 0, 0.1f}},               // centre not a number
        {2, 2, 2, 2, {2.05f, 2, 0.1f}},             // zero length, near
        {2, 2, 2, 2, {2.2f, 2, 0.1f}},              // zero length, far
        {0, 0, tiny, tiny, {0, 0, tiny}},           // subnormal everything
        {1e20f, 0, 1e20f, 1, {1e20f, 0.5f, 0.1f}},  // beyond the windowed range
        {0, 0, 1000, 0, {500, 0, 1e-4f}},           // more samples than the window handles
        {-1e6f, 3, 1e6f, 3.5f, {0.1f, 3.2f, 0.125f}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(segmentTouches(c.x1, c.y1, c.x2, c.y2, c.disc),
                  sampledSegmentTouches(c.x1, c.y1, c.x2, c.y2, c.disc))
            << c.x1 << " " << c.y1 << " " << c.x2 << " " << c.y2 << " disc " << c.disc.x << " "
            << c.disc.y << " " << c.disc.radius;
    }
    // Infinite end points: the sampled test walks 2^31 samples of which only P1 is finite
    // (checked against it once, too slow to keep); the windowed test looks at P1 alone.
    struct Infinite {
        float x1, y1, x2, y2;
        Disc disc;
        bool touches;
    };
    const Infinite infinite[] = {
        {0, 0, 1, inf, {0.5f, 0, 0.1f}, false},    {0, 0, 1, inf, {0, 0.05f, 0.1f}, true},
        {0, 0, -inf, inf, {0, 0.05f, 0.1f}, true}, {inf, 0, 1, 0, {1, 0, 0.1f}, false},
        {0, 0, inf, 0, {inf, 0, 0.1f}, false},
    };
    for (const Infinite& c : infinite) {
        EXPECT_EQ(segmentTouches(c.x1, c.y1, c.x2, c.y2, c.disc), c.touches)
            << c.x1 << " " << c.y1 << " " << c.x2 << " " << c.y2;
    }
}

// The plain walk the track index replaces.
bool walk(const World& world, const Disc& disc, bool solid) {
    for (const auto& shape : world.shapes) {
        if (shape && shape->solid == solid && shape->intersects(disc)) {
            return true;
        }
    }
    return false;
}

// Random segments of both flags (some flipped against their kind), a circle and a null
// entry, spread over a box of `size`.
void randomTrack(World& world, Draw& draw, float size, int count) {
    world.shapes.clear();
    for (int i = 0; i < count; ++i) {
        const float x = draw.between(-size, size), y = draw.between(-size, size);
        const float length = draw.between(0, size / 2);
        const float a = draw.between(0, 6.2832);
        const float x2 = x + length * std::cos(a), y2 = y + length * std::sin(a);
        std::unique_ptr<engine::Shape> shape;
        if (i % 3 == 0) {
            shape = std::make_unique<engine::BoldLine>(x, y, x2, y2);
        } else {
            shape = std::make_unique<engine::Line>(x, y, x2, y2);
        }
        if (i % 7 == 0) {
            shape->solid = !shape->solid;
        }
        world.shapes.push_back(std::move(shape));
    }
    world.shapes.push_back(std::make_unique<engine::Circle>(0, 0, size));
    world.shapes.push_back(nullptr);
}

TEST(TrackIndex, AnswersAsTheWalkOverEveryShape) {
    // Tracks of several sizes (from a grid of a few cells to one that needs coarser cells),
    // discs of the radii the simulation uses and others, and each track edited in place
    // between two rounds of queries.
    Draw draw(2);
    struct Track {
        float size;
        int queries;  // the walk costs length / radius samples per segment
    };
    for (const Track track :
         {Track{0.5f, 20000}, Track{3, 20000}, Track{40, 2000}, Track{3000, 100}}) {
        const float size = track.size;
        World world;
        randomTrack(world, draw, size, 60);
        for (int round = 0; round < 3; ++round) {
            testing::indexContacts(world);
            for (int q = 0; q < track.queries; ++q) {
                const float radii[] = {0.03f, 0.05f, 0.07f, 0.125f, 0.25f, 0.4f, 0.01f};
                const Disc disc{draw.between(-1.2 * size, 1.2 * size),
                                draw.between(-1.2 * size, 1.2 * size), radii[q % 7]};
                const bool solid = q % 2 == 0;
                ASSERT_EQ(world.contacts().track.touches(disc, solid), walk(world, disc, solid))
                    << "size " << size << " round " << round << " disc " << disc.x << " " << disc.y
                    << " " << disc.radius;
            }
            // Edits the next update must notice: a moved end point, a flipped flag, a shape
            // replaced by one of another kind, one more shape.
            auto* line = dynamic_cast<engine::Line*>(world.shapes[1].get());
            ASSERT_NE(line, nullptr);
            line->x2 = line->x1 + size / 3;
            world.shapes[2]->solid = !world.shapes[2]->solid;
            world.shapes[4] = std::make_unique<engine::BoldLine>(0, 0, size / 4, size / 5);
            world.shapes.push_back(std::make_unique<engine::Line>(-size, 0, size, 0));
        }
    }
}

TEST(TrackIndex, RaysStopAtTheSameProbeAsProbeByProbe) {
    // firstBlockedProbe picks the walls and robots near the whole ray first; the plain walk
    // asks every probe about every shape and robot.
    Draw draw(3);
    World world;
    randomTrack(world, draw, 2.5f, 40);
    for (int i = 0; i < 30; ++i) {
        testing::placeRobot(world, draw.between(-2.5, 2.5), draw.between(-2.5, 2.5));
    }
    testing::indexContacts(world);
    int blocked = 0;
    for (int q = 0; q < 20000; ++q) {
        RayProbes ray;
        ray.x = draw.between(-3, 3);
        ray.y = draw.between(-3, 3);
        const float a = draw.between(0, 6.2832);
        ray.c = std::cos(a);
        ray.s = std::sin(a);
        ray.range = draw.between(0, 2);
        ray.count = q % 3 == 0 ? 40 : 20 + q % 11;
        ray.radius = q % 2 ? 0.05f : 0.03f;
        const int ownId = q % 30;
        int expected = ray.count;
        for (int i = 0; i < ray.count; ++i) {
            if (walk(world, ray.probe(i), true) ||
                touchesRobot(ray.probe(i), world.robots, ownId)) {
                expected = i;
                break;
            }
        }
        ASSERT_EQ(firstBlockedProbe(world, ray, ownId), expected) << "query " << q;
        blocked += expected < ray.count;
    }
    EXPECT_GT(blocked, 5000);
    EXPECT_LT(blocked, 15000);
}

TEST(RobotGrid, AnswersAsTheWalkWhileRobotsMove) {
    // Robots in clusters and spread out, a few far away or with odd radii; after every move
    // reported with moved() the grid answers as touchesRobot.
    Draw draw(4);
    World world;
    for (int i = 0; i < 80; ++i) {
        const float spread = i < 40 ? 0.4f : 5.0f;
        Robot& robot = testing::placeRobot(world, draw.between(-spread, spread),
                                           draw.between(-spread, spread));
        if (i % 13 == 0) {
            robot.radius = 0.6f;
        }
    }
    world.robots[5]->x = 1e7f;  // beyond the grid
    world.robots[6]->y = std::numeric_limits<float>::quiet_NaN();
    world.robots.push_back(nullptr);
    RobotGrid grid;
    grid.build(world.robots);
    for (int step = 0; step < 4000; ++step) {
        const size_t moving = static_cast<size_t>(draw.below(80));
        world.robots[moving]->x += draw.between(-0.7, 0.7);
        world.robots[moving]->y += draw.between(-0.7, 0.7);
        grid.moved(moving);
        for (int q = 0; q < 10; ++q) {
            const Disc disc{draw.between(-6, 6), draw.between(-6, 6), draw.between(0, 0.3)};
            const int ownId = draw.below(90) - 5;
            ASSERT_EQ(grid.touches(disc, ownId), touchesRobot(disc, world.robots, ownId))
                << "step " << step;
        }
    }
    world.robots[7]->x = 1e7f;  // out of the grid by a move
    grid.moved(7);
    const Disc there{1e7f, world.robots[7]->y, 0.1f};
    EXPECT_TRUE(grid.touches(there, -1));
    EXPECT_FALSE(grid.touches(there, world.robots[7]->id));
}

}  // namespace
}  // namespace ORVEX::engine
