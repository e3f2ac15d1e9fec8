/*
 * Builds small node trees, steps them and compares what the nodes recorded with the expected order
 * of hooks, signals, input stages and deferred work. Most tests share one pattern: local node
 * types write to a log or counter owned by the test, the tree is stepped, and the record is
 * compared as a whole, so an extra or misplaced call fails too. Scene changes and node deletion
 * take effect at the end of a frame, which is why a step stands between such a request and its
 * check. The plugin tests look up classes by the paths registered at namespace scope.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/plugins.h"
#include "engine/core/scene_tree.h"

using namespace engine;

namespace {

// Records every hook call in one shared log.
struct Probe : Node {
    // Not owned. The hooks write through it, exit_tree included, so the vector must live until the
    // probe has left the tree.
    std::vector<std::string>* log;
    Probe(std::string name, std::vector<std::string>* log) : Node(std::move(name)), log(log) {}
    void enter_tree() override { log->push_back("enter " + name()); }
    void ready() override { log->push_back("ready " + name()); }
    void exit_tree() override { log->push_back("exit " + name()); }
    void physics_process(double) override { log->push_back("physics " + name()); }
    void process(double) override { log->push_back("process " + name()); }
};

}  // namespace

TEST(Tree, HooksRunInTreeOrderAndReadyAfterChildren) {
    SceneTree tree;
    std::vector<std::string> log;
    auto a = std::make_unique<Probe>("A", &log);
    a->make_child<Probe>("B", &log);
    a->make_child<Probe>("C", &log);
    // The subtree is complete before it is attached, so this one call triggers the enter and ready
    // hooks of all three nodes.
    Probe* pa = tree.root()->add_child(std::move(a));
    EXPECT_EQ(log, (std::vector<std::string>{"enter A", "enter B", "enter C", "ready B", "ready C",
                                             "ready A"}));
    log.clear();
    tree.step();
    EXPECT_EQ(log, (std::vector<std::string>{"physics A", "physics B", "physics C", "process A",
                                             "process B", "process C"}));
    log.clear();
    pa->find_child("C")->set_process_priority(-1);
    // The switches belong to the single node: with A off, its child C still runs.
    pa->set_physics_process(false);
    pa->set_process(false);
    pa->find_child("B")->set_physics_process(false);
    pa->find_child("B")->set_process(false);
    tree.step();
    EXPECT_EQ(log, (std::vector<std::string>{"physics C", "process C"}));
    log.clear();
    pa->queue_free();
    EXPECT_TRUE(pa->is_queued_for_deletion());
    // Leaving is the reverse of entering: the last child goes first and the parent last.
    tree.step();
    // Freed at the end of the frame: it still ran this frame.
    EXPECT_EQ(log,
              (std::vector<std::string>{"physics C", "process C", "exit C", "exit B", "exit A"}));
}

TEST(Tree, SiblingNamesAreUnique) {
    Node parent("P");
    EXPECT_EQ(parent.make_child<Node>("Prop")->name(), "Prop");
    EXPECT_EQ(parent.make_child<Node>("Prop")->name(), "Prop2");
    // "Prop2" is taken, so its trailing number is counted up; the result is "Prop3" and not
    // "Prop22".
    EXPECT_EQ(parent.make_child<Node>("Prop2")->name(), "Prop3");
    Node* other = parent.make_child<Node>("Other");
    // Renaming passes the same check as adding: Prop, Prop2 and Prop3 belong to siblings, which
    // leaves Prop4.
    other->set_name("Prop");
    EXPECT_EQ(other->name(), "Prop4");
    EXPECT_EQ(parent.get_node("Prop3"), parent.child(2));
}

TEST(Tree, PauseModes) {
    SceneTree tree;
    int pausable = 0, always = 0, when_paused = 0, inherited = 0;
    // Counts through a pointer so that each node reports to its own variable in the test.
    struct Counter : Node {
        int* n;
        explicit Counter(int* n) : n(n) {}
        void process(double) override { ++*n; }
    };
    tree.root()->make_child<Counter>(&pausable);
    auto* a = tree.root()->make_child<Counter>(&always);
    a->set_process_mode(ProcessMode::Always);
    // Gets no mode of its own and so follows its parent's Always.
    a->make_child<Counter>(&inherited);
    tree.root()->make_child<Counter>(&when_paused)->set_process_mode(ProcessMode::WhenPaused);
    tree.step();
    tree.set_paused(true);
    // With the unpaused frame before, this makes three frames: pausable counts 1, Always counts 1
    // + 2 = 3, WhenPaused counts only these 2.
    tree.step(2);
    EXPECT_EQ(pausable, 1);
    EXPECT_EQ(always, 3);
    EXPECT_EQ(inherited, 3);
    EXPECT_EQ(when_paused, 2);
}

TEST(Tree, WeakHandlesAndSignalsForgetFreedNodes) {
    SceneTree tree;
    Node* n = tree.root()->make_child<Node>("N");
    Ref<Node> ref(n);
    Signal<int> sig;
    int calls = 0;
    // Tied to the node, so the connection goes when the node is freed. The weights 1 and 10 show
    // who ran: 11 means both, and a later gain of 10 means only the free one.
    sig.connect(n, [&](int v) { calls += v; });
    sig.connect([&](int v) { calls += 10 * v; });
    sig.emit(1);
    EXPECT_EQ(calls, 11);
    n->queue_free();
    EXPECT_TRUE(ref);  // freed only at the end of the frame
    tree.step();
    EXPECT_FALSE(ref);
    sig.emit(1);
    EXPECT_EQ(calls, 21);
    EXPECT_EQ(sig.connection_count(), 1);
}

TEST(Tree, SignalIsReentrantAndDisconnectDuringEmitHolds) {
    Signal<> sig;
    std::vector<int> order;
    int second = 0;
    sig.connect([&] {
        order.push_back(1);
        // The id is captured by reference because it is assigned only after this slot is
        // connected. The nested emit disconnects it a second time, which must do no harm.
        sig.disconnect(second);
        if (order.size() == 1) sig.emit();
    });
    second = sig.connect([&] { order.push_back(2); });
    // The outer emit runs slot 1, which disconnects slot 2 and emits again; the inner emit runs
    // slot 1 once more and stops at size 2. Back in the outer emit, slot 2 must be skipped
    // although it was connected at the start.
    sig.emit();
    EXPECT_EQ(order, (std::vector<int>{1, 1}));
}

TEST(Tree, GroupsInTreeOrderAndMeta) {
    SceneTree tree;
    Node* b = tree.root()->make_child<Node>("B");
    Node* a = tree.root()->make_child<Node>("A");
    Node* inner = b->make_child<Node>("Inner");
    a->add_to_group("g");
    inner->add_to_group("g");
    b->add_to_group("g");
    // The order comes from the position in the tree, depth first, and not from the order of
    // joining: a joined first but is listed last.
    auto members = tree.nodes_in_group("g");
    ASSERT_EQ(members.size(), 3u);
    EXPECT_EQ(members[0], b);
    EXPECT_EQ(members[1], inner);
    EXPECT_EQ(members[2], a);
    tree.root()->move_child(a, 0);
    EXPECT_EQ(tree.first_node_in_group("g"), a);
    // Ownership passes to out. The node remembers its group, but the tree lists only nodes that
    // are inside it.
    auto out = b->remove_child(inner);
    EXPECT_EQ(tree.nodes_in_group("g").size(), 2u);
    EXPECT_TRUE(out->is_in_group("g"));

    a->set_meta("bones", 5);
    a->set_meta_node("friend", b);
    EXPECT_EQ(a->meta("bones")->get<int>(), 5);
    EXPECT_EQ(a->meta_node("friend"), b);
    // The JSON getter does not return node entries, while has_meta below sees both kinds.
    EXPECT_EQ(a->meta("friend"), nullptr);
    b->queue_free();
    tree.step();
    EXPECT_EQ(a->meta_node("friend"), nullptr);
    // The key outlives the node, so a caller must test the pointer from meta_node and not rely on
    // has_meta.
    EXPECT_TRUE(a->has_meta("friend"));
}

TEST(Tree, ReparentMovesTheNodeAndKeepsItsHandle) {
    SceneTree tree;
    Node* a = tree.root()->make_child<Node>("A");
    Node* b = tree.root()->make_child<Node>("B");
    Node* c = a->make_child<Node>("C");
    Ref<Node> ref(c);
    c->reparent(b);
    EXPECT_EQ(ref.get(), c);
    EXPECT_EQ(c->parent(), b);
    EXPECT_EQ(a->child_count(), 0);
    // Allowing this would make B its own ancestor and cut both nodes off from the root.
    b->reparent(c);  // into its own child: refused
    EXPECT_EQ(b->parent(), tree.root());
}

namespace {
struct SceneA : Node {
    SceneA() : Node("SceneA") {}
};
GRIVVY_PLUGIN_AT("scenes/test_a", SceneA);
}  // namespace

TEST(Tree, ChangeAndReloadSceneKeepServices) {
    SceneTree tree;
    Node* service = tree.add_service(std::make_unique<Node>("Service"));
    // Only requests the change: there is no current scene until the step has ended.
    tree.change_scene("scenes/test_a");
    EXPECT_EQ(tree.current_scene(), nullptr);
    tree.step();
    Node* first = tree.current_scene();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->name(), "SceneA");
    Ref<Node> old(first);
    tree.reload_current_scene();
    tree.step();
    EXPECT_FALSE(old);
    ASSERT_NE(tree.current_scene(), nullptr);
    EXPECT_EQ(tree.root()->child(0), service);
    Node* later = tree.add_service(std::make_unique<Node>("Late"));
    // Index -1 counts from the end. A service added late goes in before the scene, so the scene
    // stays the last child.
    EXPECT_EQ(tree.root()->child(-1), tree.current_scene());
    EXPECT_EQ(later->parent(), tree.root());
}

TEST(Tree, DeferredCallsRunAtFrameEndAndQuitKeepsCode) {
    SceneTree tree;
    int n = 0;
    tree.call_deferred([&] {
        ++n;
        // Queued while the queue is being run, and still run in the same step, so n reaches 2
        // after one frame.
        tree.call_deferred([&] { ++n; });
    });
    EXPECT_EQ(n, 0);
    tree.step();
    EXPECT_EQ(n, 2);
    tree.quit(3);
    EXPECT_TRUE(tree.quit_requested());
    EXPECT_EQ(tree.exit_code(), 3);
}

TEST(Tree, InputDispatchStagesAndHandled) {
    SceneTree tree;
    std::vector<std::string> log;
    // Logs both input stages and can mark the event as handled in either, which ends its way
    // through the tree.
    struct Listener : Node {
        std::vector<std::string>* log;
        bool eat_input, eat_unhandled;
        Listener(std::string n, std::vector<std::string>* l, bool ei, bool eu)
            : Node(std::move(n)), log(l), eat_input(ei), eat_unhandled(eu) {}
        void input(const InputEvent&) override {
            log->push_back("input " + name());
            if (eat_input) tree()->set_input_as_handled();
        }
        void unhandled_input(const InputEvent&) override {
            log->push_back("unhandled " + name());
            if (eat_unhandled) tree()->set_input_as_handled();
        }
    };
    tree.root()->make_child<Listener>("First", &log, false, false);
    // Later siblings hear an event first. Second eats the unhandled stage here, so First never
    // logs "unhandled".
    auto* second = tree.root()->make_child<Listener>("Second", &log, false, true);
    bool gui_takes = false;
    tree.set_gui_input_stage([&](const InputEvent&) {
        log.push_back("gui");
        return gui_takes;
    });
    tree.push_input(InputEvent{});
    EXPECT_EQ(log,
              (std::vector<std::string>{"input Second", "input First", "gui", "unhandled Second"}));
    log.clear();
    // A true result from the interface stage ends the event before the unhandled stage.
    gui_takes = true;
    tree.push_input(InputEvent{});
    EXPECT_EQ(log, (std::vector<std::string>{"input Second", "input First", "gui"}));
    log.clear();
    second->eat_input = true;
    // Second would now eat the event at once, but it is paused and never gets it. The interface
    // stage is a callback, not a node, so it still runs.
    tree.set_paused(true);  // paused nodes hear nothing
    tree.push_input(InputEvent{});
    EXPECT_EQ(log, (std::vector<std::string>{"gui"}));
}

TEST(Tree, ThrowingHookDoesNotStopTheFrame) {
    SceneTree tree;
    struct Bad : Node {
        void process(double) override { throw std::runtime_error("boom"); }
    };
    struct Good : Node {
        int n = 0;
        void process(double) override { ++n; }
    };
    // Added before Good so that it throws first; an exception that escaped the hook would keep
    // Good from counting.
    tree.root()->make_child<Bad>();
    auto* good = tree.root()->make_child<Good>();
    tree.step(2);
    EXPECT_EQ(good->n, 2);
}

namespace {
struct PluginA : Node {};
}  // namespace
// One class under several paths: the path is the key. The entries are registered out of order so
// that the listing has to sort them.
GRIVVY_PLUGIN_AT("game/fixture_folder/b_two.cpp", PluginA);
GRIVVY_PLUGIN_AT("game/fixture_folder/a_one.cpp", PluginA);
GRIVVY_PLUGIN_AT("game/fixture_folder/Z_upper.cpp", PluginA);
GRIVVY_PLUGIN_AT("game/fixture_folder/sub/c.cpp", PluginA);
// Listed as "game/fixture_folder/c_abs.cpp": what stands before the game folder is dropped.
GRIVVY_PLUGIN_AT("/abs/checkout/game/fixture_folder/c_abs.cpp", PluginA);
// A compiler cache with a base folder hands the compiler relative paths.
GRIVVY_PLUGIN_AT("../../game/fixture_folder/d_rel.cpp", PluginA);

TEST(Plugins, ListingIsSortedByCodePointWithoutSubFolders) {
    // 'Z' is 0x5A and 'a' is 0x61, so the upper-case name leads. The file in sub/ is left out.
    auto list = Plugins::scripts_in("game/fixture_folder");
    EXPECT_EQ(list, (std::vector<std::string>{
                        "game/fixture_folder/Z_upper.cpp", "game/fixture_folder/a_one.cpp",
                        "game/fixture_folder/b_two.cpp", "game/fixture_folder/c_abs.cpp",
                        "game/fixture_folder/d_rel.cpp"}));
    EXPECT_NE(Plugins::create("game/fixture_folder/a_one.cpp"), nullptr);
    EXPECT_EQ(Plugins::create("game/fixture_folder/missing.cpp"), nullptr);
    EXPECT_TRUE(Plugins::scripts_in("game/nowhere").empty());
}

TEST(Plugins, Names) {
    EXPECT_EQ(Plugins::pascal_case("tug_rope"), "TugRope");
    EXPECT_EQ(Plugins::pascal_case("zz_coop_camera"), "ZzCoopCamera");
    EXPECT_EQ(Plugins::pascal_case("pimbora_city"), "PimboraCity");
    EXPECT_EQ(Plugins::file_name("game/tests/gear.cpp"), "gear.cpp");
    EXPECT_EQ(Plugins::base_name("game/tests/gear.cpp"), "gear");
}
