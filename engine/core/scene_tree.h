#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/core/node.h"
#include "engine/core/timer.h"
#include "engine/core/wait.h"

namespace engine {

class Tween;

/// A per-tree service the tree steps with the frames (physics world, input map, mixer, ...).
/// It outlives every node of its tree.
class TreeServer {
  public:
    virtual ~TreeServer() = default;
    /// Each input event, before the nodes see it.
    virtual void input_event(const InputEvent& event) {}
    /// Before the physics callbacks of a physics frame.
    virtual void pre_physics(double dt) {}
    /// After the physics callbacks: the simulation step.
    virtual void physics_step(double dt) {}
    /// Before the frame callbacks.
    virtual void pre_frame(double dt) {}
    /// After the frame callbacks and tweens, before deferred calls and frees.
    virtual void post_frame(double dt) {}
};

/// The tree of nodes: the root, the global services (children of the root made before the
/// first scene), the current scene, pausing, deferred calls and frees, timers, tweens and the
/// frame steps the main loop (or a test) drives.
class SceneTree {
  public:
    SceneTree();
    ~SceneTree();
    SceneTree(const SceneTree&) = delete;
    SceneTree& operator=(const SceneTree&) = delete;

    Node* root() const { return root_.get(); }

    // ---- services and scenes ----
    /// Adds a global service under the root, before the current scene; it stays across scene
    /// changes and reloads.
    template <class T>
    T* add_service(std::unique_ptr<T> service) {
        T* raw = root_->add_child(std::move(service));
        keep_scene_last();
        return raw;
    }
    Node* current_scene() const { return current_scene_.get(); }
    const std::string& current_scene_name() const { return scene_name_; }
    /// At the end of the frame, frees the current scene and makes the registered scene `name`.
    void change_scene(std::string_view name);
    /// At the end of the frame, frees the current scene and installs `scene`.
    void change_scene_to(std::unique_ptr<Node> scene);
    /// Rebuilds the current scene from its registered factory at the end of the frame.
    void reload_current_scene();

    // ---- pause and quit ----
    bool paused() const { return paused_; }
    void set_paused(bool paused) { paused_ = paused; }
    void quit(int exit_code = 0);
    bool quit_requested() const { return quit_requested_; }
    int exit_code() const { return exit_code_; }

    // ---- deferred work ----
    /// Calls `fn` at the end of the current frame.
    void call_deferred(std::function<void()> fn);
    void queue_free(Node* node);

    // ---- groups ----
    /// Members of the group that are inside the tree, in tree order.
    std::vector<Node*> nodes_in_group(std::string_view group);
    Node* first_node_in_group(std::string_view group);
    /// Calls `fn` on each member of the group that is a T, in tree order.
    template <class T, class F>
    void call_group(std::string_view group, F&& fn) {
        for (Node* n : nodes_in_group(group))
            if (auto* t = dynamic_cast<T*>(n)) fn(*t);
    }

    // ---- timers, tweens, waits ----
    /// A one-shot timer; by default it keeps counting while paused and counts drawn frames.
    std::shared_ptr<Timer> create_timer(double seconds, bool process_always = true,
                                        bool process_in_physics = false);
    /// A tween bound to no node: it stops while the tree is paused.
    std::shared_ptr<Tween> create_tween();
    std::shared_ptr<Tween> create_tween_for(Node* bound);
    /// Awaitables: the next physics frame, the next drawn frame, the end of drawing this frame.
    WaitOn next_physics_frame() { return WaitOn(&physics_waiters_); }
    WaitOn next_frame() { return WaitOn(&frame_waiters_); }
    WaitOn frame_drawn() { return WaitOn(&drawn_waiters_); }

    // ---- servers ----
    /// The tree's server of type T, made with T(SceneTree&) on first use.
    template <class T>
    T& server() {
        auto it = server_index_.find(typeid(T));
        if (it != server_index_.end()) return *static_cast<T*>(it->second);
        auto made = std::make_unique<T>(*this);
        T* raw = made.get();
        server_index_[typeid(T)] = raw;
        servers_.push_back(std::move(made));
        return *raw;
    }
    template <class T>
    T* find_server() const {
        auto it = server_index_.find(typeid(T));
        return it == server_index_.end() ? nullptr : static_cast<T*>(it->second);
    }

    // ---- input ----
    /// Delivers an event: servers, then `input` hooks in reverse tree order until handled,
    /// then the interface stage, then `unhandled_input` hooks until handled.
    void push_input(const InputEvent& event);
    void set_input_as_handled() { input_handled_ = true; }
    bool is_input_handled() const { return input_handled_; }
    /// The interface's stage of input dispatch; returns true when a control took the event.
    void set_gui_input_stage(std::function<bool(const InputEvent&)> stage) {
        gui_stage_ = std::move(stage);
    }

    // ---- frame steps (the main loop or a test drives them) ----
    void physics_frame(double dt);
    void process_frame(double dt);
    /// Tells the tree the frame has been drawn (resumes `frame_drawn` waits).
    void frame_was_drawn();
    /// Convenience for tests: `frames` times one physics frame and one drawn frame of 1/60 s.
    void step(int frames = 1);

    uint64_t physics_frames() const { return physics_frames_; }
    uint64_t process_frames() const { return process_frames_; }
    /// Seconds of physics time since the tree started.
    double physics_time() const { return physics_time_; }

    static constexpr double PHYSICS_DT = 1.0 / 60.0;

    // Called by nodes.
    void node_entered(Node* node);
    void node_exited(Node* node);
    void structure_changed() { order_dirty_ = true; }

  private:
    using HandleList = std::vector<std::shared_ptr<NodeHandle>>;
    void keep_scene_last();
    void rebuild_order();
    std::shared_ptr<const HandleList> process_list();
    void advance_timers(double dt, bool physics);
    void advance_tweens(double dt, bool physics);
    void flush_deferred();
    void flush_frees();
    void apply_scene_change();
    void dispatch_input(const InputEvent& event, bool unhandled);

    // Servers are declared first so that they outlive the nodes.
    std::vector<std::unique_ptr<TreeServer>> servers_;
    std::map<std::type_index, TreeServer*> server_index_;
    std::unique_ptr<Node> root_;
    Ref<Node> current_scene_;
    std::string scene_name_;
    std::unique_ptr<Node> pending_scene_;
    std::string pending_name_;
    bool scene_change_pending_ = false;

    bool paused_ = false;
    bool quit_requested_ = false;
    int exit_code_ = 0;
    bool input_handled_ = false;
    std::function<bool(const InputEvent&)> gui_stage_;

    std::vector<std::function<void()>> deferred_;
    std::vector<Ref<Node>> free_queue_;
    std::vector<std::shared_ptr<Timer>> timers_;
    std::vector<std::shared_ptr<Tween>> tweens_;
    WaitList physics_waiters_, frame_waiters_, drawn_waiters_;

    std::map<std::string, std::vector<Node*>, std::less<>> groups_;
    bool order_dirty_ = true;
    std::vector<Node*> order_;
    std::shared_ptr<const HandleList> process_list_;

    uint64_t physics_frames_ = 0;
    uint64_t process_frames_ = 0;
    double physics_time_ = 0.0;
};

}  // namespace engine
