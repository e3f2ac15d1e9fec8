#include "game/world/backyard.h"

#include <algorithm>
#include <cstdlib>

#include "engine/app/window.h"
#include "engine/core/math.h"
#include "engine/core/plugins.h"
#include "engine/core/scene_tree.h"
#include "engine/core/tween.h"
#include "engine/io/json.h"
#include "engine/os/os.h"
#include "engine/os/random.h"
#include "engine/render/sub_viewport_container.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/environment.h"
#include "engine/scene/render_world.h"
#include "engine/scene/sub_viewport.h"
#include "engine/ui/canvas_layer.h"
#include "engine/ui/containers.h"
#include "game/core/game.h"
#include "game/core/i18n.h"
#include "game/core/plugin.h"
#include "game/core/registry.h"
#include "game/pawn/pet_pawn.h"
#include "game/world/dig_spot.h"
#include "game/world/gardener.h"
#include "game/world/ghost_blueprint.h"
#include "game/world/magpie.h"
#include "game/world/need_station.h"
#include "game/world/squirrel.h"
#include "game/world/start_watch.h"
#include "game/world/yard_layout.h"

namespace grivvy {

namespace ej = engine::json;
using engine::Plugins;

namespace {

constexpr std::string_view SPECIES_ARG = "--species=";
constexpr std::string_view PLAYERS_ARG = "--players=";

/// The whole part of a number text ("3", "3.7", "-2"); 0 when it is not one.
long whole_number(const std::string& text) {
    const char* begin = text.c_str();
    char* end = nullptr;
    long n = std::strtol(begin, &end, 10);
    return end == begin ? 0 : n;
}

}  // namespace

Backyard::Backyard() : engine::Node3D("Backyard") {}

Backyard::~Backyard() = default;

void Backyard::enter_tree() {
    engine::Node3D::enter_tree();
    // 1. The sticks lie differently at every start.
    engine::os::global_random().randomize();
    // 2. --species=
    _read_arguments();
    // 3. It hears when a pet's sniff mode turns on or off.
    add_to_group("sniff_listeners");
    // 4. The environment, the static yard, the props.
    env = yard_layout::build_environment(*this);
    yard_layout::build_static_yard(*this);
    yard_layout::spawn_props(*this);
    // 5 and 6. The fixed actors, then the yard events.
    _build_fixed_actors();
    // 7 and 8. Player 1, then the players of --players=.
    _add_start_players();
    // 9. Every pet of the start exists before a system attaches.
    _load_systems();
    // 10. The HUD, for player 1's pet.
    _add_hud();
    // 11. Under --autotest the self-check harness, else the mouse is captured.
    _add_harness_or_capture_mouse();
}

void Backyard::_read_arguments() {
    for (const std::string& arg : engine::os::args())
        if (arg.starts_with(SPECIES_ARG)) player_species = arg.substr(SPECIES_ARG.size());
}

// ---- fixed actors ----

void Backyard::_build_fixed_actors() {
    // In this order; each kind of actor takes its place here as it joins the game.
    _add_dig_spots();
    _add_level_sites();
    _add_need_stations();
    _add_placed_sites();
    _add_gardener();
    _add_squirrel();
    _add_magpie();
    _add_yard_events();
}

void Backyard::_add_dig_spots() {
    for (const yard_layout::DigSpotRow& spot : yard_layout::DIG_SPOTS) {
        auto made = std::make_unique<DigSpot>();
        made->setup(spot.loot);
        made->set_position(spot.pos);
        add_child(std::move(made));
    }
}

void Backyard::_add_level_sites() {
    const Registry* reg = Registry::get();
    if (!reg) return;
    // Build-only pieces and sets get a site (and a spare spot) too; theirs frees itself.
    const std::vector<std::string> ids = reg->blueprints.ids();
    std::vector<glm::vec3> spots =
        yard_layout::level_site_positions(ids, engine::os::global_random());
    for (size_t i = 0; i < ids.size() && i < spots.size(); ++i) {
        auto site = std::make_unique<GhostBlueprint>();
        site->setup(ids[i]);
        site->set_position(spots[i]);
        add_child(std::move(site));
    }
}

void Backyard::_add_need_stations() {
    for (const yard_layout::NeedStationRow& row : yard_layout::NEED_STATIONS) {
        Json adverts = Json::object();
        for (int i = 0; i < row.advert_count && i < int(row.adverts.size()); ++i)
            adverts[std::string(row.adverts[size_t(i)].first)] = row.adverts[size_t(i)].second;
        auto made = std::make_unique<NeedStation>();
        made->setup(std::string(row.shown_name), adverts, std::string(row.verb),
                    engine::Color::hex(row.color), row.size);
        // Named after its translated name by setup; the fixed name keeps it findable in
        // every language.
        made->set_name(row.node_name);
        made->set_position(row.pos);
        add_child(std::move(made));
    }
}

void Backyard::_add_gardener() {
    auto made = std::make_unique<Gardener>();
    made->setup({yard_layout::GARDENER_PATROL.begin(), yard_layout::GARDENER_PATROL.end()});
    made->set_position(yard_layout::GARDENER_START);
    add_child(std::move(made));
}

void Backyard::_add_squirrel() {
    auto made = std::make_unique<Squirrel>();
    made->setup({TREES.begin(), TREES.end()});
    made->set_position(yard_layout::SQUIRREL_START);
    add_child(std::move(made));
}

void Backyard::_add_magpie() {
    // Added first: its nest goes up at the end of the frame, after this set-up.
    Magpie* magpie = add_child(std::make_unique<Magpie>());
    magpie->setup(TREES[1], glm::vec3(0.0f));
}

void Backyard::_add_placed_sites() {
    Game* game = Game::get();
    if (!game) return;
    // A copy: a site may change Game::placed while the list is walked.
    std::vector<std::shared_ptr<Json>> placed = game->placed;
    for (const std::shared_ptr<Json>& entry : placed) spawn_placed(entry);
}

engine::Node* Backyard::spawn_placed(const std::shared_ptr<Json>& entry) {
    const Registry* reg = Registry::get();
    if (!entry || !reg) return nullptr;
    std::string id = ej::text(*entry, "id");
    if (!reg->blueprints.contains(id)) return nullptr;
    auto site = std::make_unique<GhostBlueprint>();
    site->setup(id, entry);
    // The site takes the entry's height itself once it is in the tree.
    site->set_position({static_cast<float>(ej::num(*entry, "x", 0.0)), 0.0f,
                        static_cast<float>(ej::num(*entry, "z", 0.0))});
    site->set_rotation({0.0f, static_cast<float>(ej::num(*entry, "rot", 0.0)), 0.0f});
    return add_child(std::move(site));
}

bool Backyard::event_script_qualifies(std::string_view script) {
    // The path comes from data: a plain relative path in the game folder, nothing that could
    // climb out of it or name another folder by an absolute path.
    if (script.empty() || script.front() == '/' || script.find('\\') != std::string_view::npos ||
        script.find("..") != std::string_view::npos)
        return false;
    std::string path = Plugins::normalise(script);
    if (!Plugins::file_name(path).starts_with(EVENT_PREFIX)) return false;
    for (const std::string& s : Plugins::scripts_in(EVENTS_FOLDER))
        if (s == path) return true;
    return false;
}

void Backyard::_add_yard_events() {
    const Registry* reg = Registry::get();
    if (!reg) return;
    for (auto [id, record] : reg->events) {
        std::string script = ej::text(record, "script");
        if (!event_script_qualifies(script)) continue;
        std::unique_ptr<engine::Node> node = Plugins::create(script);
        if (!node) continue;
        if (auto* ev = dynamic_cast<YardEventScript*>(node.get())) ev->setup(record);
        if (auto* n3 = dynamic_cast<engine::Node3D*>(node.get())) {
            n3->set_position(ej::vec3(record, "pos", glm::vec3(0.0f)));
            float turn =
                engine::math::deg_to_rad(static_cast<float>(ej::num(record, "rot_deg", 0)));
            n3->set_rotation({0.0f, turn, 0.0f});
        }
        add_child(std::move(node));
    }
}

// ---- players ----

void Backyard::_add_start_players() {
    pawn = _spawn_pet(0);
    // From now on a pad that is not in play may join by its Start.
    start_watch_ = add_child(std::make_unique<StartWatch>());
    std::string players = Game::_arg_value(PLAYERS_ARG);
    if (players.empty()) return;
    long n = std::clamp<long>(whole_number(players), 1, MAX_PLAYERS);
    for (int i = 1; i < n; ++i) add_player(i);
}

engine::Ref<PetPawn> Backyard::_spawn_pet(int index) {
    auto made = std::make_unique<PetPawn>();
    made->setup(player_species, index);
    const glm::vec3 at(static_cast<float>(index) * 1.6f, 0.2f, 5.0f);
    made->set_position(at);
    PetPawn* pet = add_child(std::move(made));
    if (engine::Node3D* rig = pet->cam_rig.get()) rig->set_global_position(at);
    pawns.emplace_back(pet);
    return pet;
}

void Backyard::add_player(int device) {
    if (static_cast<int>(pawns.size()) >= MAX_PLAYERS) return;
    // 1. The pad is taken for this scene.
    _joined_devices.insert(device);
    const int index = static_cast<int>(pawns.size());
    // 2. The player's copies of the actions, the features' ones too, move to the pad.
    if (Game* game = Game::get()) game->add_player(index, device);
    // 3. Its pet, beside player 1; its camera follows it there from the spawn.
    engine::Ref<PetPawn> pet = _spawn_pet(index);
    if (pawn && pet) pet->set_global_position(_join_spot(index));
    if (pet) pet->velocity = glm::vec3(0.0f);
    // 4. Every pet in its own view.
    _lay_out_split();
    // 5. The greeting.
    if (Game* game = Game::get()) {
        game->say(trf("Player %d joined the pack!", {index + 1}), engine::colors::LIGHT_GREEN);
        game->play_sfx("fanfare");
    }
}

glm::vec3 Backyard::_join_spot(int index) const {
    const PetPawn* first = pawn.get();
    glm::vec3 spot = first ? first->global_position() : glm::vec3(0.0f);
    spot += glm::vec3(JOIN_OFFSET.x * static_cast<float>(index), JOIN_OFFSET.y, JOIN_OFFSET.z);
    // Joiners of one frame, or a pet standing where the next one would land, never overlap:
    // the spot steps on along x until it is clear of every pet.
    auto crowded = [this, index](glm::vec3 at) {
        for (size_t i = 0; i < pawns.size(); ++i) {
            const PetPawn* other = pawns[i].get();
            if (!other || static_cast<int>(i) == index) continue;
            const glm::vec3 d = other->global_position() - at;
            if (d.x * d.x + d.z * d.z < JOIN_CLEARANCE * JOIN_CLEARANCE) return true;
        }
        return false;
    };
    for (int step = 0; step < 2 * MAX_PLAYERS && crowded(spot); ++step) spot.x += JOIN_OFFSET.x;
    return spot;
}

void Backyard::_lay_out_split() {
    // 1. The layer and its grid, the first time.
    if (!_split) {
        auto* layer = make_child<engine::CanvasLayer>("SplitLayer", SPLIT_LAYER);
        auto* grid = layer->make_child<engine::GridContainer>("SplitGrid");
        grid->set_anchors_preset(engine::LayoutPreset::FullRect);
        grid->set_mouse_filter(engine::MouseFilter::Ignore);
        grid->set_h_separation(SPLIT_GAP);
        grid->set_v_separation(SPLIT_GAP);
        split_layer_ = layer;
        _split = grid;
    }
    // 2. Two columns.
    engine::GridContainer* grid = _split.get();
    grid->set_columns(SPLIT_COLUMNS);
    // 3. A cell for every pet whose camera is not in a view of its own yet.
    for (const engine::Ref<PetPawn>& ref : pawns) {
        PetPawn* pet = ref.get();
        engine::Node3D* rig = pet ? pet->cam_rig.get() : nullptr;
        if (!rig || dynamic_cast<engine::SubViewport*>(rig->parent())) continue;
        auto* cell = grid->make_child<engine::SubViewportContainer>("View");
        cell->set_h_size_flags(engine::size_flags::EXPAND_FILL);
        cell->set_v_size_flags(engine::size_flags::EXPAND_FILL);
        auto* view = cell->make_child<engine::SubViewport>();
        view->set_audio_listener_3d(pet->player_index == 0);
        rig->reparent(view);
        if (engine::Camera3D* cam = pet->camera.get()) cam->make_current();
    }
    // Quarter-screen views draw at a lower resolution.
    const std::vector<engine::SubViewport*> views = split_viewports();
    const float scale = int(views.size()) > SPLIT_COLUMNS ? QUARTER_VIEW_SCALE : 1.0f;
    for (engine::SubViewport* v : views) v->set_render_scale(scale);
}

engine::CanvasLayer* Backyard::split_layer() const { return split_layer_.get(); }

std::vector<engine::SubViewport*> Backyard::split_viewports() const {
    std::vector<engine::SubViewport*> out;
    if (const engine::GridContainer* grid = _split.get())
        for (const auto& cell : grid->children())
            if (auto* c = dynamic_cast<engine::SubViewportContainer*>(cell.get()))
                if (engine::SubViewport* v = c->viewport()) out.push_back(v);
    return out;
}

engine::Viewport* Backyard::view_viewport(const PetPawn* pet) const {
    engine::SceneTree* t = tree();
    if (!t) return nullptr;
    engine::Viewport* main = &t->server<engine::RenderWorld>().main_viewport();
    const engine::Camera3D* cam = pet ? pet->camera.get() : nullptr;
    if (camera_merged || !cam || !cam->is_inside_tree()) return main;
    engine::Viewport* holder = engine::viewport_of(cam);
    return holder ? holder : main;
}

void Backyard::process(double) {
    // The pad poll: the Start watch keeps which unjoined pads hold Start.
    const StartWatch* watch = start_watch_.get();
    if (!watch) return;
    const std::set<int> held = watch->held();
    for (int device : held) {
        if (static_cast<int>(pawns.size()) >= MAX_PLAYERS) break;
        if (!_joined_devices.contains(device)) add_player(device);
    }
}

// ---- systems, HUD, harness ----

void Backyard::_load_systems() {
    for (const std::string& path : Registry::scripts_in(SYSTEMS_FOLDER)) {
        std::unique_ptr<engine::Node> node = Plugins::create(path);
        if (!node) continue;
        node->set_name(Plugins::pascal_case(Plugins::base_name(path)));
        engine::Node* system = add_child(std::move(node));
        if (auto* hook = dynamic_cast<AttachesToWorld*>(system)) hook->attach(*this);
    }
}

void Backyard::_add_hud() {
    std::unique_ptr<engine::Node> node = Plugins::create(HUD_SCRIPT);
    if (!node) return;
    engine::Node* hud = add_child(std::move(node));
    if (auto* hook = dynamic_cast<HudScript*>(hud)) hook->setup(pawn);
}

void Backyard::_add_harness_or_capture_mouse() {
    if (engine::os::has_arg("--autotest")) {
        if (std::unique_ptr<engine::Node> harness = Plugins::create(AUTOTEST_SCRIPT))
            add_child(std::move(harness));
        return;
    }
    if (auto* window = tree()->find_server<engine::Window>(); window && window->is_open())
        window->set_mouse_captured(true);
}

// ---- sniff mode ----

void Backyard::on_sniff_mode(bool on) {
    if (!env) return;
    if (sniff_tween_) sniff_tween_->kill();
    float saturation = on ? SNIFF_SATURATION : 1.0f;
    float brightness = on ? SNIFF_BRIGHTNESS : 1.0f;
    std::shared_ptr<engine::Environment> e = env;
    sniff_tween_ = create_tween();
    sniff_tween_->set_parallel(true);
    sniff_tween_->tween_property<float>([e] { return e->adjustment_saturation; },
                                        [e](float v) { e->adjustment_saturation = v; }, saturation,
                                        SNIFF_TWEEN);
    sniff_tween_->tween_property<float>([e] { return e->adjustment_brightness; },
                                        [e](float v) { e->adjustment_brightness = v; }, brightness,
                                        SNIFF_TWEEN);
}

}  // namespace grivvy

GRIVVY_PLUGIN_AT("scenes/main", grivvy::Backyard);
