#include "game/components/extra/life_stage.h"

#include <algorithm>
#include <functional>
#include <glm/vec3.hpp>

#include "engine/core/plugins.h"
#include "engine/core/scene_tree.h"
#include "engine/io/json.h"
#include "engine/scene/node3d.h"
#include "game/components/mouth_carry.h"
#include "game/components/needs.h"
#include "game/core/game.h"
#include "game/core/i18n.h"
#include "game/core/registry.h"
#include "game/pawn/pet_pawn.h"
#include "game/world/fx.h"
#include "game/world/gardener.h"

namespace grivvy {

namespace ej = engine::json;
using engine::Color;
using glm::vec3;

namespace {

constexpr const char* DEFAULT_DONE_TOAST = "Master of the yard! Everyone learns from you!";
constexpr const char* DEFAULT_NEXT_TOAST = "%s grew up!";
constexpr const char* DEFAULT_LINE = "Look how big you got!";
constexpr const char* NEW_COLLAR = "New collar!";
// A mod's absurd scale or multiplier is kept within these.
constexpr double MIN_SCALE = 0.05, MAX_SCALE = 5.0;
constexpr double MAX_MULTIPLIER = 100.0;

const Color LIGHT_PINK = Color::hex("#ffb6c1");
constexpr float GARDENER_LINE_SECONDS = 2.5f;

/// The game's own values of the locomotion fields a species may leave out.
Json loco_defaults() {
    const Locomotion l;
    return Json{
        {"walk_speed", l.walk_speed},       {"zoomies_speed", l.zoomies_speed},
        {"swim_speed", l.swim_speed},       {"ground_accel", l.ground_accel},
        {"zoomies_accel", l.zoomies_accel}, {"air_accel", l.air_accel},
        {"turn_rate", l.turn_rate},         {"zoomies_turn_rate", l.zoomies_turn_rate},
        {"jump_velocity", l.jump_velocity}, {"double_jump_velocity", l.double_jump_velocity},
        {"gravity_scale", l.gravity_scale}, {"push_strength", l.push_strength}};
}

Json mouth_defaults() {
    return Json{{"carry_mass_max", Bite::CARRY_MASS_MAX},
                {"drag_mass_max", Bite::DRAG_MASS_MAX},
                {"toss_speed", Bite::TOSS_SPEED}};
}

/// What a stage section multiplies: the species' own numbers, and, for a field the species
/// leaves out but some stage names, the value the game uses in its place (`fallback`; none for
/// a field the game does not know). So a multiplier acts whether or not the species names the
/// field, and every field a stage may change is written back on every change of stage.
Json bases_of(const Json& live, const std::vector<Json>& stages, const char* section,
              const std::function<const Json*(const std::string&)>& fallback) {
    Json out = Json::object();
    for (const auto& [k, v] : live.items())
        if (v.is_number()) out[k] = v.get<double>();
    for (const Json& stage : stages)
        for (const auto& [k, mult] : ej::object(stage, section).items())
            if (!out.contains(k))
                if (const Json* value = fallback(k); value && value->is_number())
                    out[k] = value->get<double>();
    return out;
}

/// Writes base x multiplier (1.0 when the stage names none) for every base field.
void write_multiplied(Json& live, const Json& bases, const Json& mults) {
    for (const auto& [k, base] : bases.items())
        live[k] = base.get<double>() * ej::clamped(mults, k, 1.0, 0.0, MAX_MULTIPLIER);
}

/// The gear's boosts come off for as long as this lives.
class GearSuspended {
  public:
    explicit GearSuspended(PetPawn& pet) : boost_(pet.get_component_as<LocoBoost>("gear")) {
        if (boost_) boost_->suspend_loco();
    }
    ~GearSuspended() {
        if (boost_) boost_->resume_loco();
    }
    GearSuspended(const GearSuspended&) = delete;
    GearSuspended& operator=(const GearSuspended&) = delete;

  private:
    LocoBoost* boost_;
};

}  // namespace

struct LifeStage::Bases {
    Json loco = Json::object();
    Json mouth = Json::object();
    Json decay = Json::object();
};

LifeStage::LifeStage() : engine::Node("LifeStage") {}

LifeStage::~LifeStage() = default;

// ---- entering the tree ----

void LifeStage::enter_tree() {
    pawn = dynamic_cast<PetPawn*>(parent());
    if (!pawn) return;
    if (!set_up_) {
        set_up_ = true;
        read_stages();
        if (stages.empty()) return;  // inert from here on
        take_bases();
        load();
        // A stage saved complete but not moved on (a quit during the ceremony) moves on now.
        if (is_player_one() && catch_up()) save();
    }
    if (stages.empty()) return;
    // Player 1's pet counts the milestones; the others follow the save.
    if (Game* game = Game::get(); game && is_player_one() && !event_connection_)
        event_connection_ = game->game_event.connect(
            this, [this](const std::string& name, const Json& data) { _on_event(name, data); });
}

void LifeStage::exit_tree() {
    if (Game* game = Game::get(); game && event_connection_)
        game->game_event.disconnect(event_connection_);
    event_connection_ = 0;
}

void LifeStage::read_stages() {
    // The species' own entry, else "default"; nothing usable leaves the component inert.
    std::optional<Json> file = Registry::_read_json(DATA_PATH);
    if (!file || !file->is_object()) return;
    const Json* entry = ej::find(*file, ej::text(pawn->species(), "id", "default"));
    if (!entry || !entry->is_object()) entry = ej::find(*file, "default");
    if (!entry || !entry->is_object()) return;
    for (const Json& stage : ej::array(*entry, "stages"))
        if (stage.is_object()) stages.push_back(stage);
}

void LifeStage::take_bases() {
    PetPawn& pet = *pawn;
    bases_ = std::make_unique<Bases>();
    const Json loco_d = loco_defaults(), mouth_d = mouth_defaults();
    {
        // Gear boosts must never become part of the base.
        GearSuspended gear(pet);
        bases_->loco = bases_of(pet.loco(), stages, "locomotion",
                                [&](const std::string& k) { return ej::find(loco_d, k); });
    }
    bases_->mouth = bases_of(ej::object(pet.species(), "mouth"), stages, "mouth",
                             [&](const std::string& k) { return ej::find(mouth_d, k); });
    // Every motive fades at the default rate unless the species names its own.
    const Json decay_d = Needs::DEFAULT_DECAY_PER_MIN;
    const Json& needs = ej::object(pet.species(), "needs");
    bases_->decay = bases_of(ej::object(needs, "decay_per_min"), stages, "needs_decay",
                             [&](const std::string&) { return &decay_d; });
}

// ---- the save ----

void LifeStage::load() {
    const Game* game = Game::get();
    const Json* section = game ? ej::find(game->extra(), SAVE_KEY) : nullptr;
    if (section && !section->is_object()) section = nullptr;  // not a record: absent
    // The last stage with the saved id; the first when none has it.
    stage_index = 0;
    const std::string saved = section ? ej::text(*section, "stage") : std::string();
    for (size_t i = 0; i < stages.size(); ++i)
        if (!saved.empty() && ej::text(stages[i], "id") == saved) stage_index = int(i);
    // Completed ids; an entry that is no text is left out.
    done.clear();
    if (const Json* listed = section ? ej::find(*section, "milestones") : nullptr;
        listed && listed->is_array())
        for (const Json& id : *listed)
            if (id.is_string()) done.add(id.get_ref<const std::string&>());
}

std::string LifeStage::saved_stage_id() const {
    const Game* game = Game::get();
    const Json* section = game ? ej::find(game->extra(), SAVE_KEY) : nullptr;
    const std::string saved =
        section && section->is_object() ? ej::text(*section, "stage") : std::string();
    for (const Json& stage : stages)
        if (!saved.empty() && ej::text(stage, "id") == saved) return saved;
    return stages.empty() ? std::string() : ej::text(stages.front(), "id");
}

void LifeStage::save() const {
    Game* game = Game::get();
    if (!game || !is_player_one()) return;
    Json ids = Json::array();
    for (const std::string& id : done.ids()) ids.push_back(id);
    game->extra()[std::string(SAVE_KEY)] =
        Json{{"version", SAVE_VERSION}, {"stage", current_stage_id()}, {"milestones", ids}};
    game->save_game();
}

// ---- what others read ----

bool LifeStage::is_player_one() const {
    const PetPawn* pet = pawn.get();
    return pet && pet->player_index == 0;
}

bool LifeStage::locked() const {
    const PetPawn* pet = pawn.get();
    return !pet || pet->control_locked;
}

const Json& LifeStage::current_stage() const {
    static const Json none = Json::object();
    return stage_index >= 0 && stage_index < int(stages.size()) ? stages[size_t(stage_index)]
                                                                : none;
}

std::string LifeStage::current_stage_id() const { return ej::text(current_stage(), "id"); }

int LifeStage::stage_count() const { return int(stages.size()); }

std::string LifeStage::current_stage_name() const { return ej::text(current_stage(), "name"); }

bool LifeStage::is_final_stage() const { return stage_index >= int(stages.size()) - 1; }

const Json* LifeStage::quirk(std::string_view id) const {
    const Json* quirks = ej::find(current_stage(), "quirks");
    const Json* q = quirks && quirks->is_object() ? ej::find(*quirks, id) : nullptr;
    return q && q->is_object() ? q : nullptr;
}

bool LifeStage::counts(const Json& milestone) const {
    if (!milestone.is_object() || ej::text(milestone, "id").empty()) return false;
    const std::string verb = ej::text(milestone, "verb");
    return verb.empty() || (pawn && pawn->has_verb(verb));
}

std::vector<LifeStage::Milestone> LifeStage::milestones() const {
    std::vector<Milestone> out;
    for (const Json& m : ej::array(current_stage(), "milestones")) {
        if (!counts(m)) continue;
        std::string id = ej::text(m, "id");
        std::string text = ej::text(m, "text", id);
        const bool met = done.contains(id);
        out.push_back({std::move(id), std::move(text), met});
    }
    return out;
}

bool LifeStage::stage_complete(int index) const {
    if (index < 0 || index >= int(stages.size())) return false;
    int counting = 0;
    for (const Json& m : ej::array(stages[size_t(index)], "milestones")) {
        if (!counts(m)) continue;
        ++counting;
        if (!done.contains(ej::text(m, "id"))) return false;
    }
    return counting > 0;  // a stage without counting milestones never completes
}

bool LifeStage::catch_up() {
    bool moved = false;
    while (!is_final_stage() && stage_complete(stage_index)) {
        ++stage_index;
        moved = true;
    }
    return moved;
}

void LifeStage::force_state(const std::string& stage_id,
                            const std::vector<std::string>& milestone_ids) {
    if (stages.empty()) return;
    for (size_t i = 0; i < stages.size(); ++i)
        if (ej::text(stages[i], "id") == stage_id) stage_index = int(i);
    done.clear();
    for (const std::string& id : milestone_ids) done.add(id);
    // A ceremony under way belongs to the stage that was current: it is called off.
    ceremony_running = false;
    catch_up();
    save();
    applied_ = -1;
    if (!locked()) apply();
    progress_changed.emit();
}

// ---- every frame ----

void LifeStage::process(double dt) {
    if (stages.empty() || !pawn) return;
    if (ceremony_running) {
        ceremony_left_ -= float(dt);
        if (ceremony_left_ <= 0.0f) finish_ceremony();
    }
    // The other pets follow the stage player 1's pet saved.
    if (!is_player_one() && saved_stage_id() != current_stage_id()) load();
    // A new stage waits while the pet is locked: a menu, a dig, a flop.
    if (applied_ != stage_index && !locked()) apply();
}

void LifeStage::apply() {
    PetPawn& pet = *pawn;
    applied_ = stage_index;
    const Json& stage = current_stage();
    // The multipliers act on the bases, so stages never compound.
    {
        GearSuspended gear(pet);
        write_multiplied(pet.loco(), bases_->loco, ej::object(stage, "locomotion"));
    }
    Json& mouth = pet.species()["mouth"];
    if (!mouth.is_object()) mouth = Json::object();
    write_multiplied(mouth, bases_->mouth, ej::object(stage, "mouth"));
    if (Json* needs = ej::find(pet.species(), "needs") ? &pet.species()["needs"] : nullptr;
        needs && needs->is_object() && !bases_->decay.empty()) {
        Json& decay = (*needs)["decay_per_min"];
        if (!decay.is_object()) decay = Json::object();
        write_multiplied(decay, bases_->decay, ej::object(stage, "needs_decay"));
    }
    apply_body(float(ej::clamped(stage, "scale", 1.0, MIN_SCALE, MAX_SCALE)));
    stage_changed.emit(current_stage_id());
}

void LifeStage::apply_body(float scale) {
    // The body root is the first child of the look's root, taken with its transform the first
    // time; every stage scales that transform, its origin included.
    if (!body_) {
        engine::Node3D* visual = pawn->visual.get();
        body_ = visual ? dynamic_cast<engine::Node3D*>(visual->child(0)) : nullptr;
        if (body_) body_rest_ = body_->transform();
    }
    engine::Node3D* body = body_.get();
    if (!body || !body_rest_) return;
    body->set_transform({body_rest_->basis * scale, body_rest_->origin * scale});
}

// ---- milestones and ceremonies ----

void LifeStage::_on_event(const std::string& name, const Json&) {
    if (stages.empty() || ceremony_running || !pawn) return;
    // Each open milestone of the stage that this event completes: exactly, or by its prefix.
    bool matched = false;
    for (const Json& m : ej::array(current_stage(), "milestones")) {
        if (!counts(m)) continue;
        const std::string id = ej::text(m, "id");
        const std::string event = ej::text(m, "event");
        if (done.contains(id) || event.empty()) continue;
        if (name != event && !(event.back() == ':' && name.starts_with(event))) continue;
        done.add(id);
        matched = true;
        if (Game* game = Game::get()) {
            game->say(trf("Milestone: %s!", {tr(ej::text(m, "text", id))}), LIGHT_PINK);
            game->play_sfx("chime", std::nullopt, 1.2f, -6.0f);
        }
    }
    if (!matched) return;
    save();
    progress_changed.emit();
    if (!stage_complete(stage_index)) return;
    if (is_final_stage())
        master();
    else
        start_ceremony();
}

std::string LifeStage::stage_toast(std::string_view key, std::string_view fallback) const {
    const std::string name = ej::text(pawn->species(), "display_name");
    return trf(ej::text(current_stage(), key, fallback), {name.empty() ? name : tr(name)});
}

void LifeStage::master() {
    PetPawn& pet = *pawn;
    Game* game = Game::get();
    const vec3 at = pet.global_position();
    if (game) game->play_sfx("fanfare", at, 0.9f, -4.0f);
    if (engine::Node* world = pet.parent())
        Fx::burst(*world, at + vec3(0, 1, 0),
                  {engine::colors::GOLD, engine::colors::WHITE, engine::colors::LIGHT_SKY_BLUE}, 36,
                  5.0f);
    if (!game) return;
    game->say(stage_toast("done_toast", DEFAULT_DONE_TOAST), engine::colors::GOLD);
    game->emit_event("life_stage_mastered", Json{{"stage", current_stage_id()}});
}

void LifeStage::start_ceremony() {
    PetPawn& pet = *pawn;
    Game* game = Game::get();
    ceremony_running = true;
    ceremony_left_ = CEREMONY_TIME;
    if (game) game->emit_event("life_stage_ceremony", Json{{"from", current_stage_id()}});

    // The gardener says his line.
    const std::string line = tr(ej::text(current_stage(), "line", DEFAULT_LINE));
    if (engine::SceneTree* t = tree())
        for (engine::Node* n : t->nodes_in_group("reactable"))
            if (auto* gardener = dynamic_cast<Gardener*>(n))
                gardener->say(line, GARDENER_LINE_SECONDS);

    // Fanfare, confetti, a ring, the new collar and the toast.
    const vec3 at = pet.global_position();
    if (game) game->play_sfx("fanfare", at, 1.0f, -2.0f);
    if (engine::Node* world = pet.parent()) {
        Fx::burst(*world, at + vec3(0, 1, 0),
                  {Color::hex("#ff69b4"), engine::colors::GOLD, Color::hex("#00bfff"),
                   Color::hex("#32cd32")},
                  48, 6.0f);
        Fx::ring(*world, at + vec3(0, 0.6f, 0), 1.4f, engine::colors::GOLD, 0.6f);
        Fx::float_text(*world, at + vec3(0, 1.6f, 0), tr(NEW_COLLAR), engine::colors::GOLD, 48);
    }
    if (game) game->say(stage_toast("next_toast", DEFAULT_NEXT_TOAST), engine::colors::GOLD);

    // The next stage comes after a short wait, counted by this component's own frames; out of
    // the tree there is nothing to wait for.
    if (!is_inside_tree()) finish_ceremony();
}

void LifeStage::finish_ceremony() {
    if (!ceremony_running) return;
    stage_index = std::min(stage_index + 1, int(stages.size()) - 1);
    ceremony_running = false;
    save();
    progress_changed.emit();
    if (Game* game = Game::get()) game->emit_event("life_stage:" + current_stage_id());
}

}  // namespace grivvy

GRIVVY_PLUGIN(grivvy::LifeStage);
