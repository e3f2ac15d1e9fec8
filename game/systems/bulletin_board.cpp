#include "game/systems/bulletin_board.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>

#include "engine/core/math.h"
#include "engine/io/json.h"
#include "engine/os/random.h"
#include "game/bulletin_board/board.h"
#include "game/core/game.h"
#include "game/core/i18n.h"
#include "game/core/registry.h"
#include "game/pawn/pet_pawn.h"
#include "game/systems/tug_rope.h"
#include "game/world/actor_kit.h"
#include "game/world/backyard.h"
#include "game/world/dig_spot.h"
#include "game/world/fx.h"
#include "game/world/prop.h"

namespace grivvy {

namespace ej = engine::json;
using engine::Color;
using glm::vec3;

namespace {

constexpr long long TIER_MAX = 1'000'000'000;  // the bones bound, also for saved indices
const Color SHORT_COLOR = Color::hex("#ffb070");
constexpr const char* BASE_META = "bb_base_mouth";
constexpr const char* WRITTEN_META = "bb_mouth_written";
constexpr float DEEP_SCALE = 1.3f;
constexpr float CELEBRATE_Y = 1.6f;
constexpr vec3 DROP_OFFSET{-1.6f, 0.6f, 0.0f};  // from the board, world axes; z is random
constexpr float DROP_SPREAD = 1.0f;
constexpr float SAME = 1e-5f;  // mouth values this close count as unchanged (kg)

/// A saved tier index: a number read as a whole one within the bones bound (anything else
/// counts 0), then kept within the list.
int saved_tier(const Json& section, const char* key, size_t list_size) {
    const long long n = std::clamp<long long>(ej::whole(section, key, 0), 0, TIER_MAX);
    const long long top = list_size > 0 ? static_cast<long long>(list_size) - 1 : 0;
    return static_cast<int>(std::min(n, top));
}

/// A pair [carry, drag] of a pet meta, or none.
std::optional<std::pair<float, float>> meta_pair(const engine::Node& node, const char* key) {
    const Json* v = node.meta(key);
    if (!v || !v->is_array() || v->size() < 2) return std::nullopt;
    return std::make_pair(float(ej::num_at(*v, 0, BulletinBoard::BASE_CARRY)),
                          float(ej::num_at(*v, 1, BulletinBoard::BASE_DRAG)));
}

/// The heaviest carry limit an upgrade may give: just under the tug rope's handle, unless the
/// pet carries those already by its own limit (then the upgrade leaves that alone).
float carry_cap(float base_carry) {
    Registry* reg = Registry::get();
    if (!reg) return base_carry;
    const Json handle = reg->get_item(TugRope::HANDLE_ID);
    if (ej::flag(handle, "placeholder", false)) return std::numeric_limits<float>::max();
    const float mass = float(ej::num(handle, "mass", 1.0));
    return std::max(base_carry, mass - BulletinBoard::HANDLE_MARGIN);
}

ShopRow entry_row(const ShopEntry& e, bool buyable, bool owned, bool locked) {
    ShopRow row;
    row.id = buyable ? e.id : std::string();
    row.name = e.name;
    row.price = e.price;
    row.owned = owned;
    row.locked = locked;
    row.blurb = e.blurb;
    return row;
}

}  // namespace

BulletinBoard::BulletinBoard() : engine::Node("BulletinBoard") {}

BulletinBoard::~BulletinBoard() = default;

// ---- set-up ----

void BulletinBoard::attach(Backyard& w) {
    // 1. The world, the group, the shop file.
    world = &w;
    add_to_group("bulletin_board");
    shop = Shop::from(Registry::_read_json(SHOP_PATH).value_or(Json::object()));
    // 2. The board, its face toward -x.
    auto made = std::make_unique<Board>();
    Board* b = w.add_child(std::move(made));
    b->setup(*this);
    b->set_position({shop.board_pos.x, 0.0f, shop.board_pos.y});
    b->set_rotation({0.0f, -engine::math::PI * 0.5f, 0.0f});
    board = b;
    // 3. What was bought before.
    restore_saved();
}

void BulletinBoard::restore_saved() {
    // 1. The saved tiers and packs.
    read_state();
    // 2. The unlock items of the owned chew tiers come back.
    for (int i = 1; i <= state.chew && i < int(shop.chew.size()); ++i)
        drop_unlock_item(shop.chew[size_t(i)]);
    // 3. The deep spots of the owned dig tiers.
    update_deep_spots();
    // 4. The smells of the bought packs, quietly.
    if (Game* game = Game::get())
        for (const std::string& id : state.recipes)
            if (const ShopEntry* pack = shop.recipe(id))
                for (const std::string& smell : pack->smells) game->smells.add(smell);
}

void BulletinBoard::read_state() {
    Game* game = Game::get();
    const Json* section = game ? ej::find(game->extra(), SAVE_KEY) : nullptr;
    if (!section || !section->is_object()) return;
    state.chew = saved_tier(*section, "chew", shop.chew.size());
    state.dig = saved_tier(*section, "dig", shop.dig.size());
    state.recipes = ej::texts(*section, "recipes");
}

bool BulletinBoard::has_recipes(std::string_view id) const {
    return std::find(state.recipes.begin(), state.recipes.end(), id) != state.recipes.end();
}

// ---- chew tiers on the pets ----

void BulletinBoard::physics_process(double) {
    Backyard* w = world.get();
    if (!w) return;
    applied_.erase(
        std::remove_if(applied_.begin(), applied_.end(), [](const Applied& a) { return !a.pet; }),
        applied_.end());
    for (const engine::Ref<PetPawn>& ref : w->pawns)
        if (PetPawn* pet = ref.get()) apply_chew(*pet);
}

void BulletinBoard::apply_chew(PetPawn& pet) {
    // 1. Only a pet whose species copy has a mouth section.
    Json& mouth = pet.species()["mouth"];
    if (!mouth.is_object()) return;
    const float carry = float(ej::num(mouth, "carry_mass_max", BASE_CARRY));
    const float drag = float(ej::num(mouth, "drag_mass_max", BASE_DRAG));
    // 2. The base: the limits the first time, and again whenever another writer (a life
    // stage, the tuning panel) has rewritten them since, so the tier multiplies their values.
    auto base = meta_pair(pet, BASE_META);
    const auto written = meta_pair(pet, WRITTEN_META);
    const bool rewritten = written && (std::abs(written->first - carry) > SAME ||
                                       std::abs(written->second - drag) > SAME);
    if (!base || rewritten) {
        base = std::make_pair(carry, drag);
        pet.set_meta(BASE_META, Json::array({carry, drag}));
    }
    const int tier = state.chew;
    if (applied_tier(pet) == tier && !rewritten) return;
    // 3. The tier's multipliers on the base; the tug rope's handles stay too heavy to carry.
    const ShopEntry none;
    const ShopEntry& t = tier < int(shop.chew.size()) ? shop.chew[size_t(tier)] : none;
    const float new_carry = std::min(base->first * t.carry_mult, carry_cap(base->first));
    const float new_drag = base->second * t.drag_mult;
    mouth["carry_mass_max"] = new_carry;
    mouth["drag_mass_max"] = new_drag;
    pet.set_meta(WRITTEN_META, Json::array({new_carry, new_drag}));
    // 4. Remembered.
    set_applied(pet, tier);
}

int BulletinBoard::applied_tier(const PetPawn& pet) const {
    for (const Applied& a : applied_)
        if (a.pet.get() == &pet) return a.tier;
    return -1;
}

void BulletinBoard::set_applied(PetPawn& pet, int tier) {
    for (Applied& a : applied_)
        if (a.pet.get() == &pet) {
            a.tier = tier;
            return;
        }
    applied_.push_back({engine::Ref<PetPawn>(&pet), tier});
}

// ---- the menu's rows ----

std::vector<ShopRow> BulletinBoard::menu_rows() const {
    std::vector<ShopRow> rows;
    // 1. Each tier list under its heading: owned up to the owned index, the next one buyable.
    auto tiers = [&rows](const std::string& heading, const std::vector<ShopEntry>& list,
                         int owned) {
        ShopRow head;
        head.header = heading;
        rows.push_back(head);
        for (int i = 0; i < int(list.size()); ++i) {
            const ShopEntry& e = list[size_t(i)];
            const bool buyable = i == owned + 1;
            rows.push_back(entry_row(e, buyable, i <= owned, i > owned + 1));
        }
    };
    tiers(tr("CHEW TIERS"), shop.chew, state.chew);
    tiers(tr("DIG TIERS"), shop.dig, state.dig);
    // 2. The recipe packs, each buyable until bought.
    ShopRow head;
    head.header = tr("RECIPE PACKS");
    rows.push_back(head);
    for (const ShopEntry& e : shop.recipes) {
        const bool bought = has_recipes(e.id);
        rows.push_back(entry_row(e, !bought, bought, false));
    }
    return rows;
}

// ---- buying ----

bool BulletinBoard::buy(const std::string& entry_id) {
    Game* game = Game::get();
    // 1. Chew tiers, then dig tiers: only the next tier, only when paid.
    for (const bool chew : {true, false}) {
        const std::vector<ShopEntry>& list = chew ? shop.chew : shop.dig;
        for (int i = 0; i < int(list.size()); ++i) {
            const ShopEntry& e = list[size_t(i)];
            if (e.id != entry_id) continue;
            const int owned = chew ? state.chew : state.dig;
            if (i != owned + 1 || !pay(e.price)) return false;
            (chew ? state.chew : state.dig) = i;
            if (chew)
                drop_unlock_item(e);
            else
                update_deep_spots();
            celebrate(e.name.empty() ? e.id : e.name);
            if (game) game->emit_event("bought_tier:" + e.id);
            save_section();
            return true;
        }
    }
    // 2. Recipe packs: once each.
    const ShopEntry* pack = shop.recipe(entry_id);
    if (!pack || has_recipes(entry_id) || !pay(pack->price)) return false;
    state.recipes.push_back(entry_id);
    if (game)
        for (const std::string& smell : pack->smells) game->discover_smell(smell);
    celebrate(pack->name.empty() ? pack->id : pack->name);
    if (game) game->emit_event("bought_recipes:" + entry_id);
    save_section();
    return true;
}

bool BulletinBoard::pay(int price) {
    Game* game = Game::get();
    if (!game) return false;
    price = std::max(price, 0);
    if (game->bones < price) {
        game->say(trf("%d more Bones to go!", {price - game->bones}), SHORT_COLOR);
        play("boing", 0.8f, -6.0f);
        return false;
    }
    if (price > 0) game->add_bones(-price);
    return true;
}

void BulletinBoard::celebrate(const std::string& name) {
    if (Game* game = Game::get()) game->say(trf("%s!", {tr(name)}), engine::colors::GOLD);
    play("fanfare", 1.2f, -6.0f);
    Board* b = board.get();
    Backyard* w = world.get();
    if (!b || !w) return;
    Fx::burst(*w, b->global_position() + vec3(0.0f, CELEBRATE_Y, 0.0f),
              {engine::colors::GOLD, Color::hex("#8fd3ff"), Color::hex("#ff9ec7")}, 24, 4.0f, 0.06f,
              1.0f);
}

void BulletinBoard::save_section() {
    Game* game = Game::get();
    if (!game) return;
    Json recipes = Json::array();
    for (const std::string& id : state.recipes) recipes.push_back(id);
    game->extra()[std::string(SAVE_KEY)] =
        Json{{"chew", state.chew}, {"dig", state.dig}, {"recipes", std::move(recipes)}};
    game->save_game();
}

// ---- what a purchase puts in the yard ----

void BulletinBoard::drop_unlock_item(const ShopEntry& tier) {
    Board* b = board.get();
    Backyard* w = world.get();
    if (tier.unlock_item.empty() || !b || !w) return;
    vec3 at = b->global_position() + DROP_OFFSET;
    at.z += float(engine::os::global_random().randf_range(-DROP_SPREAD, DROP_SPREAD));
    if (Prop* prop = Prop::spawn(*w, tier.unlock_item, at)) _spawned.emplace_back(prop);
}

void BulletinBoard::update_deep_spots() {
    Backyard* w = world.get();
    if (!w) return;
    // The spots of every owned dig tier, in order.
    std::vector<DeepSpot> wanted;
    for (int i = 0; i <= state.dig && i < int(shop.dig.size()); ++i)
        for (const DeepSpot& s : shop.dig[size_t(i)].deep_spots) wanted.push_back(s);
    _deep.erase(std::remove_if(_deep.begin(), _deep.end(),
                               [](const engine::Ref<DigSpot>& d) { return !d; }),
                _deep.end());
    if (wanted.size() == _deep.size()) return;
    // All made anew, undug.
    free_deep_spots();
    for (const DeepSpot& s : wanted) {
        auto made = std::make_unique<DigSpot>();
        made->set_name("DeepDigSpot");
        made->setup(s.loot);
        DigSpot* spot = w->add_child(std::move(made));
        spot->add_to_group("bb_deep_spot");
        spot->set_scale(vec3(DEEP_SCALE));
        spot->set_position({s.pos.x, 0.0f, s.pos.y});
        _deep.emplace_back(spot);
    }
}

void BulletinBoard::free_deep_spots() {
    for (const engine::Ref<DigSpot>& ref : _deep)
        if (DigSpot* spot = ref.get()) {
            // Out of every group at once: nothing digs or counts it for the rest of the frame.
            for (const char* group : {"bb_deep_spot", "dig_spot", "sniffable"})
                spot->remove_from_group(group);
            spot->queue_free();
        }
    _deep.clear();
}

// ---- the menu ----

void BulletinBoard::open_menu(PetPawn* pet) {
    if (menu_pawn || !pet || pet->build_mode) return;
    menu_pawn = pet;
    ++opened_;
    pet->control_locked.hold(LOCK_HOLDER);
    play("chime", 1.0f, -4.0f);
    if (Game* game = Game::get()) game->emit_event("opened_board");
}

void BulletinBoard::close_menu() {
    PetPawn* pet = menu_pawn.get();
    menu_pawn.reset();
    if (!pet) return;
    play("pop", 1.0f, -8.0f);
    // The lock goes a moment later, so the bark that closed the menu does not also bark. The
    // wait belongs to the pet; only this menu's own hold is let go, and not when the menu was
    // opened again meanwhile.
    engine::Ref<PetPawn> ref(pet);
    engine::Ref<BulletinBoard> self(this);
    const int opening = opened_;
    actor_kit::after(*pet, UNLOCK_DELAY, [ref, self, opening] {
        BulletinBoard* sys = self.get();
        if (sys && (sys->opened_ != opening || sys->menu_pawn == ref.get())) return;
        if (PetPawn* p = ref.get()) p->control_locked.release(LOCK_HOLDER);
    });
}

// ---- the shop's check ----

void BulletinBoard::reset_for_test() {
    state = ShopState();
    applied_.clear();
    free_deep_spots();
    for (const engine::Ref<Prop>& ref : _spawned)
        if (Prop* prop = ref.get()) prop->queue_free();
    _spawned.clear();
    if (Game* game = Game::get()) {
        game->extra().erase(std::string(SAVE_KEY));
        for (const ShopEntry& pack : shop.recipes)
            for (const std::string& smell : pack.smells) game->smells.erase(smell);
    }
}

void BulletinBoard::play(const char* sound, float pitch, float volume_db) const {
    if (Game* game = Game::get()) game->play_sfx(sound, std::nullopt, pitch, volume_db);
}

}  // namespace grivvy

GRIVVY_PLUGIN(grivvy::BulletinBoard);
