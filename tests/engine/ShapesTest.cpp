/*
 * Pins down when a disc counts as touching a wall segment, first through sampledSegmentTouches
 * directly, then through the shapes' intersects. Contact is judged at sample points whose spacing
 * follows from length and radius, so some results differ from exact geometry on purpose. Very long
 * or non-finite segments leave the sampling path and have their own expectations.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/shapes/BoldLine.h"
#include "engine/shapes/Circle.h"
#include "engine/shapes/Line.h"
#include "engine/shapes/SegmentTest.h"
#include "engine/shapes/Triangle.h"

using namespace ORVEX::engine;

TEST(SegmentTest, SampledContact) {
    struct Case {
        const char* what;
        float x1, y1, x2, y2;
        Disc disc;
        bool touches;
    };
    // With radius 0.125 the sample at 8/9 lies 0.111 from P2, so that row holds even without a
    // sample on P2 itself. A negative radius must be refused by its sign, since its square would
    // look like a real reach.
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
    // The nearest samples are hypot(0.0455, 0.09) = 0.101 away, just over the radius; at height
    // 0.05 the distance falls to 0.068 and contact is found.
    const Disc d{gap / 2, 0.09f, 0.1f};
    EXPECT_FALSE(sampledSegmentTouches(0, 0, 1, 0, d));
    EXPECT_TRUE(sampledSegmentTouches(0, 0, 1, 0, Disc{gap / 2, 0.05f, 0.1f}));
}

// The disc covers the centre of the circle, yet no contact is reported. Contact and the solid flag
// are independent: Circle is solid without contact, BoldLine the reverse.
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

TEST(SegmentTest, AbsurdSegmentsEndQuickly) {
    struct Case {
        const char* what;
        float x1, y1, x2, y2;
        Disc disc;
        bool touches;
    };
    const float inf = INFINITY;
    // The 200 000-unit row needs about 6.7 million samples at radius 0.03, so it takes the exact
    // path too. End order matters once an end is infinite: the disc on the finite second end is
    // missed.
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
