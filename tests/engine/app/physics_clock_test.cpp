/*
 * Checks how many fixed physics steps a clock hands out for each frame time it is given. The tests
 * share a step of 1/60 s and a limit of 4 steps per call, and each builds its own clock because
 * time carries over between calls.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/app/physics_clock.h"

using engine::PhysicsClock;

namespace {
constexpr double STEP = 1.0 / 60.0;
}

TEST(PhysicsClock, FramesThatWobbleAroundOneStepGetOneStepEach) {
    PhysicsClock clock(STEP, 4);
    EXPECT_EQ(clock.advance(STEP), 1);
    for (int i = 0; i < 600; ++i) {
        // Even frames are 0.9 of a step. The first one follows an exact step, so nothing is left
        // over to top it up, yet it must still give 1.
        double wobble = (i % 2 ? 0.1 : -0.1) * STEP;
        ASSERT_EQ(clock.advance(STEP + wobble), 1) << "frame " << i;
    }
}

TEST(PhysicsClock, PhysicsKeepsToRealTimeAtOtherFrameRates) {
    struct Case {
        double frame;
        int frames;
    };
    for (Case c : {Case{1.0 / 30.0, 300}, Case{1.0 / 144.0, 1440}, Case{1.0 / 50.0, 500},
                   Case{STEP * 0.97, 600}}) {
        PhysicsClock clock(STEP, 4);
        int steps = 0;
        for (int i = 0; i < c.frames; ++i) steps += clock.advance(c.frame);
        double real = c.frame * c.frames;
        // At 0.97 of a step, 600 frames last 582 steps, and the total may be off by one.
        EXPECT_NEAR(steps * STEP, real, STEP) << "frame of " << c.frame << " s";
    }
}

TEST(PhysicsClock, ASlowFrameRunsAtMostMaxStepsAndDropsTheBacklog) {
    PhysicsClock clock(STEP, 4);
    EXPECT_EQ(clock.advance(2.0), 4);
    EXPECT_EQ(clock.advance(STEP), 1) << "the two seconds behind are not made up later";
    EXPECT_EQ(clock.advance(std::numeric_limits<double>::infinity()), 4);
    EXPECT_EQ(clock.advance(STEP), 1);
}

TEST(PhysicsClock, NoTimeOrBadTimeGivesNoSteps) {
    PhysicsClock clock(STEP, 4);
    EXPECT_EQ(clock.advance(0.0), 0);
    EXPECT_EQ(clock.advance(-1.0), 0);
    EXPECT_EQ(clock.advance(std::nan("")), 0);
    EXPECT_EQ(clock.advance(STEP), 1);
}
