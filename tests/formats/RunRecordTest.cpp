// The run record: what the recorder writes reads back frame by frame; a record cut off
// anywhere reads up to its last whole chunk; chunks and entry fields of later versions are
// skipped.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>

#include "engine/Simulation.h"
#include "engine/sensors/LineSensor.h"
#include "formats/RunRecord.h"
#include "formats/RunRecorder.h"
#include "formats/TrackFile.h"
#include "tests/support/TempDirectory.h"

namespace ORVEX::formats {
namespace {

// Reads in binary mode through stream buffer iterators, which skip no white space, so the bytes
// come back unchanged. A file that cannot be opened gives an empty string.
std::string fileBytes(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A world with a track, one robot driving forward with a line sensor, recorded for
// `frames` frames; two entities, one of which the robot collects, and one signal.
struct RecordedRun {
    support::TempDirectory folder;
    std::string recordFile;
    // World, robot and recorder live only in this constructor; a test sees the run through the
    // file alone. Each frame is first advanced, then recorded, and finish closes the record with
    // its reason.
    RecordedRun(int frames) {
        // The cluster has half side 0 and count 1, so it puts one item of value 3 at exactly (0.5,
        // 0.5). Its respawn delay of 600000 ms is far longer than 10 frames of 20 ms, so the item
        // does not return once collected.
        folder.write("track.txt",
                     "create = 0, 0\nshape = line, -2, -2, 2, -2\nshape = bold_line, -2, 0, 2, 0\n"
                     "entity = cluster, 0.5, 0.5, 0, 1, 0, 0, 600000, 600000, 3, 3\n");
        folder.write("robots/Robot0.txt", "shape = circle, 0, 0, 0.125\n");
        recordFile = folder.path() + "/run.rec";
        Random random(4);
        engine::World world(random);
        ManualClock clock;
        world.setClock(clock);
        world.robotDirectory = folder.path() + "/robots";
        EXPECT_TRUE(formats::loadTrack(world, folder.path() + "/track.txt"));
        formats::RunRecorder recorder;
        std::string error;
        // The track is loaded before this, while the robot is created after it, so the robot's
        // type in the record cannot come from the state of the world at this point.
        EXPECT_TRUE(
            recorder.open(recordFile, world, {{"seed", "4"}}, folder.path() + "/track.txt", error))
            << error;
        const int id = world.createRobot(0);
        engine::Robot& robot = *world.findRobot(id);
        // This puts the robot 0.05 from the item, well within its body radius of 0.125, so the
        // first frame collects it.
        robot.x = 0.5f;
        robot.y = 0.55f;
        robot.heading = 0;
        robot.addSensor(std::make_unique<engine::LineSensor>(0.0f, 0.0f));
        engine::setMoveCommand(robot, engine::kMoveForward, 0);
        engine::InfoDisplay display;
        for (int i = 0; i < frames; ++i) {
            // A step of 20 ms matches the fixed rate of 50 frames a second; the tenth frame then
            // stands at 0.2 s.
            clock.set((i + 1) * 20);
            engine::advanceWorld(world, display, engine::FrameTime::fixed(50));
            // Added between advancing and recording, so the signal belongs to the second frame,
            // index 1 in the record.
            if (i == 1) {
                world.happenings.push_back(
                    {engine::Happening::Kind::Signal, id, 7, robot.x, robot.y, -1.0f});
            }
            recorder.recordFrame(world);
        }
        recorder.finish("time limit");
    }
};

TEST(RunRecord, ReadsBackWhatWasRecorded) {
    RecordedRun run(10);
    formats::RunRecord record;
    std::string error;
    ASSERT_TRUE(formats::readRunRecord(run.recordFile, record, error)) << error;
    EXPECT_EQ(record.version, record::kVersion);
    EXPECT_TRUE(record.complete);
    EXPECT_EQ(record.endReason, "time limit");
    EXPECT_EQ(record.infoValue("seed"), "4");
    EXPECT_NE(record.trackText.find("bold_line"), std::string::npos);
    EXPECT_EQ(record.robotFiles.at(0), "shape = circle, 0, 0, 0.125\n");
    EXPECT_EQ(record.robotTypes.at(0), 0);
    ASSERT_EQ(record.entities.size(), 1u);
    EXPECT_EQ(record.entities[0].value, 3);
    ASSERT_EQ(record.frames.size(), 10u);
    // Frames are numbered from 1, so index 0 holds frame 1.
    EXPECT_EQ(record.frames[0].frame, 1);
    EXPECT_DOUBLE_EQ(record.frames[9].seconds, 0.2);
    ASSERT_EQ(record.frames[0].robots.size(), 1u);
    EXPECT_GT(record.frames[9].robots[0].x, record.frames[0].robots[0].x);
    EXPECT_TRUE(record.frames[0].robots[0].flags & record::kHasLineSensor);
    // The robot starts on its item: collected in the first frame, gone from then on.
    ASSERT_EQ(record.frames[0].happenings.size(), 1u);
    EXPECT_EQ(record.frames[0].happenings[0].kind, engine::Happening::Kind::Collected);
    // For a collected item the code is the item's value, 3 in this track.
    EXPECT_EQ(record.frames[0].happenings[0].code, 3);
    EXPECT_FALSE(record.frames[0].entitiesAlive[0]);
    ASSERT_EQ(record.frames[1].happenings.size(), 1u);
    EXPECT_EQ(record.frames[1].happenings[0].kind, engine::Happening::Kind::Signal);
    EXPECT_EQ(record.frames[1].happenings[0].reach, -1.0f);
}

TEST(RunRecord, ACutOffRecordReadsUpToItsLastWholeFrame) {
    RecordedRun run(6);
    const std::string bytes = fileBytes(run.recordFile);
    formats::RunRecord whole;
    std::string error;
    ASSERT_TRUE(formats::parseRunRecord(bytes, whole, error)) << error;
    size_t lastCount = 0;
    // The header takes 12 bytes: 8 of magic, 2 of version and 2 more. From there on a cut at any
    // byte, even in the middle of a chunk, still has to parse.
    for (size_t cut = 12; cut < bytes.size(); ++cut) {
        formats::RunRecord part;
        ASSERT_TRUE(formats::parseRunRecord(bytes.substr(0, cut), part, error)) << "cut at " << cut;
        EXPECT_FALSE(part.complete);
        ASSERT_GE(part.frames.size(), lastCount);  // frames only ever come, never go
        lastCount = part.frames.size();
        for (size_t i = 0; i < part.frames.size(); ++i) {
            EXPECT_EQ(part.frames[i].robots[0].x, whole.frames[i].robots[0].x);
        }
    }
    EXPECT_EQ(lastCount, 6u);  // the end chunk alone is missing at the last cut
    EXPECT_FALSE(formats::parseRunRecord("ORVEXREX\1\0\0\0", whole, error));
    EXPECT_EQ(error, "not a run record");
}

// A later version may add chunk kinds and fields at the end of the entries.
TEST(RunRecord, ALaterVersionReadsWithWhatThisOneKnows) {
    std::string bytes(record::kMagic, 8);
    // Appends the lowest n bytes of the value, lowest first: put(7, 2) gives 07 00.
    auto put = [&](uint64_t value, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
        }
    };
    put(7, 2);
    put(0, 2);
    // A chunk is one byte of kind, four bytes of length and then the content. The length is what
    // lets a reader step over a kind it does not know.
    put(99, 1);  // an unknown chunk
    put(3, 4);
    bytes += "abc";
    // Built apart from the record because its length has to be written before it.
    std::string frame;
    auto add = [&](uint64_t value, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            frame.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
        }
    };
    add(1, 8);
    add(0x3FF0000000000000ull, 8);  // 1.0
    // The frame states its own entry sizes, and the reader has to step by them. Stepping by the
    // size it knows would leave the two extra bytes to be read as the start of the entity count:
    // FF FF 00 00, or 65535 entities.
    add(record::kRobotEntrySize + 2, 1);
    add(record::kHappeningEntrySize, 1);
    add(1, 2);
    add(5, 4);
    add(0x3F800000, 4);  // x = 1.0
    add(0, 4);
    add(0, 4);
    add(record::kWallContact, 1);
    add(0xFFFF, 2);  // the two bytes a later version added
    add(0, 4);       // no entities
    add(0, 2);       // no happenings
    put(record::kFrameChunk, 1);
    put(frame.size(), 4);
    bytes += frame;
    formats::RunRecord record;
    std::string error;
    ASSERT_TRUE(formats::parseRunRecord(bytes, record, error)) << error;
    EXPECT_EQ(record.version, 7);
    ASSERT_EQ(record.frames.size(), 1u);
    EXPECT_EQ(record.frames[0].robots[0].id, 5);
    EXPECT_EQ(record.frames[0].robots[0].x, 1.0f);
    EXPECT_EQ(record.frames[0].robots[0].flags, record::kWallContact);
}

// A record of one frame with one robot at (x, y, heading), simulated time `seconds`.
std::string oneFrameRecord(float x, float y, float heading, double seconds) {
    std::string bytes(record::kMagic, 8);
    auto put = [](std::string& out, uint64_t value, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
        }
    };
    // Copies the bits of a float or double into a zeroed 64-bit number. On a little-endian machine
    // a float fills the low four bytes, the ones that put with n = 4 writes: 1.0f gives
    // 0x3F800000.
    auto bitsOf = [](auto value) {
        uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof value);
        return bits;
    };
    put(bytes, 1, 2);
    put(bytes, 0, 2);
    std::string frame;
    put(frame, 1, 8);
    put(frame, bitsOf(seconds), 8);
    put(frame, record::kRobotEntrySize, 1);
    put(frame, record::kHappeningEntrySize, 1);
    put(frame, 1, 2);
    put(frame, 0, 4);
    put(frame, bitsOf(x), 4);
    put(frame, bitsOf(y), 4);
    put(frame, bitsOf(heading), 4);
    put(frame, 0, 1);
    put(frame, 0, 4);  // no entities
    put(frame, 0, 2);  // no happenings
    put(bytes, record::kFrameChunk, 1);
    put(bytes, frame.size(), 4);
    return bytes + frame;
}

TEST(RunRecord, PositionsAndTimesThatAreNotFiniteOrTooLargeAreRefused) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float x, y, heading;
        double seconds;
    };
    // The values 3.7e12 and -2e9 are finite, so a check for infinity and NaN alone would let them
    // through. Together with the accepted record at the end they place the limit for a position
    // between 1e9, still allowed, and 2e9.
    const Case bad[] = {{nan, 0, 0, 1},
                        {0, inf, 0, 1},
                        {0, 0, -inf, 1},
                        {3.7e12f, 0, 0, 1},
                        {0, -2e9f, 0, 1},
                        {0, 0, 0, -1},
                        {0, 0, 0, std::numeric_limits<double>::quiet_NaN()}};
    for (const Case& c : bad) {
        formats::RunRecord record;
        std::string error;
        EXPECT_FALSE(
            formats::parseRunRecord(oneFrameRecord(c.x, c.y, c.heading, c.seconds), record, error))
            << c.x << " " << c.y << " " << c.heading << " " << c.seconds;
        // Byte 17 is where the content of the frame begins: 12 bytes of header, 1 of chunk kind
        // and 4 of length.
        EXPECT_EQ(error.rfind("broken frame at byte 17: ", 0), 0u) << error;
    }
    formats::RunRecord record;
    std::string error;
    // A heading of 720 is accepted as well: it has to be finite, not within one turn.
    EXPECT_TRUE(formats::parseRunRecord(oneFrameRecord(-1e9f, 1e9f, 720, 1e6), record, error))
        << error;
}

}  // namespace
}  // namespace ORVEX::formats
