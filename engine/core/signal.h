#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/handle.h"

namespace engine {

/// A list of callbacks called in connection order by `emit`. A connection made with an owner
/// node is dropped when that node is freed. Delivery is synchronous and re-entrant: a callback
/// may emit, connect or disconnect; connections made during an emit wait for the next one.
template <class... Args>
class Signal {
  public:
    using Fn = std::function<void(Args...)>;

    /// Connects `fn` for as long as the signal lives; returns the connection id.
    int connect(Fn fn) { return add(nullptr, std::move(fn)); }
    /// Connects `fn` until `owner` is freed; returns the connection id.
    int connect(const Node* owner, Fn fn) { return add(handle_of(owner), std::move(fn)); }

    void disconnect(int id) {
        for (auto& s : slots_)
            if (s->id == id) s->connected = false;
        prune();
    }
    /// Drops every connection owned by `owner`.
    void disconnect_owner(const Node* owner) {
        for (auto& s : slots_)
            if (s->owner && s->owner->node == owner) s->connected = false;
        prune();
    }
    bool is_connected(int id) const {
        for (auto& s : slots_)
            if (s->id == id && s->live()) return true;
        return false;
    }
    /// Number of live connections.
    int connection_count() const {
        int n = 0;
        for (auto& s : slots_) n += s->live() ? 1 : 0;
        return n;
    }

    void emit(Args... args) const {
        if (slots_.empty()) return;
        // A snapshot: the signal (or its owner) may die inside a callback.
        auto snapshot = slots_;
        for (auto& s : snapshot)
            if (s->live()) s->fn(args...);
    }

  private:
    struct Slot {
        int id = 0;
        std::shared_ptr<NodeHandle> owner;  // null: no owner
        bool connected = true;
        Fn fn;
        bool live() const { return connected && (!owner || owner->node); }
    };

    int add(std::shared_ptr<NodeHandle> owner, Fn fn) {
        prune();
        auto s = std::make_shared<Slot>();
        s->id = ++next_id_;
        s->owner = std::move(owner);
        s->fn = std::move(fn);
        slots_.push_back(std::move(s));
        return next_id_;
    }
    void prune() const {
        std::erase_if(slots_, [](const std::shared_ptr<Slot>& s) { return !s->live(); });
    }

    mutable std::vector<std::shared_ptr<Slot>> slots_;
    int next_id_ = 0;
};

}  // namespace engine
