#pragma once
#include <array>
#include <glm/vec3.hpp>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/scene/node3d.h"
#include "game/core/records.h"
#include "game/world/world_hooks.h"

namespace engine {
class CanvasLayer;
struct Environment;
class GridContainer;
class SubViewport;
class Tween;
class Viewport;
}  // namespace engine

namespace grivvy {

class PetPawn;
class StartWatch;

/// The world: the root of the main scene. When it enters the tree it builds the whole game
/// scene in code, in a fixed order (environment, static yard, props, fixed actors and yard
/// events, the pets, the feature systems, the HUD, the self-check harness), every node its own
/// direct child. Pets, components, systems, widgets and checks then reach it for its pets,
/// environment and a few services.
class Backyard : public engine::Node3D, public SniffListener {
  public:
    /// Where the trees stand.
    static constexpr std::array<glm::vec3, 4> TREES{
        {{-12.0f, 0.0f, -8.0f}, {12.0f, 0.0f, 10.0f}, {-13.0f, 0.0f, 11.0f}, {13.0f, 0.0f, -4.0f}}};
    /// Fixed spots of the level build sites, by blueprint id.
    static constexpr std::array<std::pair<std::string_view, glm::vec3>, 4> BLUEPRINT_SPOTS{{
        {"stick_doghouse", {-10.0f, 0.0f, -10.8f}},
        {"ball_pile", {4.6f, 0.0f, 12.0f}},
        {"crate_fort", {7.4f, 0.0f, 12.0f}},
        {"lookout", {10.2f, 0.0f, 12.6f}},
    }};
    /// Spare spots for blueprints without a fixed one, handed out in order.
    static constexpr std::array<glm::vec3, 3> EXTRA_BLUEPRINT_SPOTS{
        {{-5.5f, 0.0f, 14.0f}, {13.8f, 0.0f, 6.8f}, {-12.6f, 0.0f, -4.6f}}};

    static constexpr int MAX_PLAYERS = 4;
    /// A joiner stands this far from player 1 per player index (x), dropped from this height
    /// above it (y) (m).
    static constexpr glm::vec3 JOIN_OFFSET{1.5f, 0.5f, 0.0f};
    /// No two pets stand closer than this when one joins (m, in the horizontal plane).
    static constexpr float JOIN_CLEARANCE = 1.2f;
    /// The split-screen grid: its overlay layer (under the HUD and every other overlay), its
    /// columns and the gap between its cells (px).
    static constexpr int SPLIT_LAYER = -1, SPLIT_COLUMNS = 2;
    static constexpr float SPLIT_GAP = 4.0f;
    /// Once the grid has two rows, each view draws its 3D world at this part of its cell's
    /// pixels: four views then cost little more than one on a software rasteriser.
    static constexpr float QUARTER_VIEW_SCALE = 0.75f;
    /// Where the systems, the yard events' scripts, the HUD and the self-check harness are
    /// registered.
    static constexpr std::string_view SYSTEMS_FOLDER = "game/systems";
    static constexpr std::string_view EVENTS_FOLDER = "game/world";
    static constexpr std::string_view EVENT_PREFIX = "event_";
    static constexpr std::string_view HUD_SCRIPT = "game/ui/hud.cpp";
    static constexpr std::string_view AUTOTEST_SCRIPT = "game/autotest/autotest.cpp";
    /// Sniff mode greys the yard: saturation and brightness, tweened over this time (s).
    static constexpr float SNIFF_SATURATION = 0.2f, SNIFF_BRIGHTNESS = 0.75f;
    static constexpr double SNIFF_TWEEN = 0.3;

    Backyard();
    ~Backyard() override;

    /// Player 1's pet (empty until it exists).
    engine::Ref<PetPawn> pawn;
    /// Every pet in join order; the index is the player index (0 to 3).
    std::vector<engine::Ref<PetPawn>> pawns;
    /// The scene's environment (sky, light, adjustments), shown by the WorldEnvironment child.
    std::shared_ptr<engine::Environment> env;
    /// The pets share one camera; written only by the co-op camera.
    bool camera_merged = false;
    /// The species of every pet; `--species=` sets it.
    std::string player_species = "dog";
    /// The split-screen grid, empty until the first player joins.
    engine::Ref<engine::GridContainer> _split;
    /// Joypad devices that joined (player 1's pad, 0, from the start).
    std::set<int> _joined_devices{0};

    /// Shows one placed-site entry as a build site; nothing for a blueprint no pack defines.
    engine::Node* spawn_placed(const std::shared_ptr<Json>& entry);
    /// Greys the yard while a pet sniffs: both adjustments tweened together over 0.3 s.
    void on_sniff_mode(bool on) override;
    /// Adds the next player on joypad `device`: that player's copies of the actions move to
    /// the pad, its pet stands beside player 1 (clear of every pet), every pet gets its own
    /// split view, and a toast and a fanfare greet it. Nothing once four pets play.
    void add_player(int device);
    /// The overlay layer that holds the split-screen grid; null before the first join.
    engine::CanvasLayer* split_layer() const;
    /// Every split view of the grid, in grid order (player order); empty before the first
    /// join.
    std::vector<engine::SubViewport*> split_viewports() const;
    /// The view that shows `pet`: the main view while the cameras are merged, without the pet
    /// or its camera, or while that camera is out of the tree; else the view that holds the
    /// camera (its split view once there is one).
    engine::Viewport* view_viewport(const PetPawn* pet) const;

    /// Whether a yard event's "script" may be used: a registered plug-in directly in
    /// game/world whose file name begins with "event_".
    static bool event_script_qualifies(std::string_view script);

  protected:
    void enter_tree() override;
    /// The pad poll: an unjoined pad holding Start joins (not while the game is paused).
    void process(double dt) override;

  private:
    // The start-up steps, in the order `enter_tree` runs them.
    void _read_arguments();
    void _build_fixed_actors();
    void _add_dig_spots();
    void _add_level_sites();
    void _add_need_stations();
    void _add_placed_sites();
    void _add_gardener();
    void _add_squirrel();
    void _add_magpie();
    void _add_yard_events();
    void _add_start_players();
    void _load_systems();
    void _add_hud();
    void _add_harness_or_capture_mouse();

    /// Makes the pet of player `index`, adds it to the world and to `pawns`, and returns it.
    engine::Ref<PetPawn> _spawn_pet(int index);
    /// Where the joiner of `index` stands: beside player 1, stepped on until no pet is near.
    glm::vec3 _join_spot(int index) const;
    /// Gives every pet without one its split view, in the order of `pawns`.
    void _lay_out_split();

    std::shared_ptr<engine::Tween> sniff_tween_;
    engine::Ref<engine::CanvasLayer> split_layer_;
    engine::Ref<StartWatch> start_watch_;
};

}  // namespace grivvy
