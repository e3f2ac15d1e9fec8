#pragma once
#include <array>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/signal.h"
#include "engine/physics/bodies.h"
#include "game/core/hooks.h"
#include "game/core/records.h"
#include "game/pawn/control_lock.h"

namespace engine {
class AnimationTree;
class Camera3D;
class Label3D;
class MeshInstance3D;
class RigidBody3D;
class SpringArm3D;
}  // namespace engine

namespace grivvy {

class PetPawn;

/// What the pet asks of its PlayDead component (the play-dead verb implements it).
class PlayDeadHooks {
  public:
    virtual ~PlayDeadHooks() = default;
    /// Turns the pet into a ragdoll; `extra_spin` scales the tumble.
    virtual void flop(float extra_spin = 1.0f) = 0;
    /// The ragdoll's torso while the pet is flopped, else null.
    virtual engine::RigidBody3D* ragdoll() const = 0;
    /// Gets the pet back on its feet from the ragdoll.
    virtual void recover() = 0;
    /// Sent at the end of every recovery, however it came (its own input, a nap's end, a
    /// check), after a nap in progress has been cleared: the needs say their wake line here.
    engine::Signal<> recovered;
};

/// An extra component that may refuse a pet before it is added.
class PetComponentFilter {
  public:
    virtual ~PetComponentFilter() = default;
    virtual bool applies(PetPawn& pawn) = 0;
};

/// The movement numbers of a species (its `locomotion` record), read with defaults.
struct Locomotion {
    float walk_speed = 5.0f;            ///< top speed walking (m/s)
    float zoomies_speed = 10.0f;        ///< top speed during zoomies (m/s)
    float swim_speed = 3.0f;            ///< top speed swimming (m/s)
    float ground_accel = 30.0f;         ///< horizontal acceleration on the ground (m/s^2)
    float zoomies_accel = 9.0f;         ///< horizontal acceleration during zoomies (m/s^2)
    float air_accel = 8.0f;             ///< horizontal acceleration in the air (m/s^2)
    float turn_rate = 10.0f;            ///< share of the remaining turn made per second (1/s)
    float zoomies_turn_rate = 10.0f;    ///< the same during zoomies (1/s)
    float jump_velocity = 6.0f;         ///< take-off speed of a first jump (m/s)
    float double_jump_velocity = 6.0f;  ///< take-off speed of a jump in the air (m/s)
    float gravity_scale = 1.5f;         ///< factor on the world's gravity while airborne
    float push_strength = 0.6f;         ///< how hard the pet shoves loose bodies

    static Locomotion from(const Json& record);
};

/// The player's pet: a physics character that one player steers, built from a species record
/// by `setup` before it enters the tree. It walks, does zoomies, jumps, double jumps, swims and
/// pushes props itself, animates its plush body, carries its own camera on a spring arm and a
/// speech bubble; every other verb is a child component found with `get_component(verb)`.
class PetPawn : public engine::CharacterBody3D, public BarkReactor, public PounceReactor {
  public:
    /// The verb components: verb to the script that makes it, in the order they are added.
    struct ComponentScript {
        const char* verb;
        const char* script;
    };
    static constexpr std::array<ComponentScript, 8> COMPONENTS = {{
        {"bite", "game/components/mouth_carry.cpp"},
        {"bark", "game/components/bark.cpp"},
        {"pounce", "game/components/pounce.cpp"},
        {"play_dead", "game/components/play_dead.cpp"},
        {"dig", "game/components/dig.cpp"},
        {"sniff", "game/components/sniff.cpp"},
        {"wag", "game/components/wag.cpp"},
        {"build", "game/components/build_mode.cpp"},
    }};
    static constexpr const char* ELEMENT_STATE_SCRIPT = "game/components/element_state.cpp";
    static constexpr const char* NEEDS_SCRIPT = "game/components/needs.cpp";
    static constexpr const char* AUTONOMY_SCRIPT = "game/components/autonomy.cpp";
    static constexpr const char* EXTRA_FOLDER = "game/components/extra";
    /// Coats of players 2, 3 and 4 (repeating for more).
    static constexpr std::array<const char*, 3> PLAYER_COATS = {"#3b3b3b", "#f0f0f0", "#b5651d"};
    /// Camera pitch limits (rad; negative looks down).
    static constexpr float PITCH_MIN = -1.2f;
    static constexpr float PITCH_MAX = 0.35f;

    PetPawn();
    ~PetPawn() override;

    /// Builds the whole pet for player `index` (0 is player 1): species copy, body, camera,
    /// components. Call once, before the pet enters the tree.
    void setup(const std::string& species_id, int index = 0);

    // ---- state others read and write ----
    int player_index = 0;  ///< 0 (player 1) to 3
    /// The pet's own deep copy of its species record; its sections stay the same objects for
    /// the pet's life (setup makes every standard section), so references to them stay valid.
    Json& species() { return *species_; }
    const Json& species() const { return *species_; }
    /// The live `locomotion` section of `species()` (not a copy).
    Json& loco();
    const Json& loco() const;
    /// The lock: no movement at all, no verbs, no autonomy while any holder holds it.
    ControlLock control_locked;
    bool build_mode = false;    ///< set by the build component; blocks verbs and jumping
    float speed_mult = 1.0f;    ///< top-speed factor (dragging, building)
    float mood_mult = 1.0f;     ///< top-speed factor from the mood (needs)
    bool zoomies = false;       ///< zoomies are on this physics frame
    int in_water = 0;           ///< water volumes the pet is inside
    float wag_amount = 0.0f;    ///< 0..1, how hard the tail wags
    float dig_pose = 0.0f;      ///< 1 while digging
    float charge_pose = 0.0f;   ///< 0..1, crouch while a bark or pounce charges
    float shake_t = 0.0f;       ///< time left of the shake-off wobble (s)
    glm::vec2 bot_input{0.0f};  ///< a scripted stick (x right, y back); wins while non-zero
    bool bot_zoomies = false;   ///< zoomies held by a script

    // ---- rig (filled by the body build) ----
    engine::Ref<engine::Node3D> visual;             ///< "Visual", root of the look
    engine::Ref<engine::MeshInstance3D> body_mesh;  ///< the torso, dyed by the wardrobe
    engine::Ref<engine::Node3D> head;
    engine::Ref<engine::Node3D> mouth;              ///< bite, bark and sniff origin
    std::vector<engine::Ref<engine::Node3D>> ears;  ///< left, right (plush look only)
    /// Front left, front right, back left, back right (plush look only).
    std::vector<engine::Ref<engine::Node3D>> legs;
    engine::Ref<engine::Node3D> tail;
    float body_top = 0.21f;               ///< half the body height (m)
    float head_top = 0.17f;               ///< head radius (m)
    float head_front = 0.17f;             ///< reach of the face in front of the head (m)
    engine::Ref<engine::Label3D> bubble;  ///< the speech bubble
    /// The model look's idle, walk and run blend, fed the pet's speed (empty for the plush look
    /// or a model without clips), and its top speed (m/s).
    engine::Ref<engine::AnimationTree> anim_blend;
    float anim_top_speed = 10.5f;

    // ---- camera ----
    /// "CameraRig": follows the pet in world space; "CameraRig/Pitch/SpringArm/Camera".
    engine::Ref<engine::Node3D> cam_rig;
    engine::Ref<engine::Camera3D> camera;
    float cam_yaw = 0.0f;      ///< rad
    float cam_pitch = -0.32f;  ///< rad, kept within PITCH_MIN..PITCH_MAX

    // ---- operations ----
    /// This player's name of an input action: "jump" for player 1, "p2_jump" for player 2.
    std::string act(std::string_view action) const;
    bool has_verb(std::string_view verb) const;
    /// The component of a verb (the child named after it in PascalCase), or null.
    engine::Node* get_component(std::string_view verb) const;
    template <class T>
    T* get_component_as(std::string_view verb) const {
        return dynamic_cast<T*>(get_component(verb));
    }
    /// The pet's facing: its local -Z axis in world space.
    glm::vec3 forward() const;
    /// Kicks the squash-and-stretch spring (positive squashes, negative stretches).
    void squash(float amount);
    /// Sets the velocity and spends every jump left (pounce, a thrown tug loser).
    void launch(glm::vec3 v);
    /// Shows a (translated) text in the speech bubble for `seconds`.
    void say(const std::string& text, float seconds = 1.2f);
    /// `bot_input` when non-zero, else this player's move stick (x right, y back, length <= 1).
    glm::vec2 move_input() const;
    /// One jump: a first jump on the floor or swimming, else a double jump.
    void _try_jump(bool swimming);
    /// Jumps left before landing again.
    int jumps_left() const { return jumps_left_; }
    /// The velocity before the last slide (m/s).
    glm::vec3 previous_velocity() const { return prev_velocity_; }

    // BarkReactor, PounceReactor: a strong bark or a pounce nearby knocks the pet over.
    void on_bark(float strength, glm::vec3 origin, engine::Node* from) override;
    void on_pounce(engine::Node* from) override;

  protected:
    void physics_process(double dt) override;
    void process(double dt) override;
    void unhandled_input(const engine::InputEvent& event) override;
    /// Plays a named sound at the pet (tests listen here).
    virtual void play_sound(const std::string& sound, float pitch, float volume_db);

  private:
    void build_shapes(float L, float H, float W, float G);
    bool build_model_body(const Json& body, float L, float H, float W, float G);
    void build_bubble();
    void build_camera_rig();
    void add_components();
    void push_bodies(float push);
    float water_surface() const;
    PlayDeadHooks* play_dead() const;
    engine::RigidBody3D* flopped_torso() const;

    void animate(float dt);
    void update_camera(float dt);
    void age_bubble(float dt);
    void leave_puff();

    std::unique_ptr<Json> species_;
    engine::Ref<engine::Node3D> cam_pitch_node_;
    engine::Ref<engine::SpringArm3D> spring_arm_;

    // locomotion state
    int jumps_left_ = 0;
    float zoomies_time_ = 0.0f;
    bool zoomies_spent_ = false;
    glm::vec3 prev_velocity_{0.0f};
    bool was_on_floor_ = true;

    // animation state
    float gait_phase_ = 0.0f;
    float squash_ = 0.0f, squash_speed_ = 0.0f;
    glm::vec2 ear_angle_{0.0f}, ear_speed_{0.0f};
    float tail_sway_ = 0.0f, tail_sway_speed_ = 0.0f;
    float puff_timer_ = 0.0f;
    float bubble_left_ = 0.0f;
};

}  // namespace grivvy
