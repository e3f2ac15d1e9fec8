/*
 * Checks how the engine reports wrong use and ordinary log lines. The fixture swaps the assert
 * handler for one that stores messages, so a misused call returns and the tree can be inspected
 * afterwards. The death test does without the fixture, since it needs the default handler that
 * aborts. The console test captures output in the same way, through a sink that it must remove
 * again.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/assert.h"
#include "engine/core/console.h"
#include "engine/core/scene_tree.h"

using namespace engine;

namespace {

/// Records every engine assert instead of aborting, for the length of a test.
struct MisuseTest : ::testing::Test {
    std::vector<std::string> caught;
    MisuseTest() {
        // The handler captures this fixture, so it must not outlive it. The destructor clears it,
        // or a later assert would write into a destroyed vector.
        set_assert_handler([this](std::string_view, std::string_view message, std::string_view,
                                  int) { caught.emplace_back(message); });
    }
    ~MisuseTest() override { set_assert_handler({}); }
};

}  // namespace

TEST_F(MisuseTest, TreeMisuseIsCaughtAndLeavesTheTreeAsItWas) {
    struct Case {
        const char* name;
        const char* message;  // the start of the assert's message
        std::function<void(SceneTree&, Node* a, Node* b, Node* c)> misuse;
    };
    // Each case starts from root -> A -> C and root -> B.
    const Case cases[] = {
        {"a child that already has a parent", "add_child: the node already has a parent",
         [](SceneTree&, Node*, Node* b, Node* c) {
             // A second owner of C: the tree must keep it and this owner must not free it.
             b->add_child(std::unique_ptr<Node>(c));
         }},
        {"an ancestor added under its descendant", "add_child: a node cannot be its own",
         [](SceneTree& tree, Node*, Node*, Node* c) {
             // The tree already owns its root, so this pointer is a second owner. If the refused
             // call let it delete the root, the tree would free it again on destruction.
             c->add_child(std::unique_ptr<Node>(tree.root()));
         }},
        {"reparent under its own child", "reparent: a node cannot move under itself",
         [](SceneTree&, Node* a, Node*, Node* c) { a->reparent(c); }},
        {"reparent under itself", "reparent: a node cannot move under itself",
         [](SceneTree&, Node* a, Node*, Node*) { a->reparent(a); }},
        {"reparent to nothing", "reparent: no new parent given",
         [](SceneTree&, Node* a, Node*, Node*) { a->reparent(nullptr); }},
        {"reparent a node that was never added", "reparent: the node has no parent",
         [](SceneTree&, Node*, Node* b, Node*) { std::make_unique<Node>("Loose")->reparent(b); }},
        {"move a node that is not a child", "move_child: the node is not a child",
         [](SceneTree&, Node* a, Node* b, Node*) { b->move_child(a, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        caught.clear();
        // Each case gets a new tree, so damage done by one cannot reach the next.
        SceneTree tree;
        Node* a = tree.root()->make_child<Node>("A");
        Node* b = tree.root()->make_child<Node>("B");
        Node* child = a->make_child<Node>("C");
        c.misuse(tree, a, b, child);
        if (ASSERTS_ON) {
            // Stops the test here when nothing was caught, because the next line reads the first
            // entry.
            ASSERT_EQ(caught.size(), 1u);
            // Searching backwards from position 0 can match only at the start, which makes this a
            // prefix test.
            EXPECT_EQ(caught[0].rfind(c.message, 0), 0u) << caught[0];
        } else {
            // With asserts off the misuse goes unreported, but the checks below still demand an
            // unchanged tree.
            EXPECT_TRUE(caught.empty());
        }
        // Nothing moved, nothing was freed twice (the sanitizer build would tell).
        EXPECT_EQ(tree.root()->child_count(), 2);
        EXPECT_EQ(a->parent(), tree.root());
        EXPECT_EQ(child->parent(), a);
        EXPECT_EQ(b->child_count(), 0);
        EXPECT_EQ(tree.root()->child(0), a);
    }
}

TEST(MisuseDeathTest, ByDefaultAnAssertPrintsWhatWentWrongAndAborts) {
    if (!ASSERTS_ON) GTEST_SKIP() << "engine asserts are off in release builds";
    // This style runs the test again from the start in a new process instead of only forking.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The expected text is a regular expression, so the brackets are escaped.
    EXPECT_DEATH(
        {
            SceneTree tree;
            Node* a = tree.root()->make_child<Node>("A");
            a->reparent(a->make_child<Node>("C"));
        },
        "\\[Engine\\] reparent: a node cannot move under itself or its own descendant");
}

TEST(Console, TaggedLinesGoToTheStreamOfTheirLevel) {
    struct Line {
        std::string text;
        bool to_stderr;
    };
    std::vector<Line> lines;
    console::set_sink([&](std::string_view l, bool err) {
        lines.push_back({std::string(l), err});
    });
    console::log(console::Level::Info, "Registry", "packs=1");
    console::log(console::Level::Warn, "Registry", "could not parse data/items.json");
    console::log(console::Level::Error, "Task", "a coroutine failed");
    console::log("I18n", "pt_BR: 3 strings");  // the older form: an info line
    console::print("Grivvy synth: SFX built in 3 ms");
    // Removed before the first ASSERT, which returns on failure and would leave the sink holding a
    // reference to a dead local.
    console::set_sink({});
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].text, "[Registry] packs=1");
    EXPECT_FALSE(lines[0].to_stderr);
    EXPECT_EQ(lines[1].text, "[Registry] could not parse data/items.json");
    EXPECT_TRUE(lines[1].to_stderr);
    EXPECT_EQ(lines[2].text, "[Task] a coroutine failed");
    EXPECT_TRUE(lines[2].to_stderr);
    EXPECT_EQ(lines[3].text, "[I18n] pt_BR: 3 strings");
    EXPECT_FALSE(lines[3].to_stderr);
    EXPECT_EQ(lines[4].text, "Grivvy synth: SFX built in 3 ms");
}
