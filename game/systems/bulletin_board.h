#pragma once
// bulletin_board holds the shop system, BulletinBoard; the board in the yard is
// game/bulletin_board/board.h. The file keeps the name of its plug-in key,
// "game/systems/bulletin_board.cpp".
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/node.h"
#include "game/bulletin_board/shop.h"
#include "game/core/records.h"
#include "game/world/world_hooks.h"

namespace grivvy {

class Backyard;
class Board;
class DigSpot;
class PetPawn;
class Prop;

/// One row of the shop menu: a heading, or an entry with what the menu shows of it.
struct ShopRow {
    std::string header;  ///< translated heading; empty for an entry row
    std::string id;      ///< the entry's id when it can be bought now, else empty
    std::string name;    ///< untranslated name
    int price = 0;       ///< whole bones
    bool owned = false;
    bool locked = false;  ///< neither owned nor next in line
    std::string blurb;    ///< untranslated blurb

    bool is_header() const { return !header.empty(); }
};

/// What has been bought: the owned tiers and the bought packs.
struct ShopState {
    int chew = 0;                      ///< index of the highest owned chew tier
    int dig = 0;                       ///< index of the highest owned dig tier
    std::vector<std::string> recipes;  ///< bought recipe packs, in purchase order
};

/// The yard's shop: bones buy chew tiers (every pet's carry and drag limits, an unlock item
/// beside the board), dig tiers (deep dig spots) and recipe packs (smells that unlock
/// blueprints). A board in the yard opens the menu for the pet that bites it; the board menu
/// widget draws it and acts through `buy` and `close_menu`. Purchases are kept in the save
/// section "bulletin_board" and rebuilt in the yard at every start. Joins "bulletin_board".
class BulletinBoard : public engine::Node, public AttachesToWorld {
  public:
    static constexpr std::string_view SHOP_PATH = "data/packs/bulletin_board/shop.json";
    static constexpr std::string_view SAVE_KEY = "bulletin_board";
    /// The pet's lock holder while its menu is open.
    static constexpr std::string_view LOCK_HOLDER = "shop";
    /// From closing the menu to giving the pet its lock back (s).
    static constexpr double UNLOCK_DELAY = 0.25;
    /// Mouth limits the bite assumes when the species does not say (kg).
    static constexpr float BASE_CARRY = 1.5f, BASE_DRAG = 8.0f;
    /// A chew tier keeps the carry limit this far below a tug-rope handle's mass (kg), so the
    /// handles are always dragged and tugging keeps working.
    static constexpr float HANDLE_MARGIN = 0.05f;

    BulletinBoard();
    ~BulletinBoard() override;

    void attach(Backyard& world) override;

    engine::Ref<Backyard> world;     ///< the world given to `attach`
    Shop shop;                       ///< the parsed shop file (empty when absent)
    ShopState state;                 ///< nothing bought at first, then the saved and bought values
    engine::Ref<Board> board;        ///< the board body in the yard
    engine::Ref<PetPawn> menu_pawn;  ///< the pet whose menu is open; empty when closed
    std::vector<engine::Ref<DigSpot>> _deep;  ///< the deep dig spots now in the yard
    std::vector<engine::Ref<Prop>> _spawned;  ///< the unlock items this system dropped

    /// Whether a recipe pack was bought.
    bool has_recipes(std::string_view id) const;

    /// The menu's rows, built fresh: the chew tiers, the dig tiers, then the recipe packs,
    /// each list under its heading.
    std::vector<ShopRow> menu_rows() const;
    /// Buys one entry (the next tier of its list, or a pack not bought yet) when the bones
    /// pay for it; true on success.
    bool buy(const std::string& entry_id);
    /// Opens the shop for a pet (the board's bite): not while a menu is open, without a pet
    /// or for a pet in build mode. The pet is locked while it reads.
    void open_menu(PetPawn* pet);
    /// Closes it at once; the pet gets its lock back `UNLOCK_DELAY` later.
    void close_menu();
    /// Back to nothing bought (for the shop's check): tiers, spots, items, section, smells.
    void reset_for_test();
    /// Takes the purchases from the save section as it stands and puts back what they bring
    /// into the yard: the unlock items of the owned chew tiers, the deep spots and the smells
    /// of the bought packs. The start does this; the shop's check too, after its run.
    void restore_saved();

  protected:
    void physics_process(double dt) override;

  private:
    void read_state();
    void apply_chew(PetPawn& pet);
    int applied_tier(const PetPawn& pet) const;
    void set_applied(PetPawn& pet, int tier);
    bool pay(int price);
    void celebrate(const std::string& name);
    void save_section();
    void drop_unlock_item(const ShopEntry& tier);
    void update_deep_spots();
    void free_deep_spots();
    void play(const char* sound, float pitch, float volume_db) const;

    struct Applied {
        engine::Ref<PetPawn> pet;
        int tier = -1;
    };
    /// Each pet with the chew tier last applied to it.
    std::vector<Applied> applied_;
    /// Counts the openings, so a late unlock never ends a menu opened again meanwhile.
    int opened_ = 0;
};

}  // namespace grivvy
