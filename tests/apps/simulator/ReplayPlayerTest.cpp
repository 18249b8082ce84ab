// Playing a record: time runs at the chosen speed, Space pauses, + and - change the speed,
// Left and Right step while paused, and the world shows each frame's robots.

#include <gtest/gtest.h>

#include "apps/simulator/KeyMap.h"
#include "apps/simulator/ReplayPlayer.h"
#include "formats/RunRecorder.h"
#include "formats/TrackFile.h"
#include "tests/support/TempDirectory.h"

namespace ORVEX::simulator {
namespace {

// A record of 100 frames of 0.02 s in which robot 0 moves 0.01 along x per frame.
std::string writeRecord(const support::TempDirectory& folder) {
    folder.write("track.txt", "shape = line, -1, -1, 1, -1\n");
    Random random(1);
    engine::World world(random);
    EXPECT_TRUE(formats::loadTrack(world, folder.path() + "/track.txt"));
    formats::RunRecorder recorder;
    std::string error;
    const std::string file = folder.path() + "/run.rec";
    EXPECT_TRUE(recorder.open(file, world, {}, folder.path() + "/track.txt", error)) << error;
    world.createRobot(0);
    for (int i = 1; i <= 100; ++i) {
        world.robots[0]->x = 0.01f * static_cast<float>(i);
        world.frameCount = i;
        world.simulatedSeconds = i * 0.02;
        recorder.recordFrame(world);
    }
    recorder.finish("time limit");
    return file;
}

TEST(ReplayPlayer, PlaysPausesStepsAndChangesSpeed) {
    support::TempDirectory folder;
    ReplayPlayer player;
    std::string error;
    ASSERT_TRUE(player.open(writeRecord(folder), error)) << error;
    EXPECT_EQ(player.frame(), 0u);
    player.advance(0.5);  // 25 frames at speed 1, from the first frame's 0.02 s
    EXPECT_EQ(player.frame(), 25u);
    EXPECT_FLOAT_EQ(player.world().robots[0]->x, 0.26f);
    EXPECT_TRUE(player.keyDown(vk::kPlus));
    EXPECT_TRUE(player.keyDown(vk::kPlus));
    EXPECT_EQ(player.speed(), 4);
    player.advance(0.25);  // one simulated second more
    EXPECT_EQ(player.frame(), 75u);
    EXPECT_FALSE(player.keyDown(vk::kLeft));  // stepping only while paused
    EXPECT_TRUE(player.keyDown(vk::kSpace));
    player.advance(10);
    EXPECT_EQ(player.frame(), 75u);
    EXPECT_TRUE(player.keyDown(vk::kLeft));
    EXPECT_TRUE(player.keyDown(vk::kLeft));
    EXPECT_EQ(player.frame(), 73u);
    EXPECT_TRUE(player.keyDown(vk::kRight));
    EXPECT_EQ(player.frame(), 74u);
    EXPECT_NE(player.status().find("t = 1.50 s  speed x4  frame 75/100  paused"), std::string::npos)
        << player.status();
    EXPECT_TRUE(player.keyDown(vk::kSpace));
    EXPECT_TRUE(player.keyDown(vk::kNumpadMinus));
    player.advance(100);  // stops at the end
    EXPECT_EQ(player.frame(), 99u);
    EXPECT_FALSE(player.keyDown(vk::kC));
}

TEST(ReplayPlayer, RefusesWhatIsNoRecord) {
    support::TempDirectory folder;
    folder.write("x.rec", "hello");
    ReplayPlayer player;
    std::string error;
    EXPECT_FALSE(player.open(folder.path() + "/x.rec", error));
    EXPECT_NE(error.find("not a run record"), std::string::npos) << error;
    EXPECT_FALSE(player.open(folder.path() + "/none.rec", error));
}

}  // namespace
}  // namespace ORVEX::simulator
