#pragma once
#include <glm/vec3.hpp>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/physics/bodies.h"
#include "game/core/hooks.h"
#include "game/core/records.h"

namespace engine {
class Area3D;
class Label3D;
class Node3D;
}  // namespace engine

namespace grivvy {

class Prop;

/// The toy box's configuration (data/packs/toy_box/toy_box.json), read with defaults.
struct ToyBoxConfig {
    bool enabled = true;                ///< false: no chest at all
    glm::vec3 pos{9.0f, 0.0f, -11.2f};  ///< where the chest stands (m)
    glm::vec2 face{9.0f, 0.0f};         ///< (x, z) its front turns toward (m)
    float radius = 1.7f;                ///< reach for pets carrying toys in (m)
    float quick_fill_range = 12.0f;     ///< reach of the build sites it fills (m)
    std::vector<std::string> refuse;    ///< items it never takes

    /// The configuration of a parsed file; anything but an object gives the defaults.
    static ToyBoxConfig from(const Json& file);
};

/// The toy chest in the yard (group "toy_box"): a pet carrying a toy up to it, or a toy landing
/// on its lid, puts the toy in; the chest keeps no bodies but counts them per item id in the
/// save section "toy_box". A bite pops one out beside the pet: first what a nearby unfinished
/// build site still needs, else the stored kinds in turn.
class ToyBoxChest : public engine::StaticBody3D, public Offerer, public ToyBoxStock {
  public:
    static constexpr std::string_view SAVE_KEY = "toy_box";
    /// Set on every popped toy until it has left the chest's surroundings.
    static constexpr std::string_view OUT_META = "toy_box_out";
    static constexpr int ICON_MAX = 6;
    static constexpr float ICON_SIZE = 0.32f;   ///< an icon's largest extent (m)
    static constexpr float ICON_GAP = 0.4f;     ///< between two icons' centres (m)
    static constexpr float LABEL_NEAR = 12.0f;  ///< a pet this close shows the label (m)
    static constexpr double TICK = 0.1;         ///< between two looks at carrying pets (s)
    static constexpr double LABEL_TICK = 0.25;  ///< between two looks at the label (s)
    static constexpr float POP_TIME = 0.55f;    ///< a popped toy's flight (s)
    /// Counts stay within the bones bound.
    static constexpr long long COUNT_MAX = 1'000'000'000;

    ToyBoxChest();
    ~ToyBoxChest() override;

    /// Reads the configuration and builds the chest; call before it enters the tree.
    void setup(const ToyBoxConfig& config);

    float radius = 1.7f;
    std::set<std::string, std::less<>> refuse;
    int _cycle = 0;                       ///< the turn-taking cursor over the stored kinds
    float _side = 1.0f;                   ///< +1 or -1: the side of the pet the next toy lands on
    std::vector<engine::Ref<Prop>> _out;  ///< the popped toys that still exist
    engine::Ref<engine::Node3D> lid_hinge;
    engine::Ref<engine::Label3D> label;
    engine::Ref<engine::Node3D> icons;

    /// The live save section; an empty object is put in place of a missing or broken one
    /// (without saving).
    Json& contents();
    /// The stored count: a whole number within 0..1e9 (anything else counts 0).
    int count(const std::string& item_id) const override;
    float quick_fill_range() const override { return quick_fill_range_; }
    /// The stored ids, in the section's order, with a count and an item record.
    std::vector<std::string> available() const;
    int total() const;
    /// Whether the chest takes the body: a prop not being freed, not just popped, not refused,
    /// neither no-store nor a placeholder.
    bool accepts(const engine::Node* body) const;
    /// Puts a prop in: counted, freed, saved, celebrated; false when not accepted.
    bool store(Prop& prop);
    /// Pops a toy out, thrown to land beside the pet; null when the chest is empty.
    Prop* pop_for(engine::Node3D& pet);
    /// What would come out next; "" when nothing is stored. `peek` leaves the cursor alone.
    std::string pick(bool peek);
    /// The label, the icon row and the build sites' toy-box lines.
    void refresh();

    /// Pops a toy for the pet; the bite itself carries nothing away.
    engine::RigidBody3D* offer_item(PetPawn& pet) override;
    std::string offer_hint() override;

  protected:
    void physics_process(double dt) override;
    void process(double dt) override;
    /// Plays a named sound above the chest (tests listen here).
    virtual void play_sound(const std::string& sound, float pitch, float volume_db);

  private:
    void build();
    void on_lid_touched(engine::Node* body);
    void take_carried();
    void forget_far_out();
    void bounce_lid(float angle);
    void rebuild_icons(const std::vector<std::string>& ids);
    glm::vec3 front() const;

    float quick_fill_range_ = 12.0f;
    engine::Ref<engine::Area3D> catch_;
    double tick_ = 0.0;
    double label_tick_ = 0.0;
};

}  // namespace grivvy
