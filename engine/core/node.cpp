/*
 * Maintains a tree of nodes in which each parent owns its children, while parent_ and tree_ are
 * plain back pointers. Adding a child to a node inside a scene tree runs the enter hooks from the
 * top down, then the ready hooks from the bottom up; removing one runs the exit hooks from the
 * bottom up. Changes to the children of such a node are reported to the scene tree through
 * structure_changed(). Hooks run inside guarded() and may change the tree themselves, so the walks
 * here go by index and look things up again.
 */
#include "engine/core/node.h"

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <variant>

#include "engine/core/assert.h"
#include "engine/core/guard.h"
#include "engine/core/scene_tree.h"
#include "engine/core/tween.h"

namespace engine {

std::shared_ptr<NodeHandle> handle_of(const Node* node) { return node ? node->handle() : nullptr; }

// A key holds either a JSON value or a node reference, so setting one kind replaces the other.
struct Node::Meta {
    std::map<std::string, std::variant<nlohmann::ordered_json, Ref<Node>>> slots;
};

Node::Node(std::string name)
    : name_(name.empty() ? "Node" : std::move(name)),
      handle_(std::make_shared<NodeHandle>(NodeHandle{this})) {}

Node::~Node() {
    // Waiting coroutines go first: they may hold handles into the children.
    tasks_.clear();
    // The exit hooks do not run from here, as the derived part of the object is already destroyed;
    // propagate_exit() is what calls them.
    if (tree_) tree_->node_exited(this);
    children_.clear();
    // Cleared after the children are gone, so handles to this node still resolve while they are
    // being destroyed.
    handle_->node = nullptr;
}

// ---- name and place ----

std::string Node::unique_child_name(std::string_view wanted, const Node* except) const {
    auto taken = [&](std::string_view n) {
        for (auto& c : children_)
            if (c.get() != except && c->name_ == n) return true;
        return false;
    };
    std::string base(wanted.empty() ? "Node" : wanted);
    if (!taken(base)) return base;
    // Drop a numeric suffix already there, so "Prop2" taken gives "Prop3", not "Prop22".
    size_t end = base.size();
    while (end > 0 && std::isdigit(static_cast<unsigned char>(base[end - 1]))) --end;
    // A name made of digits alone is kept whole as the stem: "12" taken gives "122".
    std::string stem = end > 0 ? base.substr(0, end) : base;
    // Counting starts at 2 whatever the old suffix was: with "Prop7" taken and "Prop2" free, the
    // result is "Prop2".
    for (int i = 2;; ++i) {
        std::string candidate = stem + std::to_string(i);
        if (!taken(candidate)) return candidate;
    }
}

void Node::set_name(std::string_view name) {
    // Passing this as the exception lets a node keep its own name without gaining a number.
    // Without a parent there are no siblings to check; add_child_node() does that later.
    name_ = parent_ ? parent_->unique_child_name(name, this) : std::string(name);
    if (name_.empty()) name_ = "Node";
}

std::string Node::path() const {
    if (!parent_) return "/" + name_;
    return parent_->path() + "/" + name_;
}

bool Node::is_ancestor_of(const Node* other) const {
    // Starts at the parent, so a node does not count as its own ancestor.
    for (const Node* p = other ? other->parent_ : nullptr; p; p = p->parent_)
        if (p == this) return true;
    return false;
}

// ---- children ----

void Node::add_child_node(std::unique_ptr<Node> child) {
    if (!child) return;
    ENGINE_ASSERT(!child->parent_, "add_child: the node already has a parent");
    ENGINE_ASSERT(child.get() != this && !child->is_ancestor_of(this),
                  "add_child: a node cannot be its own child or descendant");
    // The asserts compile to nothing in release builds and a handler may return, so the same
    // conditions are tested again here.
    if (child->parent_ || child.get() == this || child->is_ancestor_of(this)) {
        // Someone else owns it already: drop this second owner instead of freeing the node.
        static_cast<void>(child.release());
        return;
    }
    // Name and parent are settled before the hooks run, so path() already gives the final place
    // inside them.
    child->name_ = unique_child_name(child->name_, nullptr);
    child->parent_ = this;
    Node* raw = child.get();
    children_.push_back(std::move(child));
    if (tree_) {
        tree_->structure_changed();
        // The whole subtree enters before any ready hook of this walk, so ready() can count on the
        // nodes below being in the tree.
        raw->propagate_enter(tree_);
        raw->propagate_ready();
    }
}

std::unique_ptr<Node> Node::remove_child(Node* child) {
    auto it =
        std::find_if(children_.begin(), children_.end(), [&](auto& c) { return c.get() == child; });
    if (it == children_.end()) return nullptr;
    // Runs while the child is still attached, so its exit hooks can use its parent and path.
    if (tree_) child->propagate_exit();
    // The exit hooks may have moved things around; find it again.
    it =
        std::find_if(children_.begin(), children_.end(), [&](auto& c) { return c.get() == child; });
    if (it == children_.end()) return nullptr;
    std::unique_ptr<Node> owned = std::move(*it);
    children_.erase(it);
    owned->parent_ = nullptr;
    if (tree_) tree_->structure_changed();
    return owned;
}

void Node::reparent(Node* new_parent) {
    ENGINE_ASSERT(new_parent, "reparent: no new parent given");
    ENGINE_ASSERT(new_parent != this && !is_ancestor_of(new_parent),
                  "reparent: a node cannot move under itself or its own descendant");
    ENGINE_ASSERT(parent_, "reparent: the node has no parent to leave (the root, or not added)");
    if (!new_parent || new_parent == parent_ || new_parent == this || is_ancestor_of(new_parent))
        return;
    // Inside a tree the move runs the exit and enter hooks, but not ready() a second time, because
    // ready_done_ stays set. If an exit hook has already taken the node away, self is null and
    // nothing is added.
    std::unique_ptr<Node> self = parent_ ? parent_->remove_child(this) : nullptr;
    if (self) new_parent->add_child(std::move(self));
}

void Node::move_child(Node* child, int index) {
    auto it =
        std::find_if(children_.begin(), children_.end(), [&](auto& c) { return c.get() == child; });
    ENGINE_ASSERT(it != children_.end(), "move_child: the node is not a child of this one");
    if (it == children_.end()) return;
    int n = child_count();
    // Negative values count from the end. The index is the place in the final list: moving A to 1
    // in A, B, C gives B, A, C, and -1 becomes 2, giving B, C, A. No enter or exit hooks run.
    if (index < 0) index += n;
    index = std::clamp(index, 0, n - 1);
    std::unique_ptr<Node> owned = std::move(*it);
    children_.erase(it);
    children_.insert(children_.begin() + index, std::move(owned));
    if (tree_) tree_->structure_changed();
}

Node* Node::child(int index) const {
    int n = child_count();
    // -1 is the last child; an index still out of range after this gives null.
    if (index < 0) index += n;
    return index >= 0 && index < n ? children_[index].get() : nullptr;
}

int Node::index() const {
    if (!parent_) return -1;
    for (int i = 0; i < parent_->child_count(); ++i)
        if (parent_->children_[i].get() == this) return i;
    return -1;
}

Node* Node::find_child(std::string_view name) const {
    for (auto& c : children_)
        if (c->name_ == name) return c.get();
    return nullptr;
}

Node* Node::get_node(std::string_view path) const {
    // The walk starts at this node even when the path begins with a slash, since empty parts are
    // skipped. An empty path returns the node itself, and a step that is not found ends the loop
    // with null.
    const Node* at = this;
    while (!path.empty() && at) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        if (part == "..")
            at = at->parent_;
        else if (!part.empty() && part != ".")
            at = at->find_child(part);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    return const_cast<Node*>(at);
}

// ---- lifetime ----

void Node::queue_free() {
    // The flag makes repeated calls hand the node to the tree just once.
    if (queued_free_) return;
    queued_free_ = true;
    if (tree_) tree_->queue_free(this);
}

// ---- groups ----

void Node::add_to_group(std::string_view group) {
    if (is_in_group(group)) return;
    groups_.emplace_back(group);
    if (tree_) tree_->node_entered(this);
}

void Node::remove_from_group(std::string_view group) {
    auto it = std::find(groups_.begin(), groups_.end(), group);
    if (it == groups_.end()) return;
    // The tree is told of the exit while the group is still listed, and of the entry once it is
    // gone. The node stays in the tree throughout, and no hooks run.
    if (tree_) tree_->node_exited(this);
    groups_.erase(it);
    if (tree_) tree_->node_entered(this);
}

bool Node::is_in_group(std::string_view group) const {
    return std::find(groups_.begin(), groups_.end(), group) != groups_.end();
}

// ---- meta ----

void Node::set_meta(const std::string& key, const nlohmann::ordered_json& value) {
    if (!meta_) meta_ = std::make_unique<Meta>();
    meta_->slots[key] = value;
}

void Node::set_meta_node(const std::string& key, Node* node) {
    if (!meta_) meta_ = std::make_unique<Meta>();
    meta_->slots[key] = Ref<Node>(node);
}

bool Node::has_meta(const std::string& key) const { return meta_ && meta_->slots.count(key) > 0; }

void Node::remove_meta(const std::string& key) {
    if (meta_) meta_->slots.erase(key);
}

const nlohmann::ordered_json* Node::meta(const std::string& key) const {
    if (!meta_) return nullptr;
    auto it = meta_->slots.find(key);
    if (it == meta_->slots.end()) return nullptr;
    // Null also when the key holds a node reference; meta_node() reads those. The map does not
    // move its entries, so the pointer survives changes to other keys.
    return std::get_if<nlohmann::ordered_json>(&it->second);
}

Node* Node::meta_node(const std::string& key) const {
    if (!meta_) return nullptr;
    auto it = meta_->slots.find(key);
    if (it == meta_->slots.end()) return nullptr;
    auto* ref = std::get_if<Ref<Node>>(&it->second);
    return ref ? ref->get() : nullptr;
}

// ---- processing ----

bool Node::can_process() const {
    if (!tree_) return false;
    const Node* n = this;
    while (n && n->process_mode_ == ProcessMode::Inherit) n = n->parent_;
    // The nearest ancestor with a mode of its own decides, and Pausable applies when every node up
    // to the root inherits. Under a WhenPaused parent, an inheriting child therefore runs only
    // while the tree is paused.
    ProcessMode mode = n ? n->process_mode_ : ProcessMode::Pausable;
    switch (mode) {
        case ProcessMode::Always:
            return true;
        case ProcessMode::Disabled:
            return false;
        case ProcessMode::WhenPaused:
            return tree_->paused();
        default:
            return !tree_->paused();
    }
}

void Node::set_process_priority(int priority) {
    if (priority_ == priority) return;
    priority_ = priority;
    if (tree_) tree_->structure_changed();
}

void Node::run(Task<> task) {
    // Finished tasks are swept out when a new one is started. The node owns the rest, and its
    // destructor drops them.
    std::erase_if(tasks_, [](const Task<>& t) { return t.done(); });
    if (!task.done()) tasks_.push_back(std::move(task));
}

std::shared_ptr<Tween> Node::create_tween() {
    // Outside a tree the caller still gets a tween object, made with a null tree, instead of a
    // null pointer.
    if (!tree_) return std::make_shared<Tween>(nullptr, this);
    return tree_->create_tween_for(this);
}

// ---- tree notifications ----

void Node::propagate_enter(SceneTree* tree) {
    // Set before the hooks so they can use the tree. It also marks the node as entered: a child
    // that a hook adds enters through add_child_node(), and the loop below then skips it.
    tree_ = tree;
    tree->node_entered(this);
    // Guarded apart from the next call, so an exception in registration does not keep enter_tree()
    // from running.
    guarded(this, "enter_tree", [&] { register_in_tree(); });
    guarded(this, "enter_tree", [&] {
        enter_tree();
        tree_entered.emit();
    });
    // By index: an enter hook may add children, which enter with the others.
    for (size_t i = 0; i < children_.size(); ++i)
        if (children_[i]->tree_ != tree) children_[i]->propagate_enter(tree);
}

void Node::propagate_ready() {
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->propagate_ready();
    if (!ready_done_ && tree_) {
        // Set before the call, so ready() is not entered twice if it changes the tree, nor tried
        // again after an exception.
        ready_done_ = true;
        guarded(this, "ready", [&] { ready(); });
    }
}

void Node::propagate_exit() {
    // Goes from the last child to the first and checks the index again each time, because an exit
    // hook may have removed siblings.
    for (size_t i = children_.size(); i-- > 0;)
        if (i < children_.size()) children_[i]->propagate_exit();
    if (!tree_) return;
    guarded(this, "exit_tree", [&] {
        tree_exiting.emit();
        exit_tree();
    });
    guarded(this, "exit_tree", [&] { unregister_from_tree(); });
    tree_->node_exited(this);
    // Cleared last: the hooks and node_exited() above still need the tree.
    tree_ = nullptr;
}

}  // namespace engine
