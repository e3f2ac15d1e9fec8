/*
 * Keeps the family kid's bond in the save data and brings the kid into the yard. Attaching repairs
 * the save section, subscribes to game events and, outside the self-check, starts the timer that
 * leads to the kid's spawn. Slapstick events then pass to the kid when a pet is close enough. The
 * bond has no copy in the object: reads tolerate a section of any shape, while writes go through
 * the repairing accessor first.
 */
#include "game/systems/family_kid.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/core/scene_tree.h"
#include "engine/io/json.h"
#include "game/autotest/autotest.h"
#include "game/core/game.h"
#include "game/core/i18n.h"
#include "game/family_kid/kid.h"
#include "game/pawn/pet_pawn.h"
#include "game/world/backyard.h"

namespace grivvy {

namespace ej = engine::json;

namespace {

/// The pets' slapstick that the kid laughs at.
bool is_slapstick(const std::string& name) {
    return name == "play_dead" || name == "splash" || name == "zoomies";
}

/// The kid's (translated) line when the bond reaches a level.
std::string unlock_line(float level) {
    return level >= FamilyKidSystem::UNLOCKS[1] ? tr("I know a new game... hide and seek!")
                                                : tr("I got my rope toy! Wanna play tug?");
}

}  // namespace

FamilyKidSystem::FamilyKidSystem() : engine::Node("FamilyKidSystem") {}

FamilyKidSystem::~FamilyKidSystem() = default;

void FamilyKidSystem::attach(Backyard& w) {
    world = &w;
    // The kid takes the name FamilyKid beside it.
    set_name("FamilyKidSystem");
    add_to_group("family_kid_system");
    // Called for its side effect alone: the section exists as an object from here on.
    section();
    if (Game* g = Game::get())
        g->game_event.connect(
            this, [this](const std::string& name, const Json&) { on_game_event(name); });
    // The arrival timer belongs to the system: a scene that goes away takes it along, so it
    // never brings a kid into the next one.
    if (!Autotest::active() && tree())
        tree()->create_timer(SPAWN_DELAY)->timeout.connect(this, [this] { spawn(); });
}

std::vector<PetPawn*> FamilyKidSystem::pawns() const {
    std::vector<PetPawn*> out;
    if (Backyard* w = world.get())
        for (const engine::Ref<PetPawn>& p : w->pawns)
            if (PetPawn* pet = p.get()) out.push_back(pet);
    // Empty references were skipped, so an index here need not match the index in the world's
    // list.
    return out;
}

// ---- the bond ----

float FamilyKidSystem::bond_of(const Json& extra) {
    const Json& family = ej::object(extra, SECTION);
    const Json* v = ej::find(family, "bond");
    if (!v || !v->is_number()) return 0.0f;
    const double b = v->get<double>();
    // Infinity and NaN read as 0, not as the nearest bound; the check comes first because clamp
    // would let NaN through. A saved 130 reads 100.
    return std::isfinite(b) ? std::clamp(float(b), 0.0f, BOND_MAX) : 0.0f;
}

bool FamilyKidSystem::met_of(const Json& extra) {
    return ej::flag(ej::object(extra, SECTION), "met", false);
}

Json& FamilyKidSystem::section() {
    // Gives callers something to write to without a game; it is reset on each such call, so those
    // writes are lost.
    static Json scratch;
    Game* g = Game::get();
    if (!g) {
        scratch = Json::object();
        return scratch;
    }
    Json& s = g->extra()[SECTION];
    if (!s.is_object()) s = Json{{"bond", 0.0}};
    return s;
}

float FamilyKidSystem::bond() const {
    const Game* g = Game::get();
    return g ? bond_of(g->extra()) : 0.0f;
}

void FamilyKidSystem::set_bond(float v) {
    if (!std::isfinite(v)) v = 0.0f;
    section()["bond"] = double(std::clamp(v, 0.0f, BOND_MAX));
}

void FamilyKidSystem::add_bond(float n) {
    const float before = bond();
    set_bond(before + n);
    const float after = bond();
    for (float level : UNLOCKS) {
        // Only an upward crossing counts: 28 plus 5 passes 30, but 30 plus 5 does not. A jump from
        // 25 to 65 passes both levels.
        if (!(before < level && after >= level)) continue;
        Kid* k = kid.get();
        // Without a kid the crossing goes by unannounced, though the bond is still saved below.
        if (!k) continue;
        // The line is the kid's: it goes with the kid.
        const std::string line = unlock_line(level);
        if (engine::SceneTree* t = k->tree())
            t->create_timer(UNLOCK_LINE_DELAY)
                ->timeout.connect(k, [ref = engine::Ref<Kid>(k), line] {
                    if (Kid* alive = ref.get()) alive->say(line, UNLOCK_LINE_SECONDS);
                });
        if (Game* g = Game::get()) g->emit_event("bond_unlock", Json::object());
    }
    if (Game* g = Game::get()) g->save_game();
}

// ---- the kid ----

Kid* FamilyKidSystem::spawn(bool at_home) {
    // A kid that is already there is returned where it stands, whatever at_home says.
    if (Kid* k = kid.get()) return k;
    Backyard* w = world.get();
    if (!w) return nullptr;
    auto made = std::make_unique<Kid>();
    made->setup(*this);
    made->set_position(at_home ? Kid::HOME : Kid::DOOR);
    made->state = at_home ? "idle" : "enter";
    Kid* k = w->add_child(std::move(made));
    kid = k;
    // Changes the data in memory only; the next save writes it.
    section()["met"] = true;
    return k;
}

void FamilyKidSystem::despawn() {
    if (Kid* k = kid.get()) k->queue_free();
    // Emptied at once, not left to the queued deletion, so a spawn right after this makes a new
    // kid.
    kid.reset();
}

void FamilyKidSystem::on_game_event(const std::string& event_name) {
    Kid* k = kid.get();
    if (!k || !is_slapstick(event_name)) return;
    const glm::vec3 at = k->global_position();
    // The event's data is not passed on, so the pet is chosen by distance: the first in player
    // order nearer than LAUGH_RANGE. The return keeps it to one reaction per event.
    for (PetPawn* pet : pawns())
        if (glm::length(pet->global_position() - at) < LAUGH_RANGE) {
            k->on_slapstick(event_name, *pet);
            return;
        }
}

}  // namespace grivvy

GRIVVY_PLUGIN(grivvy::FamilyKidSystem);
