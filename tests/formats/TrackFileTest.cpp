/*
 * Checks how the text of a track file becomes shapes, lights, start points and entities of a
 * world, and how a robot's shape file becomes a list of shapes. The tests mostly write a small
 * text to a temporary folder, load it and compare the text that describe makes of the world.
 * Entities are not in that text, so the cluster tests look at their fields instead. Where random
 * draws matter, a second generator with the same seed repeats them in the same order, so a changed
 * number or order of draws shows up as a difference.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "engine/contact/Contacts.h"
#include "engine/shapes/BoldLine.h"
#include "engine/shapes/Circle.h"
#include "engine/shapes/Line.h"
#include "engine/shapes/Triangle.h"
#include "formats/TrackFile.h"
#include "tests/engine/WorldTestSupport.h"

namespace ORVEX::formats {
namespace {

using engine::testing::TempDir;

// One line per object of the world, in a fixed order: shapes, lights, start points.
std::string describe(const engine::World& world) {
    // Each object ends with a space, so an expected text does too. Entities are left out and have
    // to be checked separately. Numbers print with the stream's default six digits, which shows a
    // float such as 0.8f as 0.8.
    std::ostringstream out;
    for (const auto& shape : world.shapes) {
        if (auto* l = dynamic_cast<const engine::Line*>(shape.get())) {
            out << "line(" << l->x1 << "," << l->y1 << "," << l->x2 << "," << l->y2 << ")";
        } else if (auto* b = dynamic_cast<const engine::BoldLine*>(shape.get())) {
            out << "bold(" << b->x1 << "," << b->y1 << "," << b->x2 << "," << b->y2 << ")";
        } else if (auto* c = dynamic_cast<const engine::Circle*>(shape.get())) {
            out << "circle(" << c->x << "," << c->y << "," << c->radius << ")";
        } else if (auto* t = dynamic_cast<const engine::Triangle*>(shape.get())) {
            out << "tri(" << t->x << "," << t->y << "," << t->width << "," << t->length << ")";
        }
        // A tilde marks a shape that is not solid, as with the bold line in the cases below. A
        // shape of a kind not tested for above would add only this mark and the space.
        out << (shape->solid ? "" : "~") << " ";
    }
    for (const engine::Light& l : world.lights) {
        out << "light(" << l.x << "," << l.y << "," << l.radius << ") ";
    }
    for (const engine::StartPoint& s : world.startPoints) {
        out << "start(" << s.x << "," << s.y << ") ";
    }
    return out.str();
}

TEST(TrackFile, ReadsLinesAsTheFormatSays) {
    struct Case {
        const char* what;
        std::string text;
        const char* world;
    };
    // Keywords count only at the very start of a line and in their exact case: Light and shape are
    // read, Shape is not. A number is read as far as it goes and is 0 if it does not start as one:
    // abc gives 0, 1x gives 1, 2e1 gives 20. The same rule ends the field 1\r2 at the carriage
    // return, which leaves 1. A missing field is 0 too.
    const Case cases[] = {
        {"first line EOF", "EOF\nshape=line,0,0,1,1\nLight=1,1,1\n", ""},
        {"lines after EOF", "shape=line,0,0,1,1\nEOF\nshape=line,2,2,3,3\ncreate=1,1\n",
         "line(0,0,1,1) "},
        {"capital keyword", "Shape=line,0,0,1,1\n", ""},
        {"spaces everywhere", "shape = line , 0 , 0 , 1 , 1\n", "line(0,0,1,1) "},
        {"missing fields", "shape=line,0,0\n", "line(0,0,0,0) "},
        {"tab before keyword", "\tshape=line,0,0,1,1\n", ""},
        {"tab before a number", "shape=line,\t1,2,3,4\n", "line(1,2,3,4) "},
        {"start points in order", "create=1,2\ncreate=3,4\n", "start(1,2) start(3,4) "},
        {"carriage returns", "shape=bold_line,0,0,1,0\r\nLight=2,1.5,0.8\r\n",
         "bold(0,0,1,0)~ light(2,1.5,0.8) "},
        {"circle without radius", "shape=circle,1,2\n", "circle(1,2,0) "},
        {"triangle", "shape=tri,0,0,0.2,0.3\n", "tri(0,0,0.2,0.3) "},
        {"unknown kinds", "shape=square,0,0,1\nentity=blob,0,0\nwall=0,0,1,1\n", ""},
        {"malformed numbers", "shape=line,abc,1x,2e1,-.5\n", "line(0,1,20,-0.5) "},
        {"comments and blank lines", "# walls\n\nshape=line,0,0,1,1 \n#EOF\n", "line(0,0,1,1) "},
        {"no line end at the end", "shape=line,0,0,1,1", "line(0,0,1,1) "},
        {"carriage return inside a field", "create=1\r2,3\n", "start(1,3) "},
    };
    for (const Case& c : cases) {
        TempDir dir;
        engine::World world;
        // A line that is not understood is no failure: the load returns true for each of these
        // texts, even where nothing of it reaches the world.
        ASSERT_TRUE(loadTrack(world, dir.write("track.txt", c.text))) << c.what;
        EXPECT_EQ(describe(world), c.world) << c.what;
        EXPECT_TRUE(world.entities.empty()) << c.what;
    }
}

TEST(TrackFile, MissingFileFailsAndChangesNothing) {
    engine::World world;
    // The light is there before the load, so a failed load that cleared or replaced the world's
    // contents would be noticed.
    world.lights.push_back({1, 2, 3});
    EXPECT_FALSE(loadTrack(world, "/nonexistent/track.txt"));
    engine::ShapeList shapes;
    EXPECT_FALSE(readShapeFile(world, "/nonexistent/robot.txt", shapes));
    EXPECT_EQ(describe(world), "light(1,2,3) ");
}

// A folder opens as a file but every read of it fails: the load reports that by its result,
// with no exception, and the world stays as it was.
TEST(TrackFile, UnreadableFileFailsAndChangesNothing) {
#ifdef _WIN32
    // The unreadable file is a folder of that name: Windows refuses to open a folder as a
    // file at all, so the readers take it for a missing file.
    GTEST_SKIP() << "a folder cannot be opened as a file on Windows";
#endif
    TempDir dir;
    // Writing a file inside it is what creates the folder that is then read as if it were a file.
    dir.write("folder/inner.txt", "shape=line,0,0,1,1\n");
    engine::World world;
    world.lights.push_back({1, 2, 3});
    const std::string folder = dir.prefix() + "folder";
    EXPECT_FALSE(loadTrack(world, folder));
    engine::ShapeList shapes;
    EXPECT_FALSE(readShapeFile(world, folder, shapes));
    EXPECT_TRUE(shapes.empty());
    EXPECT_EQ(describe(world), "light(1,2,3) ");
    const engine::ShapeFile read = readShapeLines(folder);
    // The open itself succeeds on a folder, so readError is what tells this result from that of an
    // empty file.
    EXPECT_TRUE(read.opened);
    EXPECT_TRUE(read.readError);
}

// A UTF-8 byte-order mark before the first line is skipped: the line counts. One anywhere
// else is text of its line, which then is no keyword.
TEST(TrackFile, AByteOrderMarkBeforeTheFirstLineIsSkipped) {
    TempDir dir;
    // A hex escape takes in as many hex digits as follow it, so the text after the mark must not
    // begin with a letter from a to f: create would lose its first letter to the escape, Light
    // does not.
    dir.write("track.txt", "\xEF\xBB\xBFLight = 1, 2, 3\n\xEF\xBB\xBFLight = 4, 5, 6\n");
    engine::World world;
    EXPECT_TRUE(loadTrack(world, dir.prefix() + "track.txt"));
    EXPECT_EQ(describe(world), "light(1,2,3) ");
}

// A world holds at most kMaxEntities: a cluster that would pass it is left out whole and
// reported once, and the load goes on.
TEST(TrackFile, ClustersPastTheEntityLimitAreLeftOut) {
    TempDir dir;
    engine::World world;
    std::ostringstream warnings;
    world.warnings = &warnings;
    // The count is checked against the room left. The first cluster is too large by itself, 99999
    // fits, 2 more would make 100001 and is left out, and 1 more makes exactly 100000. The line
    // after them shows that reading goes on.
    ASSERT_TRUE(loadTrack(world, dir.write("t.txt",
                                           "entity=cluster,0,0,1,2147483647,0,0,0,0,1,1\n"
                                           "entity=cluster,0,0,1,99999,0,0,0,0,1,1\n"
                                           "entity=cluster,0,0,1,2,0,0,0,0,1,1\n"
                                           "entity=cluster,0,0,1,1,0,0,0,0,1,1\n"
                                           "shape=line,0,0,1,1\n")));
    EXPECT_EQ(world.entities.size(), engine::kMaxEntities);
    EXPECT_EQ(describe(world), "line(0,0,1,1) ");
    // Two clusters are left out, but only the first one is reported.
    EXPECT_EQ(warnings.str(),
              "Entity cluster of 2147483647 left out: a world holds at most 100000 entities\n");
}

TEST(TrackFile, ShapeFileSkipsLightsAndStartPoints) {
    TempDir dir;
    engine::World world;
    engine::ShapeList body;
    // The shapes go into this list and not into the world, which is used here to show that it
    // stays empty.
    ASSERT_TRUE(readShapeFile(
        world, dir.write("r.txt", "Light=1,1,1\ncreate=0,0\nshape=circle,0,0,0.125\n"), body));
    ASSERT_EQ(body.size(), 1u);
    EXPECT_TRUE(world.lights.empty());
    EXPECT_TRUE(world.startPoints.empty());
    EXPECT_TRUE(world.shapes.empty());
}

TEST(TrackFile, LoadReplacesTrackShapes) {
    TempDir dir;
    engine::World world;
    // This line must be gone after the load: a successful load replaces the shapes of the world
    // and does not add to them.
    world.shapes.push_back(std::make_unique<engine::Line>(9, 9, 9, 9));
    ASSERT_TRUE(loadTrack(world, dir.write("t.txt", "shape=line,0,0,1,1\n")));
    EXPECT_EQ(describe(world), "line(0,0,1,1) ");
}

// A line longer than a pass accepts is skipped as a whole: neither read nor split into
// further lines, and reading goes on with the next line.
TEST(TrackFile, OverlongLinesAreSkippedWhole) {
    // Fills the line with spaces up to the given length, so its fields stay the same and only the
    // length decides whether it is read.
    auto padded = [](std::string line, size_t length) {
        line.resize(length, ' ');
        return line;
    };
    struct Case {
        const char* what;
        std::string text;
        const char* world;
    };
    // Lights and shapes have different limits: a light is read up to 999 characters and a shape up
    // to 1023. The carriage return of a CR LF line end does not count. In the tail and EOF cases a
    // reader that cut long lines into pieces would take the rest for a line of its own, adding a
    // shape or ending the load early.
    const Case cases[] = {
        {"light of 999 characters", padded("Light=1,2,3", 999) + "\n", "light(1,2,3) "},
        {"light of 1000 characters", padded("Light=1,2,3", 1000) + "\n", ""},
        {"light of 999 characters and CR LF", padded("Light=1,2,3", 999) + "\r\n", "light(1,2,3) "},
        {"shape of 1023 characters", padded("shape=line,0,0,1,1", 1023) + "\n", "line(0,0,1,1) "},
        {"shape of 1024 characters", padded("shape=line,0,0,1,1", 1024) + "\n", ""},
        {"tail that looks like a line", padded("#", 1024) + "shape=line,5,5,6,6\ncreate=1,1\n",
         "start(1,1) "},
        {"EOF beyond the limit", padded("#", 1100) + "EOF\nshape=line,0,0,1,1\n", "line(0,0,1,1) "},
        {"huge line without line end", "create=1,1\n" + std::string(1 << 20, 'x'), "start(1,1) "},
    };
    for (const Case& c : cases) {
        TempDir dir;
        engine::World world;
        ASSERT_TRUE(loadTrack(world, dir.write("t.txt", c.text))) << c.what;
        EXPECT_EQ(describe(world), c.world) << c.what;
    }
}

TEST(TrackFile, ClusterOfFixedValues) {
    TempDir dir;
    engine::World world;
    // Taken before the load, so it is a lower bound: the clock may move on until the timers are
    // set, and the deadline is therefore compared with at least, not equal.
    const int32_t before = processClockMs();
    // After x, y, half side and count come pairs of minimum and maximum for lifetime, respawn
    // delay and value. Equal ends fix the result whatever is drawn.
    ASSERT_TRUE(loadTrack(world, dir.write("t.txt", "entity=cluster,0,0,1,3,0,0,1000,1000,5,5\n")));
    ASSERT_EQ(world.entities.size(), 3u);
    for (const engine::Entity& e : world.entities) {
        EXPECT_TRUE(e.alive);
        EXPECT_EQ(e.value, 5);
        EXPECT_EQ(e.lifetime, 0);
        EXPECT_EQ(e.respawnTimer.interval, 1000);
        EXPECT_GE(e.respawnTimer.deadline, before + 1000);
        EXPECT_EQ(e.lifeTimer.interval, 0);
    }
}

// Five draws per entity, in the order p, q, value, lifetime, respawn delay; x takes q.
TEST(TrackFile, ClusterDrawsInOrder) {
    TempDir dir;
    // The world draws from this very generator and not from a copy, which the comparison at the
    // end of the test relies on.
    Random random(12345);
    engine::World world(random);
    ASSERT_TRUE(
        loadTrack(world, dir.write("t.txt", "entity=cluster,2,-1,0.5,4,100,900,10,20,-3,3\n")));
    ASSERT_EQ(world.entities.size(), 4u);
    Random replay(12345);
    for (const engine::Entity& e : world.entities) {
        // These calls must stay in the order in which the load draws, p before q, or the values
        // that follow no longer match.
        const int p = replay.next() % 100;
        const int q = replay.next() % 100;
        // A range includes both ends, so the divisor is maximum - minimum + 1: 3 - (-3) + 1 = 7
        // here, 801 for the lifetime and 11 for the delay.
        EXPECT_EQ(e.value, -3 + replay.next() % 7);
        EXPECT_EQ(e.lifetime, 100 + replay.next() % 801);
        EXPECT_EQ(e.respawnTimer.interval, 10 + replay.next() % 11);
        // Spreads q from 0 to 99 over the square in steps of a hundredth of its side: q = 25 gives
        // 2 - 0.5 + 0.25 = 1.75. The comparison is exact, so the order of the float operations
        // matters too.
        EXPECT_EQ(e.x, 2.0f - 0.5f + 2 * (static_cast<float>(q) * 0.5f / 100));
        EXPECT_EQ(e.y, -1.0f - 0.5f + 2 * (static_cast<float>(p) * 0.5f / 100));
    }
    // The next numbers agree only if the load made exactly five draws for each entity.
    EXPECT_EQ(random.next(), replay.next());
}

TEST(TrackFile, ClusterCornersStayInTheirSquare) {
    TempDir dir;
    engine::World world;
    ASSERT_TRUE(
        loadTrack(world, dir.write("t.txt", "entity=cluster,0,0,1,200,100,100,100,100,0,0\n")));
    ASSERT_EQ(world.entities.size(), 200u);
    for (const engine::Entity& e : world.entities) {
        EXPECT_GE(e.x, -1.0f);
        // The largest draw is 99, so the far edge is never reached: -1 + 2 * 99 / 100 = 0.98. The
        // small addition allows for float rounding.
        EXPECT_LE(e.x, 0.98f + 1e-6f);
        EXPECT_GE(e.y, -1.0f);
        EXPECT_LE(e.y, 0.98f + 1e-6f);
        EXPECT_EQ(e.lifetime, 100);
        EXPECT_EQ(e.value, 0);
    }
}

// A range whose maximum is below its minimum gives its minimum; the draws still happen.
TEST(TrackFile, ClusterWithInvertedRanges) {
    TempDir dir;
    Random random(99);
    engine::World world(random);
    // Only the first cluster adds entities: a count of 0 or below gives none and makes no draws,
    // as the replay of 4 * 5 draws shows.
    ASSERT_TRUE(loadTrack(world, dir.write("t.txt",
                                           "entity=cluster,0,0,1,4,500,499,300,200,1,0\n"
                                           "entity=cluster,0,0,1,0,0,0,0,0,0,0\n"
                                           "entity=cluster,0,0,1,-5,0,0,0,0,0,0\n")));
    ASSERT_EQ(world.entities.size(), 4u);
    for (const engine::Entity& e : world.entities) {
        EXPECT_EQ(e.lifetime, 500);
        EXPECT_EQ(e.respawnTimer.interval, 300);
        EXPECT_EQ(e.value, 1);
    }
    Random replay(99);
    for (int i = 0; i < 4 * 5; ++i) {
        replay.next();
    }
    EXPECT_EQ(random.next(), replay.next());
}

TEST(TrackFile, ClusterWithExtremeRangesStaysInRange) {
    TempDir dir;
    engine::World world;
    // The first range spans 2^32 values, more than a 32-bit integer can count, so its size must
    // not be computed in one. In the second cluster both ends are beyond the largest int and are
    // read as 2147483647.
    ASSERT_TRUE(loadTrack(world, dir.write("t.txt",
                                           "entity=cluster,0,0,1,50,0,0,0,0,"
                                           "-2147483648,2147483647\n"
                                           "entity=cluster,0,0,1,1,0,0,0,0,"
                                           "99999999999,99999999999\n")));
    ASSERT_EQ(world.entities.size(), 51u);
    for (int i = 0; i < 50; ++i) {
        // The LL suffix makes the sum 64 bits wide. Its result, -2147450881, is the highest value
        // expected, as a draw adds at most 32767 to the minimum.
        EXPECT_LE(world.entities[i].value, -2147483648LL + 32767);
    }
    EXPECT_EQ(world.entities[50].value, 2147483647);
}

TEST(TrackFile, ShippedTrackLoadsAndLeavesRoomAtEveryStart) {
    engine::World world;
    ASSERT_TRUE(loadTrack(world, engine::testing::assetsDirectory() + "Data/Track/track1.txt"));
    EXPECT_GE(world.lights.size(), 2u);
    EXPECT_LE(world.lights.size(), 3u);
    ASSERT_EQ(world.startPoints.size(), 4u);
    EXPECT_FALSE(world.entities.empty());
    int walls = 0;
    int markings = 0;
    for (const auto& shape : world.shapes) {
        (shape->solid ? walls : markings) += 1;
    }
    EXPECT_GE(walls, 4);
    EXPECT_GE(markings, 3);
    // Every place a robot of types 0 to 3 can start is free of walls, so no robot starts stuck.
    for (const engine::StartPoint& s : world.startPoints) {
        // Goes through the 100 by 100 places that the draws p and q can give around a start point,
        // from 1 below it to 0.98 above it in steps of 0.02.
        for (int p = 0; p < 100; ++p) {
            for (int q = 0; q < 100; ++q) {
                const engine::Disc disc{s.x - 1 + 0.02f * q, s.y - 1 + 0.02f * p, 0.125f};
                for (const auto& shape : world.shapes) {
                    // Only solid shapes count, so a start on a floor marking is fine. ASSERT
                    // leaves the test at the first blocked place; EXPECT could print thousands of
                    // failures for a single wall.
                    ASSERT_FALSE(shape->solid && shape->intersects(disc))
                        << "start at " << disc.x << ", " << disc.y;
                }
            }
        }
    }
}

}  // namespace
}  // namespace ORVEX::formats
