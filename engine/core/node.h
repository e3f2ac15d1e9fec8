#pragma once
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/input_event.h"
#include "engine/core/signal.h"
#include "engine/core/task.h"

namespace engine {

class SceneTree;
class Tween;

/// How a node behaves while the tree is paused. Inherit takes the parent's mode (the root is
/// Pausable).
enum class ProcessMode { Inherit, Pausable, WhenPaused, Always, Disabled };

/// A weak handle to a node: it turns empty when the node is freed.
template <class T>
class Ref {
  public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* node) : h_(node ? handle_of(node) : nullptr) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& o) : h_(o.raw_handle()) {}

    /// The node, or null when it is gone.
    T* get() const { return h_ && h_->node ? static_cast<T*>(h_->node) : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }
    void reset() { h_.reset(); }

    const std::shared_ptr<NodeHandle>& raw_handle() const { return h_; }

  private:
    std::shared_ptr<NodeHandle> h_;
};

/// An element of the scene tree: a name, owned children in order, groups, meta slots, a
/// process mode and the hooks the tree calls. Nodes are owned by their parent (or by a
/// unique_ptr before they are added) and freed at the end of a frame by `queue_free`.
class Node {
  public:
    explicit Node(std::string name = "Node");
    virtual ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    // ---- name and place ----
    const std::string& name() const { return name_; }
    /// Sets the name; a name already taken by a sibling gets a numeric suffix.
    void set_name(std::string_view name);
    Node* parent() const { return parent_; }
    /// The tree this node is in, or null.
    SceneTree* tree() const { return tree_; }
    bool is_inside_tree() const { return tree_ != nullptr; }
    /// "/root/World/Pet" style path (names from the top ancestor).
    std::string path() const;
    bool is_ancestor_of(const Node* other) const;

    // ---- children ----
    /// Adds `child` as the last child and returns it; it enters the tree when this node is in one.
    /// A node that already has a parent (or is this node or an ancestor) is misuse: an engine
    /// assert, and the node stays where it was.
    template <class T>
    T* add_child(std::unique_ptr<T> child) {
        T* raw = child.get();
        add_child_node(std::unique_ptr<Node>(std::move(child)));
        return raw;
    }
    /// Makes a T from the arguments and adds it as the last child.
    template <class T, class... A>
    T* make_child(A&&... args) {
        return add_child(std::make_unique<T>(std::forward<A>(args)...));
    }
    /// Takes `child` out (it leaves the tree) and hands its ownership back.
    std::unique_ptr<Node> remove_child(Node* child);
    /// Moves this node under `new_parent`, at the end. Node3D keeps its global transform.
    /// Moving under itself or a descendant, or a node without a parent, is misuse (an engine
    /// assert) and changes nothing.
    virtual void reparent(Node* new_parent);
    void move_child(Node* child, int index);
    int child_count() const { return static_cast<int>(children_.size()); }
    /// The child at `index` (negative counts from the end), or null.
    Node* child(int index) const;
    const std::vector<std::unique_ptr<Node>>& children() const { return children_; }
    int index() const;
    /// The direct child with that name, or null.
    Node* find_child(std::string_view name) const;
    /// A node by relative path ("A/B", "..", "../C"); null when missing.
    Node* get_node(std::string_view path) const;
    template <class T>
    T* get_node_as(std::string_view path) const {
        return dynamic_cast<T*>(get_node(path));
    }

    // ---- lifetime ----
    /// Frees the node (and its children) at the end of the frame.
    void queue_free();
    bool is_queued_for_deletion() const { return queued_free_; }
    const std::shared_ptr<NodeHandle>& handle() const { return handle_; }

    // ---- groups ----
    void add_to_group(std::string_view group);
    void remove_from_group(std::string_view group);
    bool is_in_group(std::string_view group) const;
    const std::vector<std::string>& groups() const { return groups_; }

    // ---- meta slots: JSON values or weak node handles ----
    void set_meta(const std::string& key, const nlohmann::ordered_json& value);
    void set_meta_node(const std::string& key, Node* node);
    bool has_meta(const std::string& key) const;
    void remove_meta(const std::string& key);
    /// The JSON value in the slot, or null when the slot is missing or holds a node.
    const nlohmann::ordered_json* meta(const std::string& key) const;
    /// The node in the slot, or null when missing, freed or not a node slot.
    Node* meta_node(const std::string& key) const;

    // ---- processing ----
    ProcessMode process_mode() const { return process_mode_; }
    void set_process_mode(ProcessMode mode) { process_mode_ = mode; }
    /// Whether the hooks run now, by the process mode and the tree's pause.
    bool can_process() const;
    int process_priority() const { return priority_; }
    /// Lower runs first among physics and frame callbacks; equal keeps tree order.
    void set_process_priority(int priority);
    void set_process(bool on) { process_on_ = on; }
    void set_physics_process(bool on) { physics_on_ = on; }
    void set_process_input(bool on) { input_on_ = on; }
    bool is_processing() const { return process_on_; }
    bool is_physics_processing() const { return physics_on_; }
    bool is_processing_input() const { return input_on_; }

    // ---- coroutines and tweens ----
    /// Keeps `task` running under this node: it is destroyed with the node.
    void run(Task<> task);
    /// A tween bound to this node: it stops while the node cannot process and dies with it.
    std::shared_ptr<Tween> create_tween();

    Signal<> tree_entered;
    Signal<> tree_exiting;

  protected:
    /// The engine's own bookkeeping of a node kind (its place in the physics world, the
    /// renderer's lists, the audio mixer): runs just before `enter_tree` and just after
    /// `exit_tree`, so a node that overrides those two hooks never has to call its base. Only
    /// engine node kinds extend these, calling their base first on entering and last on leaving.
    virtual void register_in_tree() {}
    virtual void unregister_from_tree() {}

    /// The node's own hooks; the engine's versions do nothing, so no base call is needed.
    virtual void enter_tree() {}
    /// Once, after the node and all its children entered the tree for the first time.
    virtual void ready() {}
    virtual void exit_tree() {}
    virtual void process(double dt) {}
    virtual void physics_process(double dt) {}
    virtual void input(const InputEvent& event) {}
    virtual void unhandled_input(const InputEvent& event) {}

  private:
    friend class SceneTree;
    void add_child_node(std::unique_ptr<Node> child);
    std::string unique_child_name(std::string_view wanted, const Node* except) const;
    void propagate_enter(SceneTree* tree);
    void propagate_ready();
    void propagate_exit();

    std::string name_;
    Node* parent_ = nullptr;
    SceneTree* tree_ = nullptr;
    std::vector<std::unique_ptr<Node>> children_;
    std::vector<std::string> groups_;
    struct Meta;
    std::unique_ptr<Meta> meta_;
    std::vector<Task<>> tasks_;
    std::shared_ptr<NodeHandle> handle_;
    ProcessMode process_mode_ = ProcessMode::Inherit;
    int priority_ = 0;
    int tree_order_ = 0;
    bool process_on_ = true;
    bool physics_on_ = true;
    bool input_on_ = true;
    bool ready_done_ = false;
    bool queued_free_ = false;
};

}  // namespace engine
