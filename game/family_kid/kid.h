#pragma once
#include <array>
#include <glm/vec3.hpp>
#include <memory>
#include <string>
#include <vector>

#include "engine/physics/bodies.h"
#include "game/core/hooks.h"

namespace engine {
class Label3D;
class MeshInstance3D;
class StandardMaterial3D;
}  // namespace engine

namespace grivvy {

class FamilyKidSystem;
class PetPawn;
class Prop;

/// The family's child: comes out of the house and plays with the pets, fetch first, then tug
/// with a rope toy and hide and seek as the bond grows; laughs at the pets' slapstick and
/// praises them by their species' name. A character on the characters layer that moves by
/// setting its position (it never slides); made and placed by the family kid system.
class Kid : public engine::CharacterBody3D, public Offerer, public WagReactor, public Sniffable {
  public:
    /// Where the kid steps out: the deck at the house's back door.
    static constexpr glm::vec3 DOOR{0.0f, 0.0f, -11.3f};
    /// The kid's spot in the yard.
    static constexpr glm::vec3 HOME{-4.0f, 0.0f, 4.0f};
    /// One beside each tree of the yard, 0.9 m farther out on both axes.
    static constexpr std::array<glm::vec3, 4> HIDE_SPOTS{
        {{-12.9f, 0.0f, -8.9f}, {12.9f, 0.0f, 10.9f}, {-13.9f, 0.0f, 11.9f}, {13.9f, 0.0f, -4.9f}}};
    /// A returned ball counts within this distance of the kid (m).
    static constexpr float RETURN_RANGE = 1.5f;
    /// A pet this close gets greeted (m).
    static constexpr float NEAR_RANGE = 4.5f;

    Kid();
    ~Kid() override;

    /// Names it, joins "reactable" and builds its body, look and bubble (before it enters).
    void setup(FamilyKidSystem& system);

    engine::Ref<FamilyKidSystem> system;
    /// "enter", "idle", "throw_wait", "await_return", "fetch_ball", "tug", "count", "hide_go",
    /// "hiding" or "come_home".
    std::string state = "enter";
    /// The game it plays now: "fetch", "tug" or "hide".
    std::string game = "fetch";
    engine::Ref<Prop> ball;               ///< its fetch ball
    engine::Ref<Prop> rope;               ///< its rope toy (only while the game is tug)
    glm::vec3 target{0.0f};               ///< where it walks to hide
    engine::Ref<engine::Node3D> hand;     ///< a point at the end of its arm
    engine::Ref<engine::Node3D> arm;      ///< the arm's pivot
    engine::Ref<engine::Node3D> visual;   ///< the root of its look
    engine::Ref<engine::Label3D> bubble;  ///< its speech label
    float _state_t = 0.0f;                ///< time left in the state (s)
    float _pet_cd = 0.0f;                 ///< until patting raises the bond again (s)
    float _laugh_cd = 0.0f;               ///< until it laughs again (s)
    float _hello_cd = 0.0f;               ///< until it invites a near pet again (s)
    float _pat_t = 0.0f;                  ///< the patting animation (s)
    float _hide_t = 0.0f;                 ///< hiding time left (s)
    engine::Ref<PetPawn> _target_pawn;    ///< the pet a throw is meant for

    /// Shows the (translated) text for `seconds`, then hides it unless the text changed since.
    void say(const std::string& text, float seconds = 1.6f);
    /// The pet's word: its species' translated display name in lower case ("friend" without).
    static std::string pet_name(const PetPawn* pawn);

    // Offerer: a bite starts a tug while the kid waits with its rope.
    engine::RigidBody3D* offer_item(PetPawn& pawn) override;
    std::string offer_hint() override;
    // WagReactor: a wag near the idle kid starts the game it plays.
    void on_wag(PetPawn& pawn) override;
    /// A pet's slapstick nearby ("play_dead", "splash", "zoomies"): the kid laughs.
    void on_slapstick(const std::string& event_name, PetPawn& pawn);
    // Sniffable: the pink glow on all its meshes while a pet sniffs.
    void set_sniff_highlight(bool on) override;
    /// Throws the ball in front of it (a new one when it has none).
    void throw_ball();

    /// The games on offer at a bond level, in order: fetch, then tug (30), then hide (60).
    static std::vector<std::string> games_on_offer(float bond);
    /// The game after `current` among those on offer, wrapping; fetch for one not on offer.
    static std::string next_game(const std::string& current, float bond);

  protected:
    void enter_tree() override;
    void exit_tree() override;
    void physics_process(double dt) override;
    /// Plays a named sound at the kid (tests listen here).
    virtual void play_sound(const std::string& sound, float pitch, float volume_db);

  private:
    void build_body();
    void build_look();
    void build_bubble();

    // ---- the states ----
    void act_enter(float dt);
    void act_idle(float dt, PetPawn* nearest);
    void act_await_return(float dt, PetPawn* nearest);
    void act_fetch_ball(float dt);
    void act_tug();
    void act_hiding(PetPawn* nearest);

    // ---- what the states share ----
    /// Walks toward `to` on the ground at `speed`; true once within 0.25 m.
    bool walk_to(glm::vec3 to, float speed, float dt);
    void face(glm::vec3 point, float dt);
    void pat(PetPawn& pawn);
    /// Checks whether the ball came back; true when a fetch was completed.
    bool check_return(PetPawn* nearest);
    void complete_fetch(PetPawn& pawn);
    void found(PetPawn* by);
    void change_game();
    void set_state(const std::string& next, float seconds = 0.0f);

    // ---- toys ----
    Prop* spawn_toy(const char* item_id);
    void hold(Prop& toy);
    void let_go(Prop& toy, glm::vec3 velocity);
    bool holds(const Prop* toy) const;
    void carry_toys();

    PetPawn* nearest_pet() const;
    float bond() const;
    void add_bond(float n);
    void emit(const std::string& event_name);
    glm::vec3 kid_forward() const;

    std::vector<engine::Ref<engine::MeshInstance3D>> meshes_;
    std::shared_ptr<engine::StandardMaterial3D> glow_;
    float look_y_ = 0.0f;  ///< the hop of the look, easing back to 0 (m)
    float bob_ = 0.0f;     ///< the walking bob of the look (m)
};

}  // namespace grivvy
