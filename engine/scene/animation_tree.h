#pragma once
#include <string>
#include <utility>
#include <vector>

#include "engine/core/node.h"
#include "engine/scene/animation_player.h"

namespace engine {

/// Clips laid out along one axis (a speed, say): at a position between two points their
/// clips share the pose by how near each point is.
class BlendSpace1D {
  public:
    struct Point {
        std::string animation;
        float position = 0.0f;
    };

    /// The ends of the axis; positions outside are clamped to them.
    float min_space = 0.0f;
    float max_space = 1.0f;

    void add_point(std::string animation, float position);
    const std::vector<Point>& points() const { return points_; }
    /// The clips' shares at `x`: the two points around it split the weight linearly, the
    /// nearest end point takes it all beyond the outermost points. Empty without points.
    std::vector<AnimationPlayer::Weight> weights_at(float x) const;

  private:
    std::vector<Point> points_;  // by position
};

/// Drives an animation player with a blend space: while active it sets the player's blend
/// from `blend_position` every frame and moves it on, in place of the player's own frame
/// callback. Switched off, it leaves the player's pose as it was.
class AnimationTree : public Node {
  public:
    explicit AnimationTree(std::string name = "AnimationTree") : Node(std::move(name)) {}

    BlendSpace1D blend_space;
    /// Where on the blend space the pose is taken (its units: m/s for a speed blend).
    float blend_position = 0.0f;

    void set_player(AnimationPlayer* player) { player_ = player; }
    AnimationPlayer* player() const { return player_.get(); }
    /// Takes the player over: it no longer moves on by itself, also once switched off.
    void set_active(bool on);
    bool active() const { return active_; }

  protected:
    void process(double dt) override;

  private:
    Ref<AnimationPlayer> player_;
    bool active_ = false;
};

}  // namespace engine
