#include <gtest/gtest.h>

#include "engine/app/pad_numbers.h"

using engine::PadNumbers;

TEST(PadNumbers, NumbersFollowConnectionOrderAndComeBackOnReconnect) {
    PadNumbers pads;
    EXPECT_EQ(pads.connect(10, "pad-a"), 0);
    EXPECT_EQ(pads.connect(11, "pad-b"), 1);
    EXPECT_EQ(pads.connect(10, "pad-a"), 0) << "the same connection keeps its number";

    // A drops out and comes back under a new SDL instance id: its old number again.
    EXPECT_EQ(pads.disconnect(10), 0);
    EXPECT_EQ(pads.connected(), std::vector<int>{1});
    EXPECT_EQ(pads.device_of(10), std::nullopt);
    EXPECT_EQ(pads.connect(12, "pad-a"), 0);
    EXPECT_EQ(pads.device_of(12), 0);
    EXPECT_EQ(pads.disconnect(99), std::nullopt);
}

TEST(PadNumbers, AHeldNumberIsNeverHandedOutTwice) {
    PadNumbers pads;
    pads.connect(1, "a");
    pads.connect(2, "b");
    pads.disconnect(2);
    // A new pad takes the lowest free number, even one another pad used before...
    EXPECT_EQ(pads.connect(3, "c"), 1);
    // ...so when that pad returns, its old number is taken and it gets the next free one.
    EXPECT_EQ(pads.connect(4, "b"), 2);
    EXPECT_EQ(pads.connected(), (std::vector<int>{0, 1, 2}));
    // Once its first number is free again, it is the one it takes back.
    pads.disconnect(3);
    pads.disconnect(4);
    EXPECT_EQ(pads.connect(5, "b"), 1);
}

TEST(PadNumbers, IdenticalPadsWithoutSerialsEachGetANumber) {
    PadNumbers pads;
    EXPECT_EQ(pads.connect(1, "same-model"), 0);
    EXPECT_EQ(pads.connect(2, "same-model"), 1);
    pads.disconnect(1);
    pads.disconnect(2);
    EXPECT_EQ(pads.connect(3, "same-model"), 0);
    EXPECT_EQ(pads.connect(4, "same-model"), 1);
}
