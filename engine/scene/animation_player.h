#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/node.h"
#include "engine/scene/animation.h"

namespace engine {

class Node3D;
class Skeleton3D;

/// Plays animation clips on the bones and nodes below its root (its parent unless told
/// otherwise): one clip, or several blended by weight. Each clip of the blend keeps its own
/// place; where a clip has no track for a bone the bone's rest pose takes its share. It moves
/// on by itself in frame callbacks while playing, unless an `AnimationTree` drives it.
class AnimationPlayer : public Node {
  public:
    /// A clip and its share of the pose.
    using Weight = std::pair<std::string, float>;

    explicit AnimationPlayer(std::string name = "AnimationPlayer");
    ~AnimationPlayer() override;

    // ---- the library ----
    /// Adds a clip (replacing one of the same name).
    void add_animation(std::shared_ptr<Animation> clip);
    bool has_animation(std::string_view name) const;
    /// The clip, or null.
    Animation* animation(std::string_view name) const;
    /// The clips' names in the order they were added.
    std::vector<std::string> animation_names() const;

    /// Where track targets are found (null: the player's parent).
    void set_root(Node* root);
    Node* root() const;

    // ---- playback ----
    /// Plays one clip at full weight from its start; unknown names stop.
    void play(std::string_view name);
    void stop();
    bool is_playing() const { return !blend_.empty(); }
    /// Blends clips by weight (made to sum to 1; unknown clips and weights of 0 or less are
    /// left out, a clip named twice adds up). A clip already in the blend keeps its place; a
    /// new one starts at 0.
    void set_blend(const std::vector<Weight>& weights);
    /// The clips playing and their shares.
    std::vector<Weight> blend() const;
    /// A clip's place (s), or 0 when it is not playing.
    float place(std::string_view name) const;
    /// Moves every playing clip on by `dt` seconds and poses the targets.
    void advance(double dt);
    /// Whether the frame callback moves the player on (an AnimationTree turns it off).
    void set_auto_advance(bool on) { auto_advance_ = on; }
    bool auto_advance() const { return auto_advance_; }

  protected:
    void process(double dt) override;

  private:
    struct Playing {
        std::shared_ptr<Animation> clip;
        float weight = 0.0f;
        float time = 0.0f;
    };
    struct Binding;
    void apply();

    std::vector<std::shared_ptr<Animation>> clips_;
    std::vector<Playing> blend_;
    Ref<Node> root_;
    bool auto_advance_ = true;
    struct Cache;
    std::unique_ptr<Cache> cache_;
};

}  // namespace engine
