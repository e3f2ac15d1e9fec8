/*
 * Turns a position on an axis into clip weights and feeds them to a player every frame. Points are
 * kept sorted on insertion, which the search for the surrounding pair depends on.
 */
#include "engine/scene/animation_tree.h"

#include <algorithm>

namespace engine {

void BlendSpace1D::add_point(std::string animation, float position) {
    // A point at an already used position goes after the earlier ones.
    auto at = std::upper_bound(points_.begin(), points_.end(), position,
                               [](float p, const Point& q) { return p < q.position; });
    points_.insert(at, Point{std::move(animation), position});
}

std::vector<AnimationPlayer::Weight> BlendSpace1D::weights_at(float x) const {
    if (points_.empty()) return {};
    float lo = std::min(min_space, max_space), hi = std::max(min_space, max_space);
    x = std::clamp(x, lo, hi);
    if (!(x > points_.front().position)) return {{points_.front().animation, 1.0f}};
    if (x >= points_.back().position) return {{points_.back().animation, 1.0f}};
    for (size_t i = 1; i < points_.size(); ++i) {
        const Point &a = points_[i - 1], &b = points_[i];
        if (x > b.position) continue;
        float span = b.position - a.position;
        // With points at 0, 2 and 6 and x = 3, the pair is 2 and 6, t is 0.25 and the shares are
        // 0.75 and 0.25.
        float t = span > 0.0f ? (x - a.position) / span : 1.0f;
        return {{a.animation, 1.0f - t}, {b.animation, t}};
    }
    return {{points_.back().animation, 1.0f}};
}

// Only a player already set is taken over, so `set_player` comes first.
void AnimationTree::set_active(bool on) {
    active_ = on;
    // Switched off, the player stays still too: the pose is left as it was.
    if (AnimationPlayer* p = player_.get()) p->set_auto_advance(false);
}

void AnimationTree::process(double dt) {
    AnimationPlayer* p = player_.get();
    if (!active_ || !p) return;
    // Weights go in before the advance so that this frame's pose uses them. A clip that drops out
    // loses its place and later starts again at 0.
    p->set_blend(blend_space.weights_at(blend_position));
    p->advance(dt);
}

}  // namespace engine
