// The need icon's state and pulse: hidden without a kind, the urgency kept within 0..1, and a
// pulse that beats faster and deeper for an urgent need; its clock stops while it is hidden.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "engine/core/scene_tree.h"
#include "game/ui/need_icon.h"

using grivvy::NeedIcon;

TEST(NeedIcon, StateShowsAKindAndKeepsTheUrgencyInRange) {
    struct Case {
        const char* kind;
        float urgency;
        bool near;
        bool visible;
        float stored;
    };
    const Case cases[] = {
        {"", 0.8f, true, false, 0.8f},  // no kind hides it whatever else
        {"bone", 2.0f, false, true, 1.0f},
        {"drop", -0.5f, true, true, 0.0f},
        {"dot", std::numeric_limits<float>::quiet_NaN(), false, true, 0.0f},
    };
    for (const Case& c : cases) {
        NeedIcon icon;
        icon.set_state(c.kind, c.urgency, c.near);
        EXPECT_EQ(icon.visible(), c.visible) << c.kind;
        EXPECT_EQ(icon.kind, c.kind);
        EXPECT_EQ(icon.urgency, c.stored) << c.kind;
        EXPECT_EQ(icon.near, c.near);
    }
}

TEST(NeedIcon, UrgentNeedsPulseFasterAndDeeper) {
    // Peaks: a quarter period in, at 5 rad/s calm and 10 rad/s urgent.
    const float pi = std::numbers::pi_v<float>;
    EXPECT_NEAR(NeedIcon::pulse(pi / 2 / 5, 0.0f), 1.0f + 0.12f * 0.4f, 1e-5f);
    EXPECT_NEAR(NeedIcon::pulse(pi / 2 / 10, 1.0f), 1.0f + 0.12f * 1.4f, 1e-5f);
    EXPECT_FLOAT_EQ(NeedIcon::pulse(0.0f, 0.5f), 1.0f);
}

TEST(NeedIcon, ClockRunsOnlyWhileVisible) {
    engine::SceneTree tree;
    auto* icon = tree.root()->make_child<NeedIcon>();
    tree.step(30);
    EXPECT_EQ(icon->clock(), 0.0f);
    icon->set_state("ball", 0.5f, false);
    tree.step(30);
    const float shown = icon->clock();
    EXPECT_NEAR(shown, 0.5f, 0.02f);
    icon->set_state("", 0.0f, false);
    tree.step(30);
    EXPECT_EQ(icon->clock(), shown) << "kept while hidden";
}
