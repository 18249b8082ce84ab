#include <gtest/gtest.h>

#include <cmath>

#include "engine/shapes/BoldLine.h"
#include "engine/shapes/Circle.h"
#include "engine/shapes/Line.h"
#include "engine/shapes/SegmentTest.h"
#include "engine/shapes/Triangle.h"
#include "scene/RecordingCanvas.h"

using namespace ORVEX::engine;

using namespace ORVEX::scene;
using Op = RecordingCanvas::Op;

TEST(SegmentTest, SampledContact) {
    struct Case {
        const char* what;
        float x1, y1, x2, y2;
        Disc disc;
        bool touches;
    };
    const Case cases[] = {
        {"touching", 0, 0, 1, 0, {0.5f, 0.05f, 0.1f}, true},
        {"not touching", 0, 0, 1, 0, {0.5f, 0.2f, 0.1f}, false},
        {"disc on P2 (samples every 1/9)", 0, 0, 1, 0, {1, 0, 0.125f}, true},
        {"disc on P1", 0, 0, 1, 0, {0, 0, 0.125f}, true},
        {"radius 0 on the segment", 0, 0, 1, 0, {0.5f, 0, 0}, false},
        {"negative radius", 0, 0, 1, 0, {0.5f, 0, -1}, false},
        {"zero-length segment, centre on it", 2, 2, 2, 2, {2, 2, 0.1f}, true},
        {"zero-length segment, rim", 2, 2, 2, 2, {2.1f, 2, 0.1f}, true},
        {"zero-length segment, outside", 2, 2, 2, 2, {2.2f, 2, 0.1f}, false},
        {"beyond P2", 0, 0, 1, 0, {1.2f, 0, 0.125f}, false},
        {"vertical segment", 0, -1, 0, 1, {0.05f, 0.3f, 0.1f}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sampledSegmentTouches(c.x1, c.y1, c.x2, c.y2, c.disc), c.touches) << c.what;
    }
}

TEST(SegmentTest, GrazingBetweenSamplesIsNotFound) {
    // Length 1, radius 0.1: n = 11 samples spaced 1/11 apart. A disc centred midway
    // between samples 0 and 1, at a height where the gap between the samples is not
    // covered, really meets the segment but touches no sample.
    const float gap = 1.0f / 11.0f;
    const Disc d{gap / 2, 0.09f, 0.1f};
    EXPECT_FALSE(sampledSegmentTouches(0, 0, 1, 0, d));
    EXPECT_TRUE(sampledSegmentTouches(0, 0, 1, 0, Disc{gap / 2, 0.05f, 0.1f}));
}

TEST(Shapes, OnlySegmentsReportContact) {
    const Disc d{0, 0, 1};
    EXPECT_FALSE(Circle(0, 0, 0.5f).intersects(d));
    EXPECT_FALSE(Triangle(0, 0, 0.2f, 0.3f).intersects(d));
    EXPECT_TRUE(Line(-1, 0, 1, 0).intersects(d));
    EXPECT_TRUE(BoldLine(-1, 0, 1, 0).intersects(d));
    EXPECT_TRUE(Line().solid);
    EXPECT_TRUE(Circle().solid);
    EXPECT_TRUE(Triangle().solid);
    EXPECT_FALSE(BoldLine().solid);
}

TEST(Shapes, CircleSegmentCounts) {
    struct Case {
        float radius;
        int segments;
    };
    const Case cases[] = {{0.5f, 10},
                          {0, 10},
                          {1.05f, 10},
                          {2.5f, 25},
                          {3, 30},
                          {-4, 10},
                          {NAN, 10},
                          {1e9f, Circle::kMaxSegments},
                          {INFINITY, Circle::kMaxSegments}};
    for (const Case& c : cases) {
        RecordingCanvas canvas;
        Circle(0, 0, c.radius).draw(canvas, 0, 0, 0);
        EXPECT_EQ(canvas.blockCount(Primitive::Lines), c.segments) << "radius " << c.radius;
        EXPECT_EQ(canvas.vertices().size(), static_cast<size_t>(c.segments) * 4);
    }
}

// With a known view a circle costs only what can be seen: nothing when its outline lies
// wholly outside the view or wholly around it, only the crossing segments of a huge one,
// and exactly the unclipped drawing when it fits inside.
TEST(Shapes, CircleDrawsOnlyWhatTheViewShows) {
    const ViewArea view{-2, -1.5f, 2, 1.5f, 0.01f};
    struct Case {
        const char* what;
        Circle circle;
        int fewest;
        int most;
    };
    const Case cases[] = {
        {"huge around the view", Circle(0, 0, 1e20f), 0, 0},
        {"large around the view", Circle(0, 0, 10), 0, 0},
        {"far away", Circle(50, 50, 3), 0, 0},
        {"infinite", Circle(0, 0, INFINITY), 0, 0},
        {"not a number", Circle(0, 0, NAN), 0, 0},
        {"inside", Circle(0.5f, 0.5f, 0.5f), 10, 10},
        {"rim through the view", Circle(100, 0, 100), 1, 60},
    };
    for (const Case& c : cases) {
        RecordingCanvas canvas;
        canvas.setView(view);
        c.circle.draw(canvas, 0, 0, 0);
        const int blocks = canvas.blockCount(Primitive::Lines);
        EXPECT_GE(blocks, c.fewest) << c.what;
        EXPECT_LE(blocks, c.most) << c.what;
        const std::vector<float>& v = canvas.vertices();
        for (size_t i = 0; i + 3 < v.size(); i += 4) {
            const float nearX = std::min(std::fabs(v[i]), std::fabs(v[i + 2]));
            EXPECT_LE(nearX, 2 + std::fabs(v[i] - v[i + 2])) << c.what;
        }
    }
    RecordingCanvas full;
    RecordingCanvas seen;
    seen.setView(view);
    Circle(0.5f, 0.5f, 0.5f).draw(full, 0, 0, 0);
    Circle(0.5f, 0.5f, 0.5f).draw(seen, 0, 0, 0);
    EXPECT_EQ(seen.vertices(), full.vertices());
}

TEST(Shapes, CircleDrawsSeparateSegmentsClosingLast) {
    RecordingCanvas canvas;
    Circle(1, 2, 0.5f).draw(canvas, 10, 20, 45);
    const std::vector<float> v = canvas.vertices();
    // First block: vertex 1 to vertex 0; vertex 0 is the centre plus (radius, 0).
    EXPECT_FLOAT_EQ(v[2], 11.5f);
    EXPECT_FLOAT_EQ(v[3], 22.0f);
    // Last block: vertex 0 to vertex 9.
    EXPECT_FLOAT_EQ(v[v.size() - 4], 11.5f);
    EXPECT_FLOAT_EQ(v[v.size() - 3], 22.0f);
    const float a9 = 9 * (6.2832f / 10);
    EXPECT_FLOAT_EQ(v[v.size() - 2], 11 + 0.5f * std::cos(a9));
    EXPECT_FLOAT_EQ(v[v.size() - 1], 22 + 0.5f * std::sin(a9));
    // A radius-0 circle collapses onto its centre.
    RecordingCanvas dot;
    Circle(3, 4, 0).draw(dot, 0, 0, 0);
    for (size_t i = 0; i < dot.vertices().size(); i += 2) {
        EXPECT_EQ(dot.vertices()[i], 3.0f);
        EXPECT_EQ(dot.vertices()[i + 1], 4.0f);
    }
}

TEST(Shapes, LineIsDisplacedAndIgnoresHeading) {
    RecordingCanvas canvas;
    Line(0, 0, 1, 1).draw(canvas, 2, 3, 90);
    EXPECT_EQ(canvas.vertices(), (std::vector<float>{2, 3, 3, 4}));
    EXPECT_EQ(canvas.blockCount(Primitive::Lines), 1);
}

TEST(Shapes, BoldLineDrawsGreenAndResetsToWhite) {
    RecordingCanvas canvas;
    canvas.setColor(1, 0, 0, 1);
    canvas.setLineWidth(3);
    BoldLine(0, 0, 1, 0).draw(canvas, 0, 0, 0);
    const auto& calls = canvas.calls();
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[2].op, Op::Color);
    EXPECT_EQ(calls[2].v[1], 1.0f);
    EXPECT_EQ(calls[2].v[0], 0.0f);
    EXPECT_EQ(canvas.currentColor(), (RecordingCanvas::Color{1, 1, 1, 1}));
    EXPECT_EQ(canvas.currentLineWidth(), 3.0f);
}

TEST(Shapes, TriangleAtHeading90PointsUp) {
    RecordingCanvas canvas;
    Triangle(0, 0, 0.2f, 0.3f).draw(canvas, 1, 1, 90);
    const std::vector<float> v = canvas.vertices();
    ASSERT_EQ(v.size(), 12u);  // three edges in one block
    EXPECT_EQ(canvas.blockCount(Primitive::Lines), 1);
    // P1 = base left (heading + 90 is 180), P2 = base right, P3 = apex.
    EXPECT_NEAR(v[0], 0.9f, 1e-6);
    EXPECT_NEAR(v[1], 1.0f, 1e-6);
    EXPECT_NEAR(v[2], 1.1f, 1e-6);
    EXPECT_NEAR(v[3], 1.0f, 1e-6);
    EXPECT_NEAR(v[6], 1.0f, 1e-6);
    EXPECT_NEAR(v[7], 1.3f, 1e-6);
    // Closed outline: P2-P3 then P3-P1.
    EXPECT_EQ(v[4], v[2]);
    EXPECT_EQ(v[10], v[0]);
}

TEST(SegmentTest, AbsurdSegmentsEndQuickly) {
    struct Case {
        const char* what;
        float x1, y1, x2, y2;
        Disc disc;
        bool touches;
    };
    const float inf = INFINITY;
    const Case cases[] = {
        // Beyond a million samples the exact distance decides.
        {"1e30-long wall through the disc", -1e30f, 0, 1e30f, 0, {0, 0.05f, 0.125f}, true},
        {"1e30-long wall, disc beside it", -1e30f, 0, 1e30f, 0, {0, 0.2f, 0.125f}, false},
        {"1e30-long wall, disc past its end", 0, 0, 1e30f, 0, {-0.2f, 0, 0.125f}, false},
        {"200 000-unit wall, tiny probe on it", 0, 0, 2e5f, 0, {1e5f, 0.01f, 0.03f}, true},
        // A non-finite end: only the first end point can be found, as when sampling.
        {"infinite end, disc on P1", 1, 1, inf, 1, {1, 1.05f, 0.1f}, true},
        {"infinite end, disc further along", 1, 1, inf, 1, {5, 1, 0.1f}, false},
        {"infinite start", -inf, 0, 0, 0, {0, 0, 0.1f}, false},
        {"NaN end", 0, 0, NAN, 0, {0, 0, 0.1f}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sampledSegmentTouches(c.x1, c.y1, c.x2, c.y2, c.disc), c.touches) << c.what;
    }
}
