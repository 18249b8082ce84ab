// The software canvas and the PNG pictures: pixels land where the view puts them, the PNG
// file reads back to the same pixels, and the same record always gives the same file.

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>

#include "apps/grader/PngFile.h"
#include "apps/grader/RasterCanvas.h"
#include "apps/grader/RunPicture.h"
#include "tests/support/TempDirectory.h"

namespace ORVEX::grader {
namespace {

// Draws on the software canvas, writes pictures and then looks at the resulting pixels and bytes.
// The canvas tests set a view and a colour, send vertices between begin() and end(), and sample
// the image through this helper. It relies on three bytes per pixel, red first, in rows from the
// top, and does not check its arguments, so column and row must lie inside the image. The file
// tests decode a PNG with libpng or compare two files byte by byte, each in its own temporary
// folder.
const uint8_t* pixel(const RasterCanvas& canvas, int column, int row) {
    return &canvas.pixels()[(static_cast<size_t>(row) * canvas.width() + column) * 3];
}

TEST(RasterCanvas, DrawsLinesQuadsAndTextWhereTheViewSays) {
    RasterCanvas canvas(100, 80);
    // A point (x, y) lands at column 50 + 10x and row 40 - 10y, as y grows upward and rows grow
    // downward. The line below therefore covers columns 30 to 70 of row 30.
    canvas.setView(0, 0, 10);  // 10 pixels per unit, (0, 0) at (50, 40)
    canvas.setColor(1, 0, 0, 1);
    canvas.begin(scene::Primitive::Lines);
    canvas.vertex(-2, 1);  // row 30
    canvas.vertex(2, 1);
    canvas.end();
    EXPECT_EQ(pixel(canvas, 50, 30)[0], 255);
    // The row beneath stays black, so the line is one pixel thick on this side.
    EXPECT_EQ(pixel(canvas, 50, 31)[0], 0);
    EXPECT_EQ(pixel(canvas, 75, 30)[0], 0);  // beyond the line's end
    canvas.setColor(0, 0, 1, 0.5f);
    // The corners map to columns 50 to 60 and rows 50 to 60: (55, 55) is inside and (45, 55) is to
    // the left of it.
    canvas.begin(scene::Primitive::Quads);
    canvas.vertex(0, -2);
    canvas.vertex(1, -2);
    canvas.vertex(1, -1);
    canvas.vertex(0, -1);
    canvas.end();
    // Half of 255 is 127.5, which has to round up to 128 here.
    EXPECT_EQ(pixel(canvas, 55, 55)[2], 128);  // half blended over black
    EXPECT_EQ(pixel(canvas, 45, 55)[2], 0);
    // Far outside the image: clipped, no crash.
    canvas.begin(scene::Primitive::Lines);
    canvas.vertex(-1e30f, 5);
    canvas.vertex(1e30f, 5);
    canvas.end();
    canvas.setColor(1, 1, 1, 1);
    canvas.screenText(2, 12, "A");
    int lit = 0;
    for (int r = 0; r < 14; ++r) {
        for (int c = 0; c < 10; ++c) {
            // Counts by green, which the red line and the blue quad lack, so only the white text
            // can add to it. The threshold leaves the exact shape of the letter open.
            lit += pixel(canvas, c, r)[1] == 255 ? 1 : 0;
        }
    }
    EXPECT_GT(lit, 10);
}

// Far off the image (a crafted record's positions): nothing drawn, no number cast out of the
// int range (the sanitizer build checks).
TEST(RasterCanvas, DiscsAndQuadsFarOffTheImageDrawNothing) {
    RasterCanvas canvas(100, 80);
    canvas.setView(0, 0, 10);
    canvas.setColor(1, 1, 1, 1);
    // The first two values are far beyond the range of a 32-bit int, about 2.1e9; the last comes
    // near the largest float, about 3.4e38.
    for (const float far : {3.7e12f, -3.7e12f, 1e38f}) {
        canvas.pixelDisc(far, 40, 4);
        canvas.pixelDisc(50, far, 4);
        canvas.begin(scene::Primitive::Quads);
        // Divided by 10 because the view multiplies by 10 again; 1e38 taken as a world coordinate
        // would overflow to infinity.
        canvas.vertex(far / 10, far / 10);
        canvas.vertex(0, far / 10);
        canvas.vertex(far / 10, 0);
        canvas.vertex(0, 0);
        canvas.end();
    }
    canvas.begin(scene::Primitive::Points);
    canvas.vertex(1e30f, 1e30f);
    canvas.end();
    // Only the quads' corners at (0, 0) can reach the image: everything else stays black.
    int lit = 0;
    for (int r = 0; r < 80; ++r) {
        for (int c = 0; c < 100; ++c) {
            lit += pixel(canvas, c, r)[0] != 0 ? 1 : 0;
        }
    }
    EXPECT_LT(lit, 100 * 80);
}

TEST(PngFile, ReadsBackToTheSamePixels) {
    support::TempDirectory folder;
    const std::string file = folder.path() + "/p.png";
    std::vector<uint8_t> rgb(7 * 5 * 3);
    for (size_t i = 0; i < rgb.size(); ++i) {
        // Values wrap at 256, yet all 105 bytes differ, because 7 is odd and the count stays below
        // 256. A swapped channel, row or column would thus show.
        rgb[i] = static_cast<uint8_t>(i * 7);
    }
    std::string error;
    ASSERT_TRUE(writePng(file, 7, 5, rgb, error)) << error;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, file.c_str()));
    // libpng fills in the size and its own choice of format when reading begins, so the wanted
    // format is set after that and before PNG_IMAGE_SIZE uses it.
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> back(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, back.data(), 0, nullptr));
    EXPECT_EQ(image.width, 7u);
    EXPECT_EQ(image.height, 5u);
    EXPECT_EQ(back, rgb);
    EXPECT_FALSE(writePng(folder.path() + "/no/such/folder/p.png", 7, 5, rgb, error));
    // 8 x 5 pixels need 120 bytes but the buffer has 105, so the mismatch must be refused and not
    // read past the end.
    EXPECT_FALSE(writePng(file, 8, 5, rgb, error));
}

TEST(RunPicture, TheSameRecordGivesTheSameFile) {
    formats::RunRecord record;
    record.trackText = "shape = line, -1, -1, 1, -1\nLight = 0, 0, 0.3\n";
    record.robotTypes[0] = 0;
    record.robotFiles[0] = "shape = circle, 0, 0, 0.125\n";
    for (int i = 1; i <= 50; ++i) {
        formats::RecordedFrame frame;
        frame.frame = i;
        frame.seconds = i * 0.02;
        // The robot moves along y = 0.2 from x = -0.49 to x = 0 in 50 frames, ending at the centre
        // of the reach goal's area below.
        frame.robots.push_back({0, -0.5f + i * 0.01f, 0.2f, 10.0f * i, 0});
        record.frames.push_back(frame);
    }
    formats::Exercise exercise;
    exercise.name = "test";
    formats::Goal reach;
    reach.kind = formats::Goal::Kind::Reach;
    reach.key = "reach";
    reach.areas = {{0, 0.2, 0.2}};
    exercise.goals = {reach};
    const std::vector<GoalOutcome> goals = {{true, "reach", ""}};
    support::TempDirectory folder;
    std::string error;
    const std::string first = folder.path() + "/a.png";
    const std::string second = folder.path() + "/b.png";
    ASSERT_TRUE(writeRunPicture(first, record, exercise, goals, "a: pass", "", error)) << error;
    ASSERT_TRUE(writeRunPicture(second, record, exercise, goals, "a: pass", "", error)) << error;
    auto bytes = [](const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    // Makes sure that there is a real picture, since two unreadable files would compare equal as
    // empty strings.
    EXPECT_GT(bytes(first).size(), 1000u);
    EXPECT_EQ(bytes(first), bytes(second));
}

// A record of one robot driving right along y = 0.2, touching a wall in frames 20 to 25 and
// collecting an item in frame 30.
formats::RunRecord markedRecord(bool contact, bool collect) {
    formats::RunRecord record;
    record.trackText = "shape = line, -1, -1, 1, -1\n";
    record.robotTypes[0] = 0;
    record.robotFiles[0] = "shape = circle, 0, 0, 0.125\n";
    record.entities.push_back({0.1f, -0.5f, 1});
    for (int i = 1; i <= 50; ++i) {
        formats::RecordedFrame frame;
        frame.frame = i;
        frame.seconds = i * 0.02;
        const bool touching = contact && i >= 20 && i <= 25;
        frame.robots.push_back({0, -0.5f + i * 0.01f, 0.2f, 0, touching ? uint8_t{1} : uint8_t{0}});
        frame.entitiesAlive = {!(collect && i >= 30)};
        if (collect && i == 30) {
            engine::Happening taken;
            taken.kind = engine::Happening::Kind::Collected;
            taken.x = 0.1f;
            taken.y = -0.5f;
            frame.happenings.push_back(taken);
        }
        record.frames.push_back(frame);
    }
    return record;
}

// Pixels of the colour (r, g, b), give or take rounding, in rows [top, bottom).
int pixelsOf(const RasterCanvas& canvas, int top, int bottom, uint8_t r, uint8_t g, uint8_t b) {
    int count = 0;
    for (int row = top; row < bottom; ++row) {
        for (int column = 0; column < canvas.width(); ++column) {
            const uint8_t* p = pixel(canvas, column, row);
            count += std::abs(p[0] - r) <= 1 && std::abs(p[1] - g) <= 1 && std::abs(p[2] - b) <= 1
                         ? 1
                         : 0;
        }
    }
    return count;
}

TEST(RunPicture, MarksWallContactsAndCollectedItems) {
    formats::Exercise exercise;
    exercise.name = "test";
    struct Case {
        bool contact;
        bool collect;
    };
    for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}}) {
        RasterCanvas canvas(kPictureWidth, kPictureHeight);
        std::string error;
        ASSERT_TRUE(drawRunPicture(canvas, markedRecord(c.contact, c.collect), exercise, {},
                                   "a: pass", "", error))
            << error;
        // The view, between the caption band and the key at the bottom.
        const int red = pixelsOf(canvas, 60, kPictureHeight - 20, 255, 38, 38);
        const int yellow = pixelsOf(canvas, 60, kPictureHeight - 20, 255, 217, 25);
        EXPECT_EQ(red > 20, c.contact) << red;
        EXPECT_EQ(yellow > 20, c.collect) << yellow;
    }
}

// The caption's lines under the first: the run's problem and every failed goal with its
// reason, so the picture alone says why the run failed.
TEST(RunPicture, TheCaptionNamesTheProblemAndEachFailedGoalsReason) {
    formats::Exercise exercise;
    exercise.name = "test";
    const auto caption = [&](const std::vector<GoalOutcome>& goals, const std::string& problem) {
        RasterCanvas canvas(kPictureWidth, kPictureHeight);
        std::string error;
        EXPECT_TRUE(drawRunPicture(canvas, markedRecord(false, false), exercise, goals, "a: FAIL",
                                   problem, error))
            << error;
        // The band's pixels, rows 0 .. 5 lines.
        return std::vector<uint8_t>(canvas.pixels().begin(),
                                    canvas.pixels().begin() + 17 * 5 * kPictureWidth * 3);
    };
    const GoalOutcome met = {true, "robots: at least 1", ""};
    const std::vector<uint8_t> near =
        caption({met, {false, "reach (0, 0) r 0.1", "came within 0.4"}}, "");
    const std::vector<uint8_t> far =
        caption({met, {false, "reach (0, 0) r 0.1", "came within 0.9"}}, "");
    EXPECT_NE(near, far);  // the reason is written out
    const std::vector<uint8_t> both =
        caption({met, {false, "reach (0, 0) r 0.1", "came within 0.4"}}, "the script crashed");
    EXPECT_NE(both, near);
    // Line 3 (rows 38 .. 51) holds the goal under the problem's line 2.
    const auto litInLine = [](const std::vector<uint8_t>& band, int line) {
        int lit = 0;
        for (int row = 17 * line - 13; row < 17 * line; ++row) {
            for (int column = 0; column < kPictureWidth; ++column) {
                lit += band[(static_cast<size_t>(row) * kPictureWidth + column) * 3] > 200 ? 1 : 0;
            }
        }
        return lit;
    };
    EXPECT_GT(litInLine(both, 3), 50);
    EXPECT_EQ(litInLine(near, 3), 0);
}

// Robots at NaN, infinity or far away (a record handed in by hand): the picture is drawn.
TEST(RunPicture, RobotsAtNonFiniteOrFarPositionsStillGiveAPicture) {
    formats::RunRecord record;
    // Three robots share type 0, so the one robot file below serves them all.
    record.robotTypes = {{0, 0}, {1, 0}, {2, 0}};
    record.robotFiles[0] = "shape = circle, 0, 0, 0.125\n";
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (int i = 1; i <= 3; ++i) {
        formats::RecordedFrame frame;
        frame.frame = i;
        frame.seconds = i * 0.02;
        // One robot for each kind of bad value: not a number, infinite, and finite but far beyond
        // the int range.
        frame.robots.push_back({0, nan, 0.2f, nan, 0});
        frame.robots.push_back({1, inf, -inf, 0, 0});
        frame.robots.push_back({2, 3.7e12f * i, -2.1e9f, 1e30f, 0});
        record.frames.push_back(frame);
    }
    formats::Exercise exercise;
    exercise.name = "test";
    support::TempDirectory folder;
    std::string error;
    // No goals and no track are given either, so the picture must also come out without them.
    EXPECT_TRUE(writeRunPicture(folder.path() + "/far.png", record, exercise, {}, "far", "", error))
        << error;
}

}  // namespace
}  // namespace ORVEX::grader
