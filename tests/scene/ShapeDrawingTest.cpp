#include <gtest/gtest.h>

#include <cmath>

#include "engine/shapes/BoldLine.h"
#include "engine/shapes/Circle.h"
#include "engine/shapes/Line.h"
#include "engine/shapes/Triangle.h"
#include "scene/RecordingCanvas.h"
#include "scene/ShapeDrawing.h"

using namespace ORVEX::engine;

using namespace ORVEX::scene;
using Op = RecordingCanvas::Op;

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
                          {1e9f, kMaxCircleSegments},
                          {INFINITY, kMaxCircleSegments}};
    for (const Case& c : cases) {
        RecordingCanvas canvas;
        drawCircle(canvas, Circle(0, 0, c.radius), 0, 0);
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
        drawCircle(canvas, c.circle, 0, 0);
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
    drawCircle(full, Circle(0.5f, 0.5f, 0.5f), 0, 0);
    drawCircle(seen, Circle(0.5f, 0.5f, 0.5f), 0, 0);
    EXPECT_EQ(seen.vertices(), full.vertices());
}

TEST(Shapes, CircleDrawsSeparateSegmentsClosingLast) {
    RecordingCanvas canvas;
    drawShape(canvas, Circle(1, 2, 0.5f), 10, 20, 45);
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
    drawCircle(dot, Circle(3, 4, 0), 0, 0);
    for (size_t i = 0; i < dot.vertices().size(); i += 2) {
        EXPECT_EQ(dot.vertices()[i], 3.0f);
        EXPECT_EQ(dot.vertices()[i + 1], 4.0f);
    }
}

TEST(Shapes, LineIsDisplacedAndIgnoresHeading) {
    RecordingCanvas canvas;
    drawShape(canvas, Line(0, 0, 1, 1), 2, 3, 90);
    EXPECT_EQ(canvas.vertices(), (std::vector<float>{2, 3, 3, 4}));
    EXPECT_EQ(canvas.blockCount(Primitive::Lines), 1);
}

TEST(Shapes, BoldLineDrawsGreenAndResetsToWhite) {
    RecordingCanvas canvas;
    canvas.setColor(1, 0, 0, 1);
    canvas.setLineWidth(3);
    drawShape(canvas, BoldLine(0, 0, 1, 0), 0, 0, 0);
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
    drawShape(canvas, Triangle(0, 0, 0.2f, 0.3f), 1, 1, 90);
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

// A shape of a kind the scene does not know (one that only reports contact) draws nothing.
TEST(Shapes, ShapeOfAnotherKindDrawsNothing) {
    class Wall : public Shape {
      public:
        bool intersects(const Disc&) const override { return true; }
        ShapeKind kind() const override { return ShapeKind::Other; }
    };
    RecordingCanvas canvas;
    drawShape(canvas, Wall(), 1, 2, 3);
    EXPECT_TRUE(canvas.calls().empty());
}
