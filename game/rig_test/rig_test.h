#pragma once
#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/task.h"
#include "engine/scene/node3d.h"

namespace engine {
class AnimationPlayer;
class AnimationTree;
class Label;
class PhysicalBoneSimulator3D;
class Skeleton3D;
}  // namespace engine

namespace grivvy {

/// The rig viewer, a developer scene (`--scene=rig_test`): it puts the rigged model on a small
/// stage, prints what the model holds, ramps its idle, walk and run blend from standstill to
/// full speed over six seconds, turns its skeleton into a ragdoll of physical bones at eight,
/// saves four screenshots and quits at ten. Nothing in the game starts it.
class RigTest : public engine::Node3D {
  public:
    static constexpr std::string_view MODEL = "assets/rigtest/Fox.glb";
    static constexpr std::string_view SHOT_DIR = "assets/rigtest/shots/";
    /// Where the shots go when the game folder cannot be written (in the per-user folder).
    static constexpr std::string_view USER_SHOT_DIR = "rigtest/shots/";
    static constexpr float RAMP_TIME = 6.0f;   ///< s from standstill to full speed
    static constexpr float MAX_SPEED = 10.5f;  ///< m/s
    static constexpr float WALK_SPEED = 5.0f;  ///< m/s, the walk point of the blend
    static constexpr float RAGDOLL_TIME = 8.0f;
    static constexpr float QUIT_TIME = 10.0f;
    static constexpr float BONE_RADIUS = 0.035f;  ///< m, a physical bone's sphere
    static constexpr float BONE_MASS = 0.3f;      ///< kg
    struct Shot {
        float time;  ///< s
        const char* file;
    };
    static constexpr std::array<Shot, 4> SHOTS{{{1.0f, "01_idle.png"},
                                                {3.4f, "02_walk.png"},
                                                {6.5f, "03_run.png"},
                                                {9.5f, "04_ragdoll.png"}}};

    RigTest();
    ~RigTest() override;

    /// The blend's speed at `t` seconds: clamp(t / RAMP_TIME, 0, 1) x MAX_SPEED.
    static float ramp_speed(float t);
    /// The idle, walk and run clips among `names`: by case-insensitive containment of
    /// "Survey" then "Idle", of "Walk", of "Run" then "Gallop"; else the first clip (an empty
    /// name when there is none).
    static std::array<std::string, 3> choose_clips(const std::vector<std::string>& names);

    // ---- state ----
    float t = 0.0f;      ///< the clock (s)
    float speed = 0.0f;  ///< the blend's speed (m/s)
    bool ragdoll_started = false;
    /// Where the shots are saved, chosen at start.
    std::filesystem::path shot_dir;
    engine::Ref<engine::Node3D> model;
    engine::Ref<engine::AnimationPlayer> player;
    engine::Ref<engine::AnimationTree> blend;
    engine::Ref<engine::Skeleton3D> skeleton;
    engine::Ref<engine::PhysicalBoneSimulator3D> simulator;
    engine::Ref<engine::Label> label;

  protected:
    void enter_tree() override;
    void process(double dt) override;

  private:
    void build_stage();
    bool load_model();
    void print_summary();
    void build_blend();
    void start_ragdoll();
    void choose_shot_dir();
    engine::Task<> take_shot(std::string file);

    std::vector<bool> shot_taken_;
    int shots_pending_ = 0;
    bool shot_failed_ = false;
    bool done_ = false;
};

}  // namespace grivvy
