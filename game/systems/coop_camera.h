#pragma once
#include <glm/vec3.hpp>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/node.h"
#include "engine/core/signal.h"
#include "engine/scene/transform.h"
#include "game/core/hooks.h"
#include "game/world/world_hooks.h"

namespace engine {
class Camera3D;
class ColorRect;
class Tween;
}  // namespace engine

namespace grivvy {

class Backyard;
class PetPawn;

/// The co-op camera: while two or more pets play in split screen and stay close together, it
/// hides the split views and shows the whole pack through one shared camera in the main view;
/// when they drift apart, or while anything forbids sharing (a pet in build mode, the system
/// switched off), every player gets their own view back. Two distances with a dwell each keep
/// it from flickering between the two. The choice is mirrored into the world's
/// `camera_merged`. It runs after every other frame callback, once the pets moved their own
/// cameras, and never looks at the map.
class CoopCamera : public engine::Node, public AttachesToWorld, public Switchable {
  public:
    static constexpr float MERGE_DIST = 9.0f;    ///< spread below which views may merge (m)
    static constexpr float SPLIT_DIST = 14.0f;   ///< spread above which they may split (m)
    static constexpr double MERGE_DWELL = 0.35;  ///< time below MERGE_DIST before merging (s)
    static constexpr double SPLIT_DWELL = 0.1;   ///< time above SPLIT_DIST before splitting (s)
    static constexpr double BLEND_TIME = 0.4;    ///< glide from player 1's view after a merge (s)
    static constexpr double FADE_TIME = 0.25;    ///< fade of the flash at a merge or split (s)
    static constexpr float BASE_FOV = 70.0f;     ///< shared field of view at no spread (deg)
    static constexpr float MAX_FOV = 80.0f;      ///< at a spread of SPLIT_DIST or more (deg)
    static constexpr float MIN_DIST = 6.0f;      ///< nearest distance from the focus (m)
    static constexpr float FRAME_MARGIN = 1.8f;  ///< added to the framing radius (m)
    static constexpr bool RESTORE_OWN_YAW_ON_SPLIT = true;
    /// After every other frame callback.
    static constexpr int PRIORITY = 100;
    /// The flash's overlay layer: above the world's split views.
    static constexpr int FLASH_LAYER = 0;
    static constexpr float FLASH_ALPHA = 0.35f;

    CoopCamera();
    ~CoopCamera() override;

    /// Keeps the world, runs last among frame callbacks and builds the flash.
    void attach(Backyard& world) override;

    engine::Ref<Backyard> world;
    /// Merging is allowed (the stress scene turns it off).
    bool enabled = true;
    /// Switchable: a developer scene keeps the views split while it measures.
    void set_enabled(bool on) override { enabled = on; }
    /// The players share one camera now.
    bool merged = false;
    /// The shared camera "SharedCamera", only while merged.
    engine::Ref<engine::Camera3D> camera;
    /// This frame's largest horizontal distance between two pets' focus points (m).
    float spread = 0.0f;
    /// The smoothed point the shared camera looks at, and its smoothed distance from it (m).
    glm::vec3 _focus{0.0f};
    float _dist = MIN_DIST;
    /// The dwell timers: how long the spread has stayed below MERGE_DIST, above SPLIT_DIST (s).
    double _close_t = 0.0, _far_t = 0.0;
    /// Since the merge (s); player 1's camera pose and field of view (deg) at the merge.
    double _blend_t = 0.0;
    engine::Transform3D _blend_from;
    float _blend_fov = BASE_FOV;
    /// Each pet's own camera yaw from before the merge (rad).
    std::vector<std::pair<engine::Ref<PetPawn>, float>> _own_yaw;
    /// Whether the main view heard 3D sound before the merge.
    bool _root_listener = false;
    /// The flash: a white full-screen rectangle, clear at rest.
    engine::Ref<engine::ColorRect> _fade;
    /// Sent after every change of `merged`.
    engine::Signal<bool> merged_changed;

    /// The world's pets that are alive and in the tree; empty without a world.
    std::vector<PetPawn*> pets() const;
    /// Where the shared camera looks for a pet: its ragdoll while it plays dead.
    static glm::vec3 focus_of(const PetPawn& pet);

  protected:
    void process(double dt) override;

  private:
    /// Whether the views should be merged this frame (runs the dwell timers).
    bool wanted(const std::vector<PetPawn*>& pets, double dt);
    void merge(const std::vector<PetPawn*>& pets);
    void split();
    /// Hides the split layer and stops its views while merged; the reverse while split.
    void apply_split_layer();
    void frame(const std::vector<PetPawn*>& pets, double dt);
    /// The distance that frames every pet at the field of view `fov` (deg).
    float target_distance(const std::vector<PetPawn*>& pets, float fov) const;
    /// The wanted camera position pulled in front of the static world.
    glm::vec3 clear_of_walls(const std::vector<PetPawn*>& pets, glm::vec3 wanted) const;
    void flash();

    /// The recorded yaw of `pet`, or null.
    float* own_yaw_of(const PetPawn* pet);

    std::shared_ptr<engine::Tween> fade_tween_;
};

}  // namespace grivvy
