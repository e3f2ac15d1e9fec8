// Checks of player 1's life stages: growing from puppy to senior through the milestones, what
// each stage does to the body, the locomotion, the mouth and the need decay, and the quirks.
// It starts from a fresh puppy and puts back the stage and milestones it found.
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/plugins.h"
#include "engine/io/format.h"
#include "engine/io/json.h"
#include "engine/scene/node3d.h"
#include "game/autotest/autotest.h"
#include "game/components/extra/life_stage.h"
#include "game/core/game.h"
#include "game/pawn/pet_pawn.h"

namespace grivvy {

namespace ej = engine::json;

namespace {

// Compared position by position with the ids the component has loaded.
constexpr std::array<const char*, 4> STAGE_ORDER = {"puppy", "teen", "adult", "senior"};
// Each of these four lists must be enough to finish its stage's milestones; if one falls short,
// the pet doesn't grow and the stages after it fail too.
constexpr std::array<const char*, 5> PUPPY_EVENTS = {"picked:stick", "splash", "dug_treasure",
                                                     "big_bark", "nap"};
constexpr std::array<const char*, 5> TEEN_EVENTS = {"zoomies", "pounce_hit", "muddy", "play_dead",
                                                    "tossed:ball"};
constexpr std::array<const char*, 5> ADULT_EVENTS = {"built:test", "petted", "treed_squirrel",
                                                     "event_done:test", "fetch_return"};
constexpr std::array<const char*, 5> SENIOR_EVENTS = {
    "used:DogBed", "petted_by_kid", "chickens_herded", "magpie_foiled", "duck_parade"};
constexpr int SETTLE_TRIES = 20;     // waits of 0.1 s for a lock or a ceremony to end
constexpr double GROW_WAIT = 1.2;    // s: the ceremony and the next frame's apply
constexpr float SAME_DECAY = 0.01f;  // points a minute

/// The body root: the first child of the pet's look.
float body_scale(const PetPawn& pet) {
    // Gives 0 when the look or its body node is missing. Only x is read, which stands for the
    // whole size as long as the body is scaled evenly.
    const engine::Node3D* visual = pet.visual.get();
    const auto* body = visual ? dynamic_cast<const engine::Node3D*>(visual->child(0)) : nullptr;
    return body ? body->scale().x : 0.0f;
}

// A field the locomotion data lacks reads as 0.
float loco(const PetPawn& pet, const char* field) { return float(ej::num(pet.loco(), field, 0.0)); }

// Reads the pet's current species data, where a stage's change to the decay shows up. A missing
// entry gives 0, which the decay checks take as nothing to compare.
float play_decay(const PetPawn& pet) {
    const Json& needs = ej::object(pet.species(), "needs");
    return float(ej::num(ej::object(needs, "decay_per_min"), "play", 0.0));
}

}  // namespace

/// The check plug-in `life_stage`.
class LifeStageCheck : public CheckPlugin {
  public:
    LifeStageCheck() : CheckPlugin("LifeStage") {}

    engine::Task<> run(Autotest& t) override {
        PetPawn* pet = t.pawn.get();
        // Without a pawn the reference is empty, so the presence check fails and the run ends
        // there.
        engine::Ref<LifeStage> stage(pet ? pet->get_component_as<LifeStage>("life_stage")
                                         : nullptr);
        t._check("life stage component present", bool(stage));
        if (!stage) co_return;

        // What to put back at the end; a ceremony or a lock under way ends first.
        const std::string start_stage = stage->current_stage_id();
        // Copied now, because puppy() forces the stage with an empty milestone list.
        const std::vector<std::string> start_done = stage->done.ids();
        // Waits at most 20 times 0.1 s, so 2 s, then goes on even if the lock remains. live comes
        // first in the condition because t.pawn is dereferenced right after it.
        for (int i = 0; i < SETTLE_TRIES && live(t, stage) &&
                        (t.pawn->control_locked || stage->ceremony_running);
             ++i)
            co_await t._wait(0.1);
        if (!live(t, stage)) co_return;
        // Taken in the stage the pet was found in, before anything is forced, for the comparison
        // at the end.
        const float start_decay = play_decay(*t.pawn);

        // The order is fixed: each step leaves the pet in the stage the next one starts from, and
        // later steps compare with numbers noted earlier. If the pet or component is lost, the
        // rest is skipped and nothing is put back, as there is nothing left to restore.
        co_await puppy(t, stage);
        if (live(t, stage)) co_await teen(t, stage);
        if (live(t, stage)) co_await adult(t, stage);
        if (live(t, stage)) co_await senior(t, stage);
        if (!live(t, stage)) co_return;

        // Back to where the pet was.
        stage->force_state(start_stage.empty() ? "puppy" : start_stage, start_done);
        co_await t._wait(0.1);
        if (!live(t, stage)) co_return;
        // A pet found as a senior passes without comparison, since it never left that stage for
        // good. Otherwise a decay of 0.500 at the start may come back as 0.505 but not as 0.520.
        const float now = play_decay(*t.pawn);
        t._check("adult decay restored after leaving senior",
                 start_stage == "senior" || start_decay <= 0.0f ||
                     std::abs(now - start_decay) < SAME_DECAY);
    }

  private:
    // What the stages are noted as on the way up.
    float puppy_scale_ = 0.0f, puppy_jump_ = 0.0f;
    // Noted by teen() and read by adult(), when the pet's own numbers have already changed.
    float teen_zoom_ = 0.0f, teen_zoom_turn_ = 0.0f;

    // Must hold after every wait before t.pawn is dereferenced. Comparing the parent also catches
    // a pawn that was replaced while the old component lives on.
    static bool live(Autotest& t, const engine::Ref<LifeStage>& stage) {
        return stage && t.pawn && stage->parent() == t.pawn.get();
    }

    // Calls the component's handler directly, once per name and with an empty object as data, so
    // the milestones have to be met by the event names alone.
    static void hand(LifeStage& stage, const std::array<const char*, 5>& events) {
        for (const char* e : events) stage._on_event(e, Json::object());
    }

    // The component reference is passed by value, so the coroutine frame holds its own copy across
    // the waits.
    engine::Task<> puppy(Autotest& t, engine::Ref<LifeStage> stage) {
        Json ids = Json::array();
        for (const Json& s : stage->stages) ids.push_back(ej::text(s, "id"));
        // The sizes are compared first, and the loop doesn't run if they differ, so a fifth stage
        // can't index past the end of STAGE_ORDER.
        bool in_order = ids.size() == STAGE_ORDER.size();
        for (size_t i = 0; in_order && i < ids.size(); ++i)
            in_order = ids[i].get_ref<const std::string&>() == STAGE_ORDER[i];
        t._check("stage order puppy -> teen -> adult -> senior", in_order, ids);

        // The empty list drops milestones from earlier play, so the puppy's events are what
        // completes the stage.
        stage->force_state("puppy", {});
        co_await t._wait(0.1);
        if (!live(t, stage)) co_return;
        t._check("fresh pet is a puppy", stage->current_stage_id() == "puppy",
                 stage->current_stage_id());
        // The baseline for the later size and jump checks.
        puppy_scale_ = body_scale(*t.pawn);
        puppy_jump_ = loco(*t.pawn, "jump_velocity");
        t._check("puppy is small", puppy_scale_ < 0.85f,
                 engine::format("scale %.2f", {puppy_scale_}));
    }

    engine::Task<> teen(Autotest& t, engine::Ref<LifeStage> stage) {
        // The puppy's milestones go through the game's event road, as play would raise them.
        const int ceremonies = t.event_count("life_stage_ceremony");
        if (Game* game = Game::get())
            for (const char* e : PUPPY_EVENTS) game->emit_event(e);
        // Compared with the count from before the events, since a ceremony may have happened
        // earlier in the run. No wait lies between, so it must start while the events are being
        // emitted.
        t._check("milestones complete -> ceremony fired",
                 t.event_count("life_stage_ceremony") > ceremonies);
        co_await t._wait(GROW_WAIT);
        if (!live(t, stage)) co_return;
        t._check("puppy grew into a teen", stage->current_stage_id() == "teen",
                 stage->current_stage_id());
        const float scale = body_scale(*t.pawn);
        // Has to be noted now: the adult stage replaces these values.
        teen_zoom_ = loco(*t.pawn, "zoomies_speed");
        teen_zoom_turn_ = loco(*t.pawn, "zoomies_turn_rate");
        // A puppy at 0.70 needs a teen above 0.75 and below 0.97; the margin keeps a rounding
        // difference from passing as growth.
        t._check("teen is in between (bigger than puppy, smaller than adult)",
                 scale > puppy_scale_ + 0.05f && scale < 0.97f,
                 engine::format("scale %.2f", {scale}));
        const size_t own = stage->milestones().size();
        t._check("teen has milestones of its own", own >= 3, own);
        // A quirk without a chance reads as 0 and fails, just like a missing one.
        const Json* wag = stage->quirk("wag");
        t._check("teen has a wag quirk", wag && ej::num(*wag, "chance", 0.0) > 0.0);
    }

    engine::Task<> adult(Autotest& t, engine::Ref<LifeStage> stage) {
        // From here on the milestones go to the component alone: no dare or wish counts them.
        hand(*stage, TEEN_EVENTS);
        co_await t._wait(GROW_WAIT);
        if (!live(t, stage)) co_return;
        t._check("teen grew up to adult", stage->current_stage_id() == "adult",
                 stage->current_stage_id());
        const float scale = body_scale(*t.pawn);
        const float jump = loco(*t.pawn, "jump_velocity");
        // Measured against the puppy, not the teen: from 0.70 the adult must be above 0.90. The
        // jump only has to be higher by any amount.
        t._check("grown-up is bigger + jumps higher",
                 scale > puppy_scale_ + 0.2f && jump > puppy_jump_,
                 engine::format("scale %.2f->%.2f jump %.2f->%.2f",
                                {puppy_scale_, scale, puppy_jump_, jump}));
        const float zoom = loco(*t.pawn, "zoomies_speed");
        const float zoom_turn = loco(*t.pawn, "zoomies_turn_rate");
        // A lower turn rate at a higher speed makes the wider curve, so the teen must beat the
        // adult on speed and stay below it on turning.
        t._check("teen zoomies: faster but turn wider than adult",
                 teen_zoom_ > zoom && teen_zoom_turn_ < zoom_turn,
                 engine::format("zoom %.1f vs %.1f, turn %.2f vs %.2f",
                                {teen_zoom_, zoom, teen_zoom_turn_, zoom_turn}));
        co_await t._shot("life_stage_adult");
    }

    engine::Task<> senior(Autotest& t, engine::Ref<LifeStage> stage) {
        // The adult's turning, carrying and decay are read before the events are handed over,
        // because growing changes them.
        const float turn = loco(*t.pawn, "turn_rate");
        const float carry =
            float(ej::num(ej::object(t.pawn->species(), "mouth"), "carry_mass_max", 0.0));
        const float decay = play_decay(*t.pawn);
        hand(*stage, ADULT_EVENTS);
        co_await t._wait(GROW_WAIT);
        if (!live(t, stage)) co_return;
        // Fetched anew after the wait, and not used past the next one.
        PetPawn& pet = *t.pawn;
        t._check("adult became a senior", stage->current_stage_id() == "senior",
                 stage->current_stage_id());
        const float turn_now = loco(pet, "turn_rate");
        const float carry_now =
            float(ej::num(ej::object(pet.species(), "mouth"), "carry_mass_max", 0.0));
        // Turning must improve strictly, while an unchanged carrying limit still passes.
        t._check(
            "senior turns more precisely, is not stronger", turn_now > turn && carry_now <= carry,
            engine::format("turn %.2f->%.2f carry %.2f->%.2f", {turn, turn_now, carry, carry_now}));
        const float decay_now = play_decay(pet);
        // A pet whose play need doesn't decay has nothing to slow down, so it passes.
        t._check("senior is calmer (play need fades slower)", decay <= 0.0f || decay_now < decay,
                 engine::format("%.2f -> %.2f", {decay, decay_now}));
        const size_t own = stage->milestones().size();
        t._check("senior has milestones", own >= 3, own);

        // Counted beforehand, so a mastering from earlier in the run can't satisfy the check.
        const int mastered = t.event_count("life_stage_mastered");
        hand(*stage, SENIOR_EVENTS);
        // Shorter than GROW_WAIT, as no growth follows the last stage.
        co_await t._wait(0.2);
        if (!live(t, stage)) co_return;
        // Both halves matter: the event must be raised, and the stage must not move on or wrap
        // round to puppy.
        t._check("senior milestones done -> mastered, stays senior",
                 stage->current_stage_id() == "senior" &&
                     t.event_count("life_stage_mastered") > mastered,
                 stage->current_stage_id());
    }
};

}  // namespace grivvy

GRIVVY_PLUGIN(grivvy::LifeStageCheck);
