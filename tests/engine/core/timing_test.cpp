/*
 * Drives timers and tweens by hand and checks the state they leave behind, then checks easing
 * curves and colour parsing. Timers and the tween in the pause test advance through
 * SceneTree::step, counted in frames of 1/60 s, while the other tweens get seconds straight from
 * custom_step and so do not depend on the frame loop. Tween targets are locals reached by pointer
 * or reference, so they must outlive each call that advances the tween.
 */
#include <gtest/gtest.h>

#include "engine/core/scene_tree.h"
#include "engine/core/tween.h"

using namespace engine;

TEST(Timers, CountWhilePausedOnlyWhenAsked) {
    SceneTree tree;
    auto always = tree.create_timer(0.5, true, true);
    auto pausable = tree.create_timer(0.5, false, true);
    int fired = 0;
    always->timeout.connect([&] { ++fired; });
    tree.set_paused(true);
    // 29 frames are about 0.483 s, one frame short, so the two steps pin down the exact frame of
    // the timeout.
    tree.step(29);
    EXPECT_FALSE(always->fired());
    tree.step(1);  // 30 physics frames = 0.5 s
    EXPECT_TRUE(always->fired());
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(pausable->fired());
    tree.set_paused(false);
    tree.step(30);
    EXPECT_TRUE(pausable->fired());
    // 35 frames have passed since the first timeout, more than another 0.5 s, so a repeating timer
    // would have raised the count to 2.
    tree.step(5);
    EXPECT_EQ(fired, 1);
}

TEST(Tweens, ValuesAtGivenTimes) {
    SceneTree tree;
    Node* n = tree.root()->make_child<Node>();
    float x = 0;
    auto tw = n->create_tween();
    tw->tween_field(&x, 10.0f, 1.0).set_trans(Trans::Linear);
    tw->tween_interval(0.5);
    bool called = false;
    tw->tween_callback([&] { called = true; });
    for (int i = 0; i < 30; ++i) tw->custom_step(1.0 / 60);
    EXPECT_NEAR(x, 5.0f, 1e-3);
    for (int i = 0; i < 30; ++i) tw->custom_step(1.0 / 60);
    EXPECT_NEAR(x, 10.0f, 1e-4);
    EXPECT_FALSE(called);
    // The return value tells whether work is left: 0.49 s stays inside the 0.5 s interval, and
    // 0.02 s more crosses it, runs the callback and ends the tween.
    EXPECT_TRUE(tw->custom_step(0.49));
    EXPECT_FALSE(tw->custom_step(0.02));
    EXPECT_TRUE(called);
    EXPECT_FALSE(tw->is_valid());
}

TEST(Tweens, LeftoverTimeCarriesIntoTheNextStepAndParallelRunsTogether) {
    SceneTree tree;
    Node* n = tree.root()->make_child<Node>();
    float a = 0, b = 0, c = 0;
    auto tw = n->create_tween();
    tw->tween_field(&a, 1.0f, 1.0).set_trans(Trans::Linear);
    // Joins only the next tween to the one before it. The step then lasts as long as its longest
    // member, so c waits for b's 2 s.
    tw->parallel();
    tw->tween_field(&b, 2.0f, 2.0).set_trans(Trans::Linear);
    tw->tween_field(&c, 1.0f, 1.0).set_trans(Trans::Linear);
    tw->custom_step(1.5);
    EXPECT_FLOAT_EQ(a, 1.0f);
    EXPECT_FLOAT_EQ(b, 1.5f);
    EXPECT_FLOAT_EQ(c, 0.0f);
    // Total time is 2.25 s: b ends at 2 s and c gets the last 0.25 s within the same call.
    tw->custom_step(0.75);
    EXPECT_FLOAT_EQ(b, 2.0f);
    EXPECT_FLOAT_EQ(c, 0.25f);
}

TEST(Tweens, StartValueIsReadWhenTheStepBegins) {
    SceneTree tree;
    Node* n = tree.root()->make_child<Node>();
    float x = 0;
    auto tw = n->create_tween();
    tw->tween_interval(1.0);
    tw->tween_field(&x, 3.0f, 1.0).set_trans(Trans::Linear);
    tw->custom_step(0.5);
    x = 2.0f;  // moved by someone else before the second step begins
    // Half of this second ends the interval, the other half moves x half way from 2 to 3. A start
    // value read at creation would give 1.5.
    tw->custom_step(1.0);
    EXPECT_FLOAT_EQ(x, 2.5f);
}

TEST(Tweens, EasesHitTheirEnds) {
    for (Trans t :
         {Trans::Linear, Trans::Sine, Trans::Quad, Trans::Cubic, Trans::Quart, Trans::Quint,
          Trans::Expo, Trans::Circ, Trans::Back, Trans::Elastic, Trans::Bounce}) {
        for (Ease e : {Ease::In, Ease::Out, Ease::InOut, Ease::OutIn}) {
            EXPECT_DOUBLE_EQ(ease(t, e, 0.0), 0.0);
            EXPECT_DOUBLE_EQ(ease(t, e, 1.0), 1.0);
        }
    }
    EXPECT_NEAR(ease(Trans::Sine, Ease::InOut, 0.5), 0.5, 1e-9);
    EXPECT_NEAR(ease(Trans::Quad, Ease::In, 0.5), 0.25, 1e-9);
    EXPECT_NEAR(ease(Trans::Cubic, Ease::Out, 0.5), 0.875, 1e-9);
    EXPECT_LT(ease(Trans::Back, Ease::In, 0.2), 0.0);      // pulls back first
    EXPECT_GT(ease(Trans::Elastic, Ease::Out, 0.2), 1.0);  // overshoots
    EXPECT_NEAR(ease(Trans::Bounce, Ease::Out, 0.5), 0.765625, 1e-6);
}

TEST(Tweens, BoundTweenPausesAndDiesWithItsNode) {
    SceneTree tree;
    Node* n = tree.root()->make_child<Node>();
    glm::vec3 v(0);
    auto tw = n->create_tween();
    tw->tween_property<glm::vec3>([&] { return v; }, [&](glm::vec3 x) { v = x; },
                                  glm::vec3(6, 0, 0), 1.0);
    tree.step(30);
    EXPECT_NEAR(v.x, 3.0f, 0.3f);
    tree.set_paused(true);
    float held = v.x;
    tree.step(10);
    EXPECT_FLOAT_EQ(v.x, held);
    tree.set_paused(false);
    n->queue_free();
    tree.step(2);
    EXPECT_FALSE(tw->is_valid());
}

TEST(Tweens, LoopsRepeat) {
    SceneTree tree;
    Node* n = tree.root()->make_child<Node>();
    int calls = 0;
    auto tw = n->create_tween();
    tw->set_loops(3);
    tw->tween_interval(0.1);
    tw->tween_callback([&] { ++calls; });
    // One call covers all three rounds of 0.1 s.
    tw->custom_step(1.0);
    EXPECT_EQ(calls, 3);
    EXPECT_FALSE(tw->is_valid());
    auto endless = n->create_tween();
    endless->set_loops(0);
    // Zero loops means endless, so a round without duration could spin inside one custom_step; the
    // tween is expected to end itself.
    endless->tween_callback([&] { ++calls; });  // takes no time: must not hang
    endless->custom_step(0.1);
    EXPECT_FALSE(endless->is_valid());
}

TEST(Colors, HexParsing) {
    EXPECT_EQ(Color::hex("#ff0000"), Color(1, 0, 0, 1));
    EXPECT_EQ(Color::hex("00ff0080").a, 128 / 255.0f);
    EXPECT_EQ(Color::hex("#fff"), Color(1, 1, 1, 1));
    EXPECT_EQ(Color::hex("nope", Color(0, 0, 1, 1)), Color(0, 0, 1, 1));
    EXPECT_EQ(Color::hex("#ffb3e6").to_hex(), "#ffb3e6");
    // Half of the way to 1: 0.5 + 0.5 * 0.5 = 0.75.
    EXPECT_FLOAT_EQ(Color(0.5f, 0.5f, 0.5f).lightened(0.5f).r, 0.75f);
    EXPECT_FLOAT_EQ(Color(0.5f, 0.5f, 0.5f).darkened(0.5f).r, 0.25f);
}
