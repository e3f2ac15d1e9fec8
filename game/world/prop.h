#pragma once
#include <glm/vec3.hpp>
#include <memory>
#include <string>
#include <string_view>

#include "engine/physics/bodies.h"
#include "game/core/hooks.h"
#include "game/core/records.h"

namespace engine {
class Mesh;
class StandardMaterial3D;
}  // namespace engine

namespace grivvy {

/// A loose thing of the yard that pets push, bite, carry, drag, toss, sniff and deliver: a
/// rigid body made from an item record by `Prop::spawn`. Shapes, meshes and materials are
/// cached per item id for the whole run, so a thousand props of a few ids share them. Its
/// children are, in this order, the collision shape, the mesh and (gnomes only) a hat.
class Prop : public engine::RigidBody3D, public Sniffable {
  public:
    /// Metres beyond which its meshes are not drawn.
    static constexpr float VIS_RANGE = 40.0f;
    /// Below this dot product of the up axis with the upright one the prop counts as knocked
    /// over (a tilt of about 50.2 degrees).
    static constexpr float KNOCK_DOT = 0.64f;
    /// Speed (m/s) above which a contact thuds, and the least gap between thuds (s).
    static constexpr float THUD_SPEED = 3.0f;
    static constexpr double THUD_GAP = 0.25;
    /// Least mass (kg) and size (m) read from an item record: mod packs may carry zeros.
    static constexpr float MIN_MASS = 0.01f;
    static constexpr float MIN_SIZE = 0.01f;
    static constexpr float MAX_SIZE = 100.0f;

    Prop();
    ~Prop() override;

    /// Makes a prop of item `id`, adds it to `parent` (the world), then places it at `pos`
    /// turned `rot_y` (radians) about the vertical axis.
    static Prop* spawn(engine::Node& parent, std::string_view id, glm::vec3 pos,
                       float rot_y = 0.0f);
    /// Builds the body, shape and mesh from the item record (before it enters the tree).
    void setup(std::string_view id);

    /// The item id.
    std::string item_id;
    /// Who holds it now (a pet or a character), empty when loose. Holders set it to themselves
    /// when they take it and clear it when they let go, freezing the body meanwhile.
    engine::Ref<engine::Node> held_by;
    /// Knocked over once already; set it to keep a prop from ever raising "knocked".
    bool knocked = false;

    /// The item record (from the registry's `get_item`).
    const Json& item() const { return *item_; }
    /// The translated item name, or the id when the record has none.
    std::string display_name() const;
    /// The sniff overlay: green for a known smell, amber for a new one; off removes it.
    void set_sniff_highlight(bool on) override;

    /// The cached mesh and material of an item, made on first use from its record.
    static std::shared_ptr<engine::Mesh> icon_mesh(std::string_view id);
    static std::shared_ptr<engine::StandardMaterial3D> icon_material(std::string_view id);

    /// Called on every contact that begins: plays the thud when it is fast enough and the last
    /// one is long enough ago; true when it played.
    bool on_impact();
    /// When the last thud played (s of the game clock).
    double last_thud_time() const { return last_thud_; }

  protected:
    void enter_tree() override;
    void physics_process(double dt) override;

  private:
    std::shared_ptr<const Json> item_;
    glm::vec3 rest_up_{0.0f, 1.0f, 0.0f};
    float last_speed_ = 0.0f;
    double last_thud_ = -1e9;
};

}  // namespace grivvy
