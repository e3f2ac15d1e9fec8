#include "game/systems/main_street.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

#include "engine/core/console.h"
#include "engine/core/plugins.h"
#include "engine/io/files.h"
#include "engine/io/format.h"
#include "engine/io/json.h"
#include "engine/io/paths.h"
#include "engine/io/utf8.h"
#include "game/core/game.h"
#include "game/core/i18n.h"
#include "game/core/map_folder.h"
#include "game/main_street/street_layout.h"
#include "game/main_street/vendor.h"
#include "game/pawn/pet_pawn.h"
#include "game/world/backyard.h"
#include "game/world/fx.h"

namespace grivvy {

namespace ej = engine::json;
namespace street = street_layout;
using engine::Color;
using glm::vec3;

namespace {

constexpr const char* TRAVEL_BLUE = "#9fd8ff";
constexpr float TRAVEL_BURST_UP = 0.5f;

/// The puff of spray a travelling pet leaves and arrives in.
void travel_burst(engine::Node& parent, vec3 at) {
    Fx::burst(parent, at + vec3(0, TRAVEL_BURST_UP, 0),
              {Color::hex(TRAVEL_BLUE), engine::colors::WHITE}, 18, 4.0f, 0.06f, 0.8f);
}

}  // namespace

MainStreet::MainStreet() : engine::Node("MainStreet") {}

MainStreet::~MainStreet() = default;

// ---- set-up ----

void MainStreet::attach(Backyard& w) {
    Game* game = Game::get();
    // 1. On a town map nothing is built. A chosen map that is not there would leave the gate
    // open onto nothing: the game forgets it and keeps the backyard with its street.
    if (game && !game->map_id.empty()) {
        if (map_folder::has_map(game->map_id)) return;
        engine::console::log(
            engine::console::Level::Warn, "City",
            engine::format("map '%s' not found", {engine::utf8::sanitize(game->map_id)}));
        game->map_id.clear();
    }
    // The street and everything on it hang under one node of the world.
    world = &w;
    auto* g = w.make_child<engine::Node3D>("MainStreetGeo");
    geo = g;
    // 3. The ground, the shops, the patio and the stall with its vendor.
    street::build_ground(*g);
    street::build_hedges(*g);
    street::build_shops(*g);
    street::build_patio(*g, w);
    street::build_stall(*g);
    auto made = std::make_unique<Vendor>();
    made->setup(street::VENDOR_HOME);
    made->set_position(street::VENDOR_HOME + vec3(0, street::VENDOR_DROP, 0));
    made->set_rotation(vec3(0.0f));
    vendor = w.add_child(std::move(made));
    // 4-5.
    make_hydrants();
    restore_hydrants();
}

void MainStreet::make_hydrants() {
    engine::Node3D* g = geo.get();
    if (!g) return;
    for (const street::HydrantSpot& spot : street::HYDRANTS) {
        auto made = std::make_unique<Hydrant>();
        made->setup(std::string(spot.id), this, street::HYDRANT_ARRIVAL);
        made->set_position(spot.pos);
        hydrants.emplace_back(std::string(spot.id), g->add_child(std::move(made)));
    }
}

std::vector<std::string> MainStreet::saved_hydrant_ids(const Json& extra) {
    const Json& section = ej::object(extra, SAVE_ID);
    return ej::texts(section, "hydrants");
}

void MainStreet::restore_hydrants() {
    Game* game = Game::get();
    if (!game) return;
    Json& extra = game->extra();
    const std::vector<std::string> saved = saved_hydrant_ids(extra);
    // A section of another shape is put right here (the file keeps it until the next save):
    // a wrong type counts as absent, and only the texts of its list are ids.
    if (const Json* section = ej::find(extra, SAVE_ID)) {
        const Json* list = ej::find(*section, "hydrants");
        if (!section->is_object())
            extra.erase(std::string(SAVE_ID));
        else if (!list || !list->is_array() || list->size() != saved.size())
            extra[std::string(SAVE_ID)]["hydrants"] = saved;
    }
    // Back on without spray, sound or event.
    for (const std::string& id : saved)
        if (Hydrant* h = hydrant(id)) h->activate(true);
}

// ---- the hydrants ----

Hydrant* MainStreet::hydrant(std::string_view id) const {
    for (const auto& [hid, ref] : hydrants)
        if (hid == id) return ref.get();
    return nullptr;
}

void MainStreet::on_hydrant_activated(Hydrant&) {
    Game* game = Game::get();
    if (!game) return;
    // Ids of another street layout stay, ahead of this street's hydrants that are on.
    Json ids = Json::array();
    for (const std::string& id : saved_hydrant_ids(game->extra()))
        if (!hydrant(id)) ids.push_back(id);
    for (const auto& [id, ref] : hydrants)
        if (ref && ref->active) ids.push_back(id);
    game->extra()[std::string(SAVE_ID)] = Json{{"hydrants", ids}};
    game->save_game();
}

void MainStreet::activate_hydrant(std::string_view id) {
    Hydrant* h = hydrant(id);
    if (!h) return;
    if (!h->active) {
        // As a bite would: the next bite waits for the cooldown too.
        h->_cooldown = Hydrant::COOLDOWN;
        h->activate();
    }
    on_hydrant_activated(*h);
}

bool MainStreet::fast_travel(PetPawn& pet, Hydrant& from) {
    // 1. The first other hydrant that is on.
    Hydrant* to = nullptr;
    for (const auto& [id, ref] : hydrants)
        if (Hydrant* h = ref.get(); h && h != &from && h->active) {
            to = h;
            break;
        }
    // 2. None on: say so and stay.
    if (!to) {
        pet.say(tr("*sniff* no other hydrant is on yet!"), 1.5f);
        return false;
    }
    // 3. Off in a puff, on at the other hydrant, camera along.
    engine::Node* fx_parent = world ? static_cast<engine::Node*>(world.get()) : pet.parent();
    if (fx_parent) travel_burst(*fx_parent, pet.global_position());
    const vec3 arrive = to->arrive_point();
    pet.set_global_position(arrive);
    pet.velocity = vec3(0.0f);
    if (engine::Node3D* rig = pet.cam_rig.get()) rig->set_global_position(arrive);
    if (fx_parent) travel_burst(*fx_parent, arrive);
    if (Game* game = Game::get()) {
        game->play_sfx("zoom", arrive);
        game->play_sfx("splash", arrive, 1.2f);
    }
    pet.say(tr("Whoosh!"), 1.0f);
    if (Game* game = Game::get())
        game->emit_event("fast_travel", Json{{"from", from.hydrant_id}, {"to", to->hydrant_id}});
    return true;
}

}  // namespace grivvy

GRIVVY_PLUGIN(grivvy::MainStreet);
