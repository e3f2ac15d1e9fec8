#pragma once
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/node.h"
#include "engine/scene/transform.h"
#include "game/core/hooks.h"
#include "game/core/records.h"

namespace engine {
class Camera3D;
class Label3D;
class MeshInstance3D;
class ShaderMaterial;
class StandardMaterial3D;
}  // namespace engine

namespace grivvy {

class GhostBlueprint;
class PetPawn;

/// The build verb: while it is on, the player's view flies free over the yard and a ghost box
/// of the selected blueprint follows the centre of the view on a 0.5 m grid; the player picks
/// among the unlocked blueprints, turns the ghost in 15 degree steps, places it as new build
/// sites (snapped to the sites around it when near one), or holds cancel to demolish the site
/// nearest the ghost. The pet stands still meanwhile. A child of its pet, found with
/// `get_component("build")`; each player's pet has its own, steered by that player's actions.
class BuildMode : public engine::Node, public BuildModeSwitch {
  public:
    static constexpr float GRID = 0.5f;           ///< placement grid and grid pattern cell (m)
    static constexpr float AHEAD = 3.2f;          ///< aim ahead of a pet without fly camera (m)
    static constexpr float DEMOLISH_HOLD = 0.5f;  ///< cancel held this long demolishes (s)
    static constexpr float YARD_HALF = 16.0f;     ///< ghost and camera stay within +-x, z (m)
    static constexpr float CAM_MIN_Y = 1.0f, CAM_MAX_Y = 12.0f;  ///< fly camera heights (m)
    static constexpr float FLY_SPEED = 7.0f;                     ///< top fly speed (m/s)
    static constexpr float FLY_ACCEL = 8.0f;            ///< how fast the fly velocity follows (1/s)
    static constexpr glm::vec2 LOOK_SPEED{2.6f, 1.8f};  ///< pad look, yaw and pitch (rad/s)
    static constexpr float PITCH_MIN = -1.45f, PITCH_MAX = 0.2f;  ///< fly pitch (rad)
    static constexpr float RAY_LEN = 60.0f;                       ///< aim ray length (m)
    static constexpr float SNAP_DIST = 0.8f;                      ///< snapping reach (m)
    /// One turn step: 15 degrees (rad).
    static constexpr float TURN_STEP = std::numbers::pi_v<float> / 12.0f;

    /// A pose beside or on top of a build site, found by `snap`.
    struct Snap {
        glm::vec3 pos{0.0f};  ///< the ghost's bottom centre (m)
        float rot = 0.0f;     ///< its yaw, a quarter-turn alignment with the site (rad)
        engine::Ref<GhostBlueprint> site;
    };

    /// The axis-aligned box that stands for a site's footprint in clearance tests: the turned
    /// footprint's extent, shrunk a little so that flush and stacked boxes do not overlap.
    struct SiteBox {
        glm::vec3 lo{0.0f}, hi{0.0f};
        /// From a bottom centre, a yaw (rad) and a footprint (m).
        static SiteBox of(glm::vec3 bottom, float rot, glm::vec3 size);
        /// Overlap with positive depth on all three axes; touching is no overlap.
        bool overlaps(const SiteBox& other) const;
    };

    BuildMode();
    ~BuildMode() override;

    /// The blueprint's footprint as the ghost and the sites read it (m).
    static glm::vec3 footprint(const Json& bp);
    /// The pane's build hint, naming the buttons of player `player_index` (translated).
    static std::string hint(int player_index);

    // ---- state ----
    engine::Ref<PetPawn> pawn;  ///< the parent, set when the component enters the tree
    bool active = false;        ///< build mode is on
    int _index = 0;             ///< selected entry of `_unlocked()`, wrapped each frame
    float _rot = 0.0f;          ///< the player's turn (rad), used rounded to 15 degrees
    bool _valid = false;        ///< the ghost's pose is clear
    bool _snapped = false;      ///< the ghost's pose came from snapping
    /// Cancel-hold timer (s): -1 idle, 0 or more while held, -2 after a demolish until release.
    float _demolish_t = -1.0f;
    float _yaw = 0.0f;              ///< the fly camera's wanted heading (rad)
    float _pitch = 0.0f;            ///< its wanted pitch (rad; negative looks down)
    glm::vec3 _fly_velocity{0.0f};  ///< m/s
    glm::vec3 _fly_target{0.0f};    ///< where the fly camera glides to
    /// "BuildFlyCam", only while on.
    engine::Ref<engine::Camera3D> _fly_cam;
    /// The ghost box, its label and the grid square, made the first time the mode turns on.
    engine::Ref<engine::MeshInstance3D> _ghost;
    engine::Ref<engine::Label3D> _label;
    engine::Ref<engine::MeshInstance3D> _grid;

    // ---- build mode ----
    /// Turns the mode on or off (the build action, play dead's flop, checks).
    void set_active(bool on) override;
    /// The blueprints offered: open (no smell or a known one) and not hidden, in registry order.
    /// The records stay the registry's.
    std::vector<const Json*> _unlocked() const;
    /// The point the ghost follows: where the view's centre meets the yard.
    glm::vec3 aim_point() const;
    /// Moves and colours the ghost, grid and label for `bp` at the aim point.
    void update_ghost(const Json& bp);
    /// The ghost's pose: its box centre and yaw, unscaled.
    const engine::Transform3D& ghost_pose() const { return ghost_pose_; }
    /// Demolishes the build site nearest the ghost's centre (within 2.5 m); true when one went.
    bool demolish_near_ghost();

    // ---- placement ----
    /// The pose beside or on top of the nearest build site for a ghost of `size` turned `rot`
    /// aimed at `aim` (on the ground); none when no site is within reach.
    std::optional<Snap> snap(glm::vec3 aim, glm::vec3 size, float rot) const;
    /// Whether a ghost of `size` at `xf` (origin at the box centre) is clear of the static
    /// world and of every build site.
    bool _is_clear(const engine::Transform3D& xf, glm::vec3 size) const;
    /// Places `bp` where the ghost stands, with its feedback, and leaves build mode; a
    /// blueprint that places nothing (an empty set) says so and stays. Returns the new entries.
    std::vector<std::shared_ptr<Json>> _place(const Json& bp);
    /// Places `bp` (every piece of a set as its own site) with its bottom centre at `bottom`
    /// turned `rot` (rad): the new placed-site entries, in `Game::placed`, shown by the world
    /// and saved.
    std::vector<std::shared_ptr<Json>> place_at(const Json& bp, glm::vec3 bottom, float rot);

  protected:
    void enter_tree() override;
    void exit_tree() override;
    void physics_process(double dt) override;
    void unhandled_input(const engine::InputEvent& event) override;

  private:
    void make_look();
    void show_look(bool on);
    void bring_in_camera();
    void drop_camera();
    void fly(float dt);
    void cancel_hold(float dt);
    engine::Node* world() const;

    engine::Transform3D ghost_pose_;
    std::shared_ptr<engine::StandardMaterial3D> ghost_material_;
    std::shared_ptr<engine::ShaderMaterial> grid_material_;
};

}  // namespace grivvy
