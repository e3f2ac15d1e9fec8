#pragma once
// wardrobe holds the wardrobe system, Wardrobe; the station in the yard is
// game/wardrobe/wardrobe_station.h. The file keeps the name of its plug-in key,
// "game/systems/wardrobe.cpp".
#include <array>
#include <glm/vec3.hpp>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/node.h"
#include "engine/core/signal.h"
#include "game/core/records.h"
#include "game/wardrobe/coat_dye.h"
#include "game/wardrobe/cosmetics.h"
#include "game/world/world_hooks.h"

namespace engine {
class Node3D;
}

namespace grivvy {

class Backyard;
class PetPawn;
class WardrobeStation;

/// The wardrobe: cosmetics built from primitive shapes, hung on a pet's head or body in four
/// slots, and dyes for its coat, bought with the shared bones. Each player owns and wears their
/// own, kept per player index in the save section "wardrobe" and put back on every pet in its
/// first frame. A station in the yard opens the menu for the pet that bites it; while it is
/// open the system reads that pet's own actions and tells the wardrobe menu widget through
/// `menu_changed`. It fills the `Game` meta slot "wardrobe".
class Wardrobe : public engine::Node, public AttachesToWorld {
  public:
    static constexpr std::string_view CATALOG = "data/packs/wardrobe/cosmetics.json";
    static constexpr glm::vec3 STATION_POS{-14.0f, 0.0f, -12.0f};
    static constexpr std::string_view SAVE_KEY = "wardrobe";
    static constexpr std::array<std::string_view, 2> HEAD_SLOTS{"head", "face"};
    /// The pet's lock holder while its menu is open.
    static constexpr std::string_view LOCK_HOLDER = "wardrobe";
    /// After opening, presses are ignored this long (s).
    static constexpr float MENU_GRACE = 0.25f;
    /// The pet measures the catalog's figures are laid out for (m).
    static constexpr float LAYOUT_HEAD_TOP = 0.17f, LAYOUT_HEAD_FRONT = 0.17f,
                           LAYOUT_BODY_TOP = 0.21f;

    Wardrobe();
    ~Wardrobe() override;

    void attach(Backyard& world) override;

    engine::Ref<Backyard> world;  ///< the world given to `attach`
    CosmeticCatalog catalog;      ///< the items by id and the menu's order
    const std::map<std::string, Cosmetic, std::less<>>& items() const { return catalog.items; }
    const std::vector<std::string>& order() const { return catalog.order; }
    /// The save section's content: {"version": 1, "players": {index: record}}.
    Json& state() { return *state_; }
    const Json& state() const { return *state_; }
    engine::Ref<PetPawn> menu_pawn;  ///< the pet whose menu is open; empty when closed
    int cursor = 0;                  ///< the selected row (index into `order`)
    float _menu_grace = 0.0f;        ///< seconds in which the menu still ignores input
    std::vector<std::pair<engine::Ref<engine::Node3D>, float>> _spinners;  ///< piece, rad/s
    engine::Ref<WardrobeStation> station;

    /// Sent when the menu opens or closes, the cursor moves, after a bite in the menu, after
    /// every save of the section and when the menu pet disappears.
    engine::Signal<> menu_changed;

    bool is_owned(int player_index, std::string_view id) const;
    /// The id worn in a slot, "" for none.
    std::string equipped_in(int player_index, std::string_view slot) const;
    /// False for an id not in the catalog.
    bool is_equipped(int player_index, std::string_view id) const;

    bool buy(PetPawn& pet, const std::string& id);
    bool equip(PetPawn& pet, const std::string& id);
    void unequip(PetPawn& pet, const std::string& slot);
    /// The menu's bite: buys (and then wears) what is not owned, takes off what is worn, wears
    /// what is owned.
    void activate(PetPawn& pet, const std::string& id);

    /// Puts on the pet what its player wears, every slot the catalog uses.
    void dress(PetPawn& pet);

    /// Opens the menu for a pet: not while one is open, not for a locked pet.
    void open_menu(PetPawn* pet);
    void close_menu();

    /// The player record, made and repaired: {"owned": [ids], "equipped": {slot: id}}.
    Json& player(int player_index);
    /// A saved section made sound: an object with an object of players, each an object whose
    /// `owned` is a list of ids and whose `equipped` maps slots to ids (anything else counts as
    /// absent); `version` 1.
    static Json repaired(const Json& section);

  protected:
    void process(double dt) override;

  private:
    void dress_new_pets();
    void spin(float dt);
    void run_menu(float dt);
    void apply_slot(PetPawn& pet, const std::string& slot);
    void build_holder(PetPawn& pet, const std::string& slot, const Cosmetic& item);
    CoatDye& dye_of(PetPawn& pet);
    void save();
    bool pressed(const PetPawn& pet, std::string_view action) const;

    /// The pets dressed once already.
    std::vector<engine::Ref<PetPawn>> dressed_;
    /// Each pet's coat dye.
    std::vector<std::pair<engine::Ref<PetPawn>, CoatDye>> dyes_;
    std::unique_ptr<Json> state_;
    bool menu_open_ = false;
};

}  // namespace grivvy
