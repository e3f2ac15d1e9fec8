/*
 * Runs a tree of nodes one frame at a time: physics_frame and process_frame step the servers,
 * timers, waiting coroutines, node hooks and tweens in a fixed order. Work that would disturb a
 * walk (deferred calls, frees, scene changes) is queued and applied at the end of process_frame.
 * Hooks are reached through a shared list of weak handles, rebuilt only after the structure was
 * marked dirty, so nodes may come and go while a pass is under way.
 */
#include "engine/core/scene_tree.h"

#include <algorithm>
#include <exception>

#include "engine/core/console.h"
#include "engine/core/guard.h"
#include "engine/core/plugins.h"
#include "engine/core/tween.h"

namespace engine {

SceneTree::SceneTree() {
    root_ = std::make_unique<Node>("root");
    // The root has no parent to inherit a mode from, so it needs a definite one.
    root_->set_process_mode(ProcessMode::Pausable);
    root_->propagate_enter(this);
    root_->propagate_ready();
}

SceneTree::~SceneTree() {
    pending_scene_.reset();
    // Exit hooks run while the whole tree and its servers still exist; only then are the nodes
    // destroyed, and the servers go last because nodes may use them until the end.
    root_->propagate_exit();
    root_.reset();
    tweens_.clear();
    timers_.clear();
    servers_.clear();
}

// ---- scenes ----

void SceneTree::keep_scene_last() {
    if (Node* scene = current_scene_.get()) root_->move_child(scene, -1);
}

// Only records the request. A later request in the same frame replaces this one, including a scene
// handed over by change_scene_to.
void SceneTree::change_scene(std::string_view name) {
    pending_scene_.reset();
    pending_name_ = std::string(name);
    scene_change_pending_ = true;
}

// Leaves the name empty, so once this scene is installed reload_current_scene does nothing. A null
// scene just removes the current one.
void SceneTree::change_scene_to(std::unique_ptr<Node> scene) {
    pending_scene_ = std::move(scene);
    pending_name_.clear();
    scene_change_pending_ = true;
}

void SceneTree::reload_current_scene() {
    if (!scene_name_.empty()) change_scene(scene_name_);
}

void SceneTree::apply_scene_change() {
    if (!scene_change_pending_) return;
    // Cleared before any scene code runs, so a change requested by a hook during the switch is
    // kept for the next frame.
    scene_change_pending_ = false;
    std::unique_ptr<Node> next = std::move(pending_scene_);
    std::string name = std::move(pending_name_);
    if (!next && !name.empty()) {
        // Made before the old scene is touched, so an unknown name leaves the current scene
        // running.
        next = Plugins::create(name);
        if (!next) {
            console::log(console::Level::Warn, "Tree", "no scene named " + name);
            return;
        }
    }
    if (Node* old = current_scene_.get()) {
        std::unique_ptr<Node> owned = root_->remove_child(old);
        owned.reset();
    }
    // Set before add_child so that hooks run by the adding already read the new name.
    scene_name_ = name;
    if (next) current_scene_ = root_->add_child(std::move(next));
}

// ---- pause, quit, deferred ----

void SceneTree::quit(int exit_code) {
    quit_requested_ = true;
    exit_code_ = exit_code;
}

void SceneTree::call_deferred(std::function<void()> fn) { deferred_.push_back(std::move(fn)); }

void SceneTree::queue_free(Node* node) {
    if (node) free_queue_.emplace_back(node);
}

// Each round takes the whole queue, so a call that defers another appends to a fresh vector
// instead of the one being walked. Whatever is left after 64 rounds waits for the next flush, and
// a std::exception from one call is logged without stopping the rest.
void SceneTree::flush_deferred() {
    // Deferred calls may defer more; a bounded number of rounds keeps a loop from hanging.
    for (int round = 0; round < 64 && !deferred_.empty(); ++round) {
        auto calls = std::move(deferred_);
        deferred_.clear();
        for (auto& fn : calls) {
            try {
                fn();
            } catch (const std::exception& e) {
                console::log(console::Level::Error, "Tree",
                             std::string("deferred call failed: ") + e.what());
            }
        }
    }
}

// The queue holds weak references: a node queued twice, or already freed along with its parent,
// reads as null and is skipped. The outer loop picks up nodes queued by hooks that run during the
// removals. The root and nodes without a parent are left alone.
void SceneTree::flush_frees() {
    while (!free_queue_.empty()) {
        auto queue = std::move(free_queue_);
        free_queue_.clear();
        for (auto& ref : queue) {
            Node* n = ref.get();
            if (!n) continue;
            if (n == root_.get()) continue;
            if (Node* p = n->parent()) {
                std::unique_ptr<Node> owned = p->remove_child(n);
                owned.reset();
            }
        }
    }
}

// ---- groups and order ----

void SceneTree::node_entered(Node* node) {
    for (auto& g : node->groups_) {
        auto& members = groups_[g];
        if (std::find(members.begin(), members.end(), node) == members.end())
            members.push_back(node);
    }
    order_dirty_ = true;
}

// Must see the same groups the node entered with, since groups_ holds raw pointers. An emptied
// group keeps its map entry.
void SceneTree::node_exited(Node* node) {
    for (auto& g : node->groups_) {
        auto it = groups_.find(g);
        if (it != groups_.end()) std::erase(it->second, node);
    }
    order_dirty_ = true;
}

// Numbers the nodes in pre-order, parents before children, then sorts by priority for the process
// list. For a root with children A (holding A1) and B the tree order is root, A, A1, B; giving A
// priority 5 makes the process order root, A1, B, A.
void SceneTree::rebuild_order() {
    if (!order_dirty_) return;
    order_dirty_ = false;
    order_.clear();
    std::vector<Node*> stack{root_.get()};
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        n->tree_order_ = static_cast<int>(order_.size());
        order_.push_back(n);
        // Pushed in reverse so that the first child is popped first.
        for (size_t i = n->children_.size(); i-- > 0;) stack.push_back(n->children_[i].get());
    }
    std::vector<Node*> by_priority = order_;
    // Stability is what keeps nodes of equal priority in tree order.
    std::stable_sort(by_priority.begin(), by_priority.end(),
                     [](Node* a, Node* b) { return a->priority_ < b->priority_; });
    auto list = std::make_shared<HandleList>();
    list->reserve(by_priority.size());
    for (Node* n : by_priority) list->push_back(n->handle_);
    // A new list replaces the old one instead of changing it, so a pass already walking the old
    // list is undisturbed.
    process_list_ = std::move(list);
}

std::shared_ptr<const SceneTree::HandleList> SceneTree::process_list() {
    rebuild_order();
    return process_list_;
}

std::vector<Node*> SceneTree::nodes_in_group(std::string_view group) {
    auto it = groups_.find(group);
    if (it == groups_.end() || it->second.empty()) return {};
    // The sort below reads tree_order_, which is stale while the order is dirty.
    rebuild_order();
    std::vector<Node*> members = it->second;
    std::sort(members.begin(), members.end(),
              [](Node* a, Node* b) { return a->tree_order_ < b->tree_order_; });
    return members;
}

Node* SceneTree::first_node_in_group(std::string_view group) {
    auto members = nodes_in_group(group);
    return members.empty() ? nullptr : members.front();
}

// ---- timers and tweens ----

std::shared_ptr<Timer> SceneTree::create_timer(double seconds, bool process_always,
                                               bool process_in_physics) {
    auto t = std::make_shared<Timer>(seconds, process_always, process_in_physics);
    timers_.push_back(t);
    return t;
}

std::shared_ptr<Tween> SceneTree::create_tween() { return create_tween_for(nullptr); }

std::shared_ptr<Tween> SceneTree::create_tween_for(Node* bound) {
    auto t = std::make_shared<Tween>(this, bound);
    tweens_.push_back(t);
    return t;
}

void SceneTree::advance_timers(double dt, bool physics) {
    auto timers = timers_;  // a timeout may make new timers
    for (auto& t : timers) {
        // Flags are tested as the walk reaches each timer, so one cancelled by an earlier timeout
        // in this pass does not fire.
        if (t->physics_ != physics || t->fired_ || t->cancelled_) continue;
        if (paused_ && !t->process_always_) continue;
        t->advance(dt);
    }
    std::erase_if(timers_, [](auto& t) { return t->fired_ || t->cancelled_; });
}

// Walks a copy because a step may create tweens. Pausing is not tested here, unlike for timers;
// every tween of the matching kind gets tree_step.
void SceneTree::advance_tweens(double dt, bool physics) {
    auto tweens = tweens_;
    for (auto& t : tweens) {
        if (t->physics_ != physics) continue;
        t->tree_step(dt);
    }
    std::erase_if(tweens_, [](auto& t) { return !t->is_valid(); });
}

// ---- input ----

void SceneTree::push_input(const InputEvent& event) {
    for (auto& s : servers_) s->input_event(event);
    // Cleared after the servers ran, so only nodes and the interface stage decide whether this
    // event counts as handled.
    input_handled_ = false;
    dispatch_input(event, false);
    if (!input_handled_ && gui_stage_ && gui_stage_(event)) input_handled_ = true;
    if (!input_handled_) dispatch_input(event, true);
}

void SceneTree::dispatch_input(const InputEvent& event, bool unhandled) {
    auto list = process_list();
    // Walks the process list backwards: the highest priority value comes first, and among equals
    // the node latest in tree order. It stops as soon as a hook marks the event handled.
    for (auto it = list->rbegin(); it != list->rend() && !input_handled_; ++it) {
        Node* n = (*it)->node;
        if (!n || !n->input_on_ || !n->can_process()) continue;
        guarded(n, unhandled ? "unhandled_input" : "input", [&] {
            if (unhandled)
                n->unhandled_input(event);
            else
                n->input(event);
        });
    }
}

// ---- frames ----

void SceneTree::physics_frame(double dt) {
    ++physics_frames_;
    physics_time_ += dt;
    for (auto& s : servers_) s->pre_physics(dt);
    advance_timers(dt, true);
    physics_waiters_.resume_all();
    // Fetched after timers and waiters ran, so nodes they added take part in this step. Nodes
    // added by the hooks below wait for the next one.
    auto list = process_list();
    for (auto& h : *list) {
        // Null when a node earlier in the pass caused this one to be freed.
        Node* n = h->node;
        if (!n || !n->physics_on_ || !n->can_process()) continue;
        guarded(n, "physics_process", [&] { n->physics_process(dt); });
    }
    advance_tweens(dt, true);
    for (auto& s : servers_) s->physics_step(dt);
}

void SceneTree::process_frame(double dt) {
    ++process_frames_;
    for (auto& s : servers_) s->pre_frame(dt);
    advance_timers(dt, false);
    frame_waiters_.resume_all();
    auto list = process_list();
    for (auto& h : *list) {
        Node* n = h->node;
        if (!n || !n->process_on_ || !n->can_process()) continue;
        guarded(n, "process", [&] { n->process(dt); });
    }
    advance_tweens(dt, false);
    for (auto& s : servers_) s->post_frame(dt);
    flush_deferred();
    flush_frees();
    apply_scene_change();
    // Second round for calls and frees queued while the scenes were switched, so they need not
    // wait a frame.
    flush_deferred();
    flush_frees();
}

void SceneTree::frame_was_drawn() { drawn_waiters_.resume_all(); }

// Stops early once quit is requested, though the frame that requested it still runs to its end.
void SceneTree::step(int frames) {
    for (int i = 0; i < frames && !quit_requested_; ++i) {
        physics_frame(PHYSICS_DT);
        process_frame(PHYSICS_DT);
        frame_was_drawn();
    }
}

}  // namespace engine
