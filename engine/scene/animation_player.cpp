/*
 * Plays weighted clips by adding up their sampled tracks per target and writing one pose to each
 * bone or node. `set_blend` decides which clips run and with what share; `advance` moves their
 * clocks and ends in `apply`, which binds tracks to targets, sums the shares and fills the
 * remainder from the rest pose. Bindings are kept in a cache so that names are searched once per
 * clip; a change of library or root drops it. Stopping only empties the blend, so the targets keep
 * their last pose.
 */
#include "engine/scene/animation_player.h"

#include <algorithm>
#include <glm/geometric.hpp>
#include <map>
#include <unordered_map>

#include "engine/scene/node3d.h"
#include "engine/scene/skeleton3d.h"

namespace engine {

namespace {

// Tracks store w last, while the glm::quat constructor is given it first.
glm::quat to_quat(glm::vec4 v) { return glm::quat(v.w, v.x, v.y, v.z); }
glm::vec4 to_vec4(glm::quat q) { return {q.x, q.y, q.z, q.w}; }

// Every node below `root` (the root included), depth first.
template <class F>
void walk(Node* node, F&& f) {
    f(node);
    for (const auto& child : node->children()) walk(child.get(), f);
}

}  // namespace

// One target a track moves: a bone of a skeleton, or a node.
struct AnimationPlayer::Binding {
    Ref<Skeleton3D> skeleton;
    int bone = -1;
    Ref<Node3D> node;
};

// Bindings and rest poses last as long as the cache; the sums are scratch space that `apply`
// clears at its start.
struct AnimationPlayer::Cache {
    const Node* root = nullptr;
    // Per clip, per track: what it moves.
    std::unordered_map<const Animation*, std::vector<std::vector<Binding>>> tracks;
    // A node's own pose when it was first bound: its rest.
    struct Rest {
        glm::vec3 position, scale;
        glm::quat rotation;
    };
    // Filled once per node, before this cache's first write to it. A second clip bound later finds
    // the entry present and does not mistake an animated pose for the rest.
    std::unordered_map<const Node3D*, Rest> node_rest;
    // This frame's blend, per target.
    struct Sum {
        Skeleton3D* skeleton = nullptr;
        int bone = -1;
        Node3D* node = nullptr;
        glm::vec3 position{0.0f}, scale{0.0f};
        glm::vec4 rotation{0.0f};
        // Weight gathered for position, rotation and scale. They are counted apart because a clip
        // may key one and not the others.
        float wp = 0.0f, wr = 0.0f, ws = 0.0f;
    };
    std::vector<Sum> sums;
};

AnimationPlayer::AnimationPlayer(std::string name) : Node(std::move(name)) {}
// Defined here, where Cache is complete: the unique_ptr needs the full type to delete it.
AnimationPlayer::~AnimationPlayer() = default;

void AnimationPlayer::add_animation(std::shared_ptr<Animation> clip) {
    if (!clip) return;
    for (auto& c : clips_)
        if (c->name == clip->name) {
            c = std::move(clip);
            // Bindings are keyed by clip address and must not outlast the exchange. A replaced
            // clip that is playing stays alive through the blend's own shared_ptr until the blend
            // is next set.
            cache_.reset();
            return;
        }
    clips_.push_back(std::move(clip));
    cache_.reset();
}

bool AnimationPlayer::has_animation(std::string_view name) const {
    return animation(name) != nullptr;
}

Animation* AnimationPlayer::animation(std::string_view name) const {
    for (const auto& c : clips_)
        if (c->name == name) return c.get();
    return nullptr;
}

std::vector<std::string> AnimationPlayer::animation_names() const {
    std::vector<std::string> names;
    for (const auto& c : clips_) names.push_back(c->name);
    return names;
}

void AnimationPlayer::set_root(Node* root) {
    root_ = root;
    cache_.reset();
}

Node* AnimationPlayer::root() const { return root_ ? root_.get() : parent(); }

void AnimationPlayer::play(std::string_view name) {
    // Without this `set_blend` would find the clip in the old blend and carry its clock on instead
    // of starting at 0.
    blend_.clear();
    set_blend({{std::string(name), 1.0f}});
}

void AnimationPlayer::stop() { blend_.clear(); }

// Builds the new blend beside the old one, because the clocks of clips that stay are read from the
// old one. If nothing usable is left the result is empty, which stops playback and also means
// there is no division by a zero total.
void AnimationPlayer::set_blend(const std::vector<Weight>& weights) {
    std::vector<Playing> next;
    float total = 0.0f;
    for (const auto& [name, w] : weights) {
        if (!(w > 0.0f)) continue;
        std::shared_ptr<Animation> clip;
        for (const auto& c : clips_)
            if (c->name == name) clip = c;
        if (!clip) continue;
        total += w;
        auto same = [&](const Playing& p) { return p.clip == clip; };
        if (auto it = std::find_if(next.begin(), next.end(), same); it != next.end()) {
            it->weight += w;
            continue;
        }
        float time = 0.0f;
        // Clips are matched by pointer, so one replaced under the same name counts as new and
        // starts at 0.
        if (auto it = std::find_if(blend_.begin(), blend_.end(), same); it != blend_.end())
            time = it->time;
        next.push_back({clip, w, time});
    }
    // Weights of 1 and 3 become 0.25 and 0.75. `apply` relies on this sum of 1 to work out the
    // rest pose's share.
    for (Playing& p : next) p.weight /= total;
    blend_ = std::move(next);
}

std::vector<AnimationPlayer::Weight> AnimationPlayer::blend() const {
    std::vector<Weight> out;
    for (const Playing& p : blend_) out.emplace_back(p.clip->name, p.weight);
    return out;
}

float AnimationPlayer::place(std::string_view name) const {
    for (const Playing& p : blend_)
        if (p.clip->name == name) return Animation::place(p.time, p.clip->length, p.clip->loop);
    return 0.0f;
}

void AnimationPlayer::process(double dt) {
    if (auto_advance_ && is_playing()) advance(dt);
}

// The clock of a clip that does not loop runs on past its end; `apply` holds it there through
// `Animation::place`.
void AnimationPlayer::advance(double dt) {
    for (Playing& p : blend_) {
        p.time += float(dt);
        // Keep a looping clip's clock small, so that float time never loses its precision.
        if (p.clip->loop && p.clip->length > 0.0f)
            p.time = Animation::place(p.time, p.clip->length, true);
    }
    apply();
}

void AnimationPlayer::apply() {
    Node* r = root();
    if (!r || blend_.empty()) return;
    // With no root set, `root()` is the parent, which can change without `set_root` being called,
    // so the cache is checked against the current root each time.
    if (!cache_ || cache_->root != r) {
        cache_ = std::make_unique<Cache>();
        cache_->root = r;
    }
    Cache& cache = *cache_;
    cache.sums.clear();
    // Target (a skeleton and a bone, or a node and -1) to its sum.
    std::map<std::pair<const void*, int>, size_t> index;

    for (const Playing& p : blend_) {
        const Animation& clip = *p.clip;
        // Find what each track moves, once per clip.
        auto [it, fresh] = cache.tracks.try_emplace(&clip);
        if (fresh) {
            it->second.resize(clip.tracks.size());
            std::vector<Skeleton3D*> skeletons;
            walk(r, [&](Node* n) {
                if (auto* s = dynamic_cast<Skeleton3D*>(n)) skeletons.push_back(s);
            });
            for (size_t t = 0; t < clip.tracks.size(); ++t) {
                const std::string& target = clip.tracks[t].target;
                // Every skeleton below the root that has a bone of this name is bound, so one
                // track can pose several skeletons.
                for (Skeleton3D* s : skeletons)
                    if (int bone = s->find_bone(target); bone >= 0)
                        it->second[t].push_back({s, bone, nullptr});
                // Nodes are tried only when no bone matched, and the first Node3D of that name
                // wins. A name found nowhere leaves the list empty and the track moves nothing.
                if (!it->second[t].empty()) continue;
                Node3D* found = nullptr;
                walk(r, [&](Node* n) {
                    if (!found && n->name() == target) found = dynamic_cast<Node3D*>(n);
                });
                if (!found) continue;
                it->second[t].push_back({nullptr, -1, found});
                cache.node_rest.try_emplace(
                    found, Cache::Rest{found->position(), found->scale(), found->quaternion()});
            }
        }
        const float time = Animation::place(p.time, clip.length, clip.loop);
        for (size_t t = 0; t < clip.tracks.size(); ++t) {
            const Animation::Track& track = clip.tracks[t];
            const glm::vec4 value = Animation::sample(track, time);
            for (const Binding& b : it->second[t]) {
                Skeleton3D* skeleton = b.skeleton.get();
                Node3D* node = b.node.get();
                if (!skeleton && !node) continue;
                std::pair<const void*, int> key =
                    node ? std::pair<const void*, int>(node, -1)
                         : std::pair<const void*, int>(skeleton, b.bone);
                // Tracks of all clips that move the same target meet in one sum. Bones are 0 or
                // more and nodes use -1, so the two kinds of key cannot collide.
                auto [at, added] = index.try_emplace(key, cache.sums.size());
                if (added) cache.sums.push_back({skeleton, b.bone, node});
                Cache::Sum& sum = cache.sums[at->second];
                switch (track.path) {
                    case Animation::Path::Position:
                        sum.position += glm::vec3(value) * p.weight;
                        sum.wp += p.weight;
                        break;
                    case Animation::Path::Scale:
                        sum.scale += glm::vec3(value) * p.weight;
                        sum.ws += p.weight;
                        break;
                    case Animation::Path::Rotation:
                        // q and -q are the same turn: add them on one side.
                        sum.rotation +=
                            (sum.wr > 0.0f && glm::dot(sum.rotation, value) < 0.0f ? -value
                                                                                   : value) *
                            p.weight;
                        sum.wr += p.weight;
                        break;
                }
            }
        }
    }

    // Each target's pose: the clips' shares, and its rest pose for the share of clips that
    // do not move it.
    for (Cache::Sum& sum : cache.sums) {
        glm::vec3 rest_p, rest_s;
        glm::quat rest_r;
        if (sum.skeleton) {
            rest_p = sum.skeleton->bone_rest_position(sum.bone);
            rest_r = sum.skeleton->bone_rest_rotation(sum.bone);
            rest_s = sum.skeleton->bone_rest_scale(sum.bone);
        } else {
            const Cache::Rest& rest = cache.node_rest[sum.node];
            rest_p = rest.position;
            rest_r = rest.rotation;
            rest_s = rest.scale;
        }
        // A clip at weight 0.25 putting x at 4, over a rest x of 2, gives 1 + 2 * 0.75 = 2.5. A
        // channel no clip keys has weight 0 and is written back at its full rest value. The max
        // keeps the rest share from going negative when rounding, or two tracks on one channel,
        // take the sum above 1.
        glm::vec3 position = sum.position + rest_p * std::max(1.0f - sum.wp, 0.0f);
        glm::vec3 scale = sum.scale + rest_s * std::max(1.0f - sum.ws, 0.0f);
        glm::vec4 r = to_vec4(rest_r);
        // The rest rotation must lie on the same side as the sum, or the two would partly cancel.
        if (sum.wr > 0.0f && glm::dot(sum.rotation, r) < 0.0f) r = -r;
        glm::vec4 rv = sum.rotation + r * std::max(1.0f - sum.wr, 0.0f);
        float len = glm::length(rv);
        // A weighted sum of quaternions is not of unit length. It can even be zero, as when a
        // rotation track has no keys and samples to zero; the rest rotation then stands in.
        glm::quat rotation = len > 1e-6f ? to_quat(rv / len) : rest_r;
        if (sum.skeleton) {
            sum.skeleton->set_bone_pose_position(sum.bone, position);
            sum.skeleton->set_bone_pose_rotation(sum.bone, rotation);
            sum.skeleton->set_bone_pose_scale(sum.bone, scale);
        } else {
            sum.node->set_position(position);
            sum.node->set_quaternion(rotation);
            sum.node->set_scale(scale);
        }
    }
}

}  // namespace engine
