/*
 * Sells cosmetics to pets, remembers per player what is owned and worn, and rebuilds the matching
 * figures and coat dyes. The JSON behind `state()` is the single source: a purchase or change
 * edits the player's record first, `apply_slot` then reads that record back to dress the pet, and
 * `save` copies the section out and signals the menu. `attach` has to run first, since it loads
 * the catalog and the saved section. After that each frame dresses newcomers, turns the spinning
 * pieces and, while a menu is open, turns the menu pet's presses into cursor moves and `activate`
 * calls.
 */
#include "game/systems/wardrobe.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include "engine/core/math.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input_map.h"
#include "engine/io/json.h"
#include "engine/scene/node3d.h"
#include "game/core/game.h"
#include "game/core/i18n.h"
#include "game/core/registry.h"
#include "game/pawn/pet_pawn.h"
#include "game/wardrobe/wardrobe_station.h"
#include "game/world/backyard.h"

namespace grivvy {

namespace ej = engine::json;
using glm::vec3;

namespace {

// The one slot shown by dyeing the pet instead of hanging a figure on it.
constexpr const char* COAT = "coat";
constexpr float SAY_SECONDS = 1.2f;
constexpr float EQUIP_SQUASH = 0.25f;

/// Only the texts of a list, in order.
Json id_list(const Json& value) {
    // A value that is no list gives an empty one: ["a", 3, "", "b"] becomes ["a", "b"], while 7
    // becomes []. Repeated ids stay.
    Json out = Json::array();
    if (value.is_array())
        for (const Json& v : value)
            if (v.is_string() && !v.get_ref<const std::string&>().empty()) out.push_back(v);
    return out;
}

/// Only the slots worn with a text id.
Json worn_record(const Json& value) {
    // Ids are not checked against the catalog here, so a worn item that the catalog lacks keeps
    // its place in the save.
    Json out = Json::object();
    if (value.is_object())
        for (auto it = value.begin(); it != value.end(); ++it)
            if (it->is_string()) out[it.key()] = *it;
    return out;
}

// Builds the record anew from these two keys, so any other key in it is dropped. Repairing a sound
// record changes nothing, which lets `player` do it on every call.
Json player_record(const Json& value) {
    return Json{{"owned", id_list(ej::array(value, "owned"))},
                {"equipped", worn_record(ej::object(value, "equipped"))}};
}

std::string index_key(int player_index) { return std::to_string(player_index); }

}  // namespace

// Starting from a repaired null gives `state()` an empty "players" object even before `attach`
// runs.
Wardrobe::Wardrobe() : engine::Node("Wardrobe"), state_(std::make_unique<Json>(repaired(Json()))) {}

Wardrobe::~Wardrobe() = default;

// ---- set-up ----

void Wardrobe::attach(Backyard& w) {
    // 1. The world; the game's slot points here.
    world = &w;
    if (Game* game = Game::get()) game->set_meta_node("wardrobe", this);
    // 2. The catalog.
    catalog = CosmeticCatalog::from(Registry::_read_json(CATALOG).value_or(Json::object()));
    // 3. The saved section, repaired.
    Game* game = Game::get();
    // Without a game the section starts empty; otherwise this replaces whatever `state()` held.
    state() = repaired(game ? ej::object(game->extra(), SAVE_KEY) : Json());
    // 4. The station, turned three eighths of a turn.
    auto made = std::make_unique<WardrobeStation>();
    made->wardrobe = this;
    made->build();
    // Ownership passes to the world here and `made` is empty afterwards, so the rest works through
    // `s`.
    WardrobeStation* s = w.add_child(std::move(made));
    s->set_position(STATION_POS);
    s->set_rotation({0.0f, 0.75f * engine::math::PI, 0.0f});
    station = s;
}

// A broken player entry is kept but emptied: {"players": {"0": 5}} gives player "0" no items and
// nothing worn.
Json Wardrobe::repaired(const Json& section) {
    Json out = Json::object();
    Json players = Json::object();
    const Json& saved = ej::object(section, "players");
    for (auto it = saved.begin(); it != saved.end(); ++it) players[it.key()] = player_record(*it);
    out["players"] = std::move(players);
    out["version"] = 1;
    return out;
}

// ---- player records ----

Json& Wardrobe::player(int player_index) {
    Json& players = state()["players"];
    if (!players.is_object()) players = Json::object();
    // Indexing a missing key inserts null, which the repair on the next line turns into an empty
    // record. That repair reassigns the whole record, so references into its lists must not be
    // held across another call for the same player.
    Json& rec = players[index_key(player_index)];
    rec = player_record(rec);
    return rec;
}

bool Wardrobe::is_owned(int player_index, std::string_view id) const {
    // Reads without `player`, so asking about an unknown player adds no record.
    const Json& rec = ej::object(ej::object(state(), "players"), index_key(player_index));
    for (const std::string& owned : ej::texts(rec, "owned"))
        if (owned == id) return true;
    return false;
}

std::string Wardrobe::equipped_in(int player_index, std::string_view slot) const {
    const Json& rec = ej::object(ej::object(state(), "players"), index_key(player_index));
    return ej::text(ej::object(rec, "equipped"), slot);
}

bool Wardrobe::is_equipped(int player_index, std::string_view id) const {
    const Cosmetic* item = catalog.find(id);
    return item && equipped_in(player_index, item->slot) == id;
}

// ---- buying and wearing ----

bool Wardrobe::buy(PetPawn& pet, const std::string& id) {
    const Cosmetic* item = catalog.find(id);
    Game* game = Game::get();
    // Refusing an owned id keeps a second purchase from charging again and the owned list free of
    // duplicates.
    if (!item || !game || is_owned(pet.player_index, id)) return false;
    // With 12 bones and a price of 30 the pet says that 18 more are needed, and nothing is changed
    // or saved.
    if (game->bones < item->price) {
        pet.say(trf("%d more Bones to go!", {item->price - game->bones}), SAY_SECONDS);
        game->play_sfx("boing", pet.global_position(), 0.8f);
        return false;
    }
    if (item->price > 0) game->add_bones(-item->price);
    player(pet.player_index)["owned"].push_back(id);
    game->play_sfx("chime", pet.global_position());
    game->emit_event("bought:" + id);
    save();
    return true;
}

bool Wardrobe::equip(PetPawn& pet, const std::string& id) {
    const Cosmetic* item = catalog.find(id);
    if (!item || !is_owned(pet.player_index, id)) return false;
    // Overwrites whatever the slot held, so one item is worn per slot. It must come before
    // `apply_slot`, which takes the item from the record.
    player(pet.player_index)["equipped"][item->slot] = id;
    apply_slot(pet, item->slot);
    pet.squash(EQUIP_SQUASH);
    if (Game* game = Game::get()) {
        game->play_sfx("pop", pet.global_position(), 1.2f);
        game->emit_event("equipped:" + id);
    }
    save();
    return true;
}

void Wardrobe::unequip(PetPawn& pet, const std::string& slot) {
    // `player` guarantees that "equipped" is an object, which erasing by key needs; a slot that is
    // not worn is simply left alone.
    player(pet.player_index)["equipped"].erase(slot);
    apply_slot(pet, slot);
    save();
}

void Wardrobe::activate(PetPawn& pet, const std::string& id) {
    const Cosmetic* item = catalog.find(id);
    if (!item) return;
    if (!is_owned(pet.player_index, id)) {
        // A refused purchase stops here, so the pet never wears what its player does not own.
        if (buy(pet, id)) equip(pet, id);
    } else if (is_equipped(pet.player_index, id)) {
        unequip(pet, item->slot);
        if (Game* game = Game::get()) game->play_sfx("pop", pet.global_position(), 0.8f);
    } else {
        equip(pet, id);
    }
}

void Wardrobe::save() {
    if (Game* game = Game::get()) {
        // Edits to `state()` reach the game's save data only through this copy, so it has to
        // precede `save_game`.
        game->extra()[std::string(SAVE_KEY)] = state();
        game->save_game();
    }
    menu_changed.emit();
}

// ---- dressing a pet ----

void Wardrobe::apply_slot(PetPawn& pet, const std::string& slot) {
    // A worn id unknown to the catalog gives a null item: the old dye or figure still comes off
    // and nothing replaces it.
    const std::string worn = equipped_in(pet.player_index, slot);
    const Cosmetic* item = catalog.find(worn);
    // 1. The coat takes the worn dye, or loses its dye.
    if (slot == COAT) {
        dye_of(pet).apply(pet, item ? std::optional(item->color) : std::nullopt);
        return;
    }
    // 2. Whatever hung in this slot comes off.
    const std::string holder = "Wardrobe_" + slot;
    engine::Node3D* body_root = pet.visual && pet.visual->child_count() > 0
                                    ? dynamic_cast<engine::Node3D*>(pet.visual->child(0))
                                    : nullptr;
    // Looks under both possible parents and repeats until no holder is left, so applying a slot
    // twice does not stack two figures.
    for (engine::Node* parent :
         {static_cast<engine::Node*>(pet.head.get()), static_cast<engine::Node*>(body_root)})
        if (parent)
            while (engine::Node* old = parent->find_child(holder)) parent->remove_child(old);
    // 3. A worn item of the catalog on a pet with a head.
    if (item && pet.head) build_holder(pet, slot, *item);
}

void Wardrobe::build_holder(PetPawn& pet, const std::string& slot, const Cosmetic& item) {
    // 4. Head slots hang on the head, the others on the body root.
    const bool on_head = std::find(HEAD_SLOTS.begin(), HEAD_SLOTS.end(), slot) != HEAD_SLOTS.end();
    engine::Node3D* parent = nullptr;
    if (on_head)
        parent = pet.head.get();
    else if (pet.visual && pet.visual->child_count() > 0)
        parent = dynamic_cast<engine::Node3D*>(pet.visual->child(0));
    if (!parent) return;
    // 5. The holder where the catalog's figures expect it on this pet.
    vec3 at(0.0f);
    // Shifts the figure by the difference between this pet and the layout pet: a head top of 0.25
    // raises a hat by 0.25 - 0.17 = 0.08 m. The neck case reads `pet.head`, which `apply_slot` has
    // checked before calling.
    if (slot == "head")
        at = {0.0f, pet.head_top - LAYOUT_HEAD_TOP, 0.0f};
    else if (slot == "face")
        at = {0.0f, 0.0f, -(pet.head_front - LAYOUT_HEAD_FRONT)};
    else if (slot == "neck")
        at = pet.head->position();
    else if (slot == "back")
        at = {0.0f, pet.body_top - LAYOUT_BODY_TOP, 0.0f};
    // The name must match the one `apply_slot` searches for, or the figure could not be taken off
    // again.
    auto* holder = parent->make_child<engine::Node3D>("Wardrobe_" + slot);
    holder->set_position(at);
    // 6. The figure; its spinning pieces are turned every frame.
    for (auto [piece, rate] : build_figure(*holder, item)) _spinners.emplace_back(piece, rate);
}

// The reference points into a vector that grows with each new pet, so use it at once and do not
// store it.
CoatDye& Wardrobe::dye_of(PetPawn& pet) {
    for (auto& [ref, dye] : dyes_)
        if (ref.get() == &pet) return dye;
    dyes_.emplace_back(engine::Ref<PetPawn>(&pet), CoatDye());
    return dyes_.back().second;
}

void Wardrobe::dress_new_pets() {
    Backyard* w = world.get();
    if (!w) return;
    // Entries of vanished pets are dropped first, so neither list keeps growing as pets come and
    // go.
    dressed_.erase(std::remove_if(dressed_.begin(), dressed_.end(),
                                  [](const engine::Ref<PetPawn>& p) { return !p; }),
                   dressed_.end());
    dyes_.erase(std::remove_if(dyes_.begin(), dyes_.end(), [](const auto& d) { return !d.first; }),
                dyes_.end());
    for (const engine::Ref<PetPawn>& ref : w->pawns) {
        PetPawn* pet = ref.get();
        if (!pet || std::find(dressed_.begin(), dressed_.end(), ref) != dressed_.end()) continue;
        dressed_.push_back(ref);
        dress(*pet);
    }
}

void Wardrobe::dress(PetPawn& pet) {
    // Every slot any item uses, once each.
    std::vector<std::string> slots;
    // Slots come from the catalog and not from the player's record, so slots with nothing worn are
    // cleared too. Two "head" items and one "coat" item give two slots.
    for (const std::string& id : catalog.order)
        if (const Cosmetic* item = catalog.find(id);
            item && std::find(slots.begin(), slots.end(), item->slot) == slots.end())
            slots.push_back(item->slot);
    for (const std::string& slot : slots) apply_slot(pet, slot);
}

void Wardrobe::spin(float dt) {
    // Pieces that are gone must leave the list before the loop below dereferences the rest.
    _spinners.erase(
        std::remove_if(_spinners.begin(), _spinners.end(), [](const auto& s) { return !s.first; }),
        _spinners.end());
    for (auto& [piece, rate] : _spinners) {
        vec3 r = piece->rotation();
        // Wrapping keeps the angle small, so float precision does not fade over a long session:
        // 6.2 + 2 * 0.1 = 6.4 becomes about 0.117.
        r.y = std::fmod(r.y + rate * dt, engine::math::TAU);
        piece->set_rotation(r);
    }
}

// ---- the menu ----

void Wardrobe::open_menu(PetPawn* pet) {
    // Both are tested because the menu pet can vanish while `menu_open_` stays set until
    // `run_menu` notices.
    if (menu_pawn || menu_open_ || !pet || pet->control_locked) return;
    menu_pawn = pet;
    menu_open_ = true;
    pet->control_locked.hold(LOCK_HOLDER);
    pet->velocity = vec3(0.0f);
    // The cursor survives from the last menu. The inner max keeps the upper bound at 0 for an
    // empty catalog, as clamp needs bounds in order.
    cursor = std::clamp(cursor, 0, std::max(int(catalog.order.size()) - 1, 0));
    // Keeps the bite that opened the menu from also acting on the selected row.
    _menu_grace = MENU_GRACE;
    if (Game* game = Game::get()) game->play_sfx("chime", pet->global_position(), 1.3f);
    menu_changed.emit();
}

void Wardrobe::close_menu() {
    if (PetPawn* pet = menu_pawn.get()) {
        pet->control_locked.release(LOCK_HOLDER);
        pet->say(tr("*looking fabulous*"), SAY_SECONDS);
    }
    // The state is cleared before the signal, so listeners already find the menu closed.
    menu_pawn.reset();
    menu_open_ = false;
    menu_changed.emit();
}

void Wardrobe::process(double dt) {
    dress_new_pets();
    spin(float(dt));
    if (menu_open_) run_menu(float(dt));
}

void Wardrobe::run_menu(float dt) {
    PetPawn* pet = menu_pawn.get();
    // The menu pet gone: closed without a word.
    if (!pet) {
        menu_open_ = false;
        menu_pawn.reset();
        menu_changed.emit();
        return;
    }
    // Held for as long as the menu is open, whatever else let go meanwhile.
    pet->control_locked.hold(LOCK_HOLDER);
    // The frame that uses up the grace is ignored as well: with 0.1 s frames, 0.25 s swallows
    // three frames and the fourth is read.
    if (_menu_grace > 0.0f) {
        _menu_grace -= dt;
        return;
    }
    const int n = int(catalog.order.size());
    bool bit = false;
    // An empty catalog skips this block, avoiding a modulo by zero, yet a bark can still close the
    // menu.
    if (n > 0) {
        // Up with forward or left, down with back or right, wrapping at both ends.
        int step = 0;
        if (pressed(*pet, "move_forward") || pressed(*pet, "move_left"))
            step = -1;
        else if (pressed(*pet, "move_back") || pressed(*pet, "move_right"))
            step = 1;
        if (step != 0) {
            // Adding n corrects the negative remainder: with five rows, 0 - 1 gives -1, then 4,
            // and 4 + 1 gives 0.
            cursor = ((cursor + step) % n + n) % n;
            if (Game* game = Game::get()) game->play_sfx("step", std::nullopt, 1.6f);
            menu_changed.emit();
        }
        if (pressed(*pet, "bite")) {
            // Follows the move, so a step and a bite in one frame act on the new row. The clamp
            // protects the index because `cursor` is public and may have been set elsewhere.
            cursor = std::clamp(cursor, 0, n - 1);
            activate(*pet, catalog.order[size_t(cursor)]);
            bit = true;
            menu_changed.emit();
        }
    }
    // When bite and bark arrive in the same frame the bite wins and the menu stays open.
    if (!bit && pressed(*pet, "bark")) close_menu();
}

bool Wardrobe::pressed(const PetPawn& pet, std::string_view action) const {
    // Outside a scene tree there is no input map to ask, so nothing counts as pressed.
    return tree() && engine::InputMap::of(*tree()).is_action_just_pressed(pet.act(action));
}

}  // namespace grivvy

GRIVVY_PLUGIN(grivvy::Wardrobe);
