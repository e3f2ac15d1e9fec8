#pragma once
#include <glm/vec3.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/scene/node3d.h"
#include "game/core/hooks.h"
#include "game/core/records.h"

namespace engine {
class Label3D;
class MeshInstance3D;
class RigidBody3D;
class StandardMaterial3D;
}  // namespace engine

namespace grivvy {

/// A build site: the place where a blueprint is built. It shows a translucent ghost of the
/// footprint with a label of what it still needs, takes the items pets carry to it, raises a
/// fill as they arrive and, when nothing is missing, turns into its structure, pays its bones
/// and raises "built:<id>". A level site ("Blueprint_<id>") saves only whether it is built; a
/// placed site ("Placed_<id>") keeps all its state in its placed-site entry.
class GhostBlueprint : public engine::Node3D, public DepositSite {
  public:
    /// Pets within this flat distance (m) show the label.
    static constexpr float LABEL_NEAR = 10.0f;
    /// How often the label's visibility is tested again (s).
    static constexpr double LABEL_TICK = 0.25;
    /// How close (m) a pet carrying a wanted item must come.
    static constexpr float DEPOSIT_RADIUS = 2.4f;
    /// The toy box's reach when it does not say.
    static constexpr float TOY_BOX_REACH = 12.0f;
    static constexpr int DEFAULT_REWARD_BONES = 5;
    /// Most of one item a blueprint may ask for (a bad pack must not make an endless site).
    static constexpr int MAX_NEED = 1000;

    /// Item id to count, in the order of the blueprint's `needs`.
    using Counts = std::vector<std::pair<std::string, int>>;

    GhostBlueprint();
    ~GhostBlueprint() override;

    /// Before it enters the tree: a level site with only `id`, a placed site with the very
    /// entry `Game::placed` holds (its writes change that entry). A level site of a build-only
    /// or set blueprint skips itself: no name, no groups, freed once it enters the tree.
    void setup(const std::string& id, std::shared_ptr<Json> placed_entry = nullptr);

    /// The blueprint id.
    std::string bp_id;
    /// The placed-site entry, shared with `Game::placed`; null for a level site.
    std::shared_ptr<Json> entry;
    /// How many of each needed item are still missing; the keys are exactly those of `needs`.
    Counts remaining;

    /// The blueprint record ({} when no pack defines the id).
    const Json& bp() const { return *bp_; }
    /// The footprint (m): width along local x, height, depth along local z.
    glm::vec3 footprint() const { return footprint_; }
    /// `remaining` of one item, 0 for an item it does not need.
    int remaining_of(std::string_view item_id) const;
    /// The sum of the needs (fixed at setup) and of `remaining`.
    int total() const { return total_; }
    int missing() const;

    /// Open: the blueprint needs no smell, or the smell is known.
    bool unlocked() const;
    /// Open, not built, and that item is still missing.
    bool wants(const std::string& item_id) const override;
    /// Takes a delivered prop that it wants; anything else changes nothing.
    void deposit(engine::RigidBody3D& body) override;
    float deposit_radius() const override { return DEPOSIT_RADIUS; }
    /// Rebuilds the label text, the fill and the ghost's colour (nothing once built).
    void refresh_label();
    /// Whether the label should show now: a pet near, or (open site) a pet building or sniffing.
    bool label_wanted() const;
    /// Translated names of the still-needed items the toy box within reach holds.
    std::vector<std::string> _toy_box_has() const;
    /// Takes the site down: refunds what went in as props, forgets its saved state, frees it.
    void demolish();

    bool is_placed() const { return entry != nullptr; }
    bool is_built() const { return built_; }
    bool is_skipped() const { return skip_; }
    bool is_demolished() const { return demolished_; }

    /// The look while unbuilt (empty once built).
    engine::Ref<engine::MeshInstance3D> ghost;
    engine::Ref<engine::MeshInstance3D> _fill;
    engine::Ref<engine::Label3D> _label;

  protected:
    void enter_tree() override;
    void process(double dt) override;
    /// Plays a named sound at the site (tests listen here).
    virtual void play_sound(const std::string& sound, float pitch);

  private:
    void build_look();
    void complete(bool celebrate);
    bool saved_as_built() const;
    engine::Node* world() const;

    std::shared_ptr<const Json> bp_;
    glm::vec3 footprint_{1.5f, 1.2f, 1.5f};
    Counts needs_;
    int total_ = 0;
    bool built_ = false;
    bool skip_ = false;
    bool demolished_ = false;
    bool has_y_ = false;
    float y_ = 0.0f;
    double label_timer_ = 0.0;
    std::shared_ptr<engine::StandardMaterial3D> ghost_material_;
};

}  // namespace grivvy
