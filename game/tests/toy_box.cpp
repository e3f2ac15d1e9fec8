// Check plug-in: the toy box. A stick carried up to the chest and one dropped on its lid are
// stored and saved, a bite pops one out, a nearby ball pile gets its balls first, and an id no
// pack defines stays in the save without ever coming out. It puts back the toy-box section
// (or its absence) and the "ball" smell, and saves.
#include <glm/geometric.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/scene_tree.h"
#include "engine/io/files.h"
#include "engine/io/format.h"
#include "engine/io/json.h"
#include "game/autotest/autotest.h"
#include "game/components/build_mode.h"
#include "game/components/mouth_carry.h"
#include "game/core/game.h"
#include "game/core/registry.h"
#include "game/pawn/pet_pawn.h"
#include "game/toy_box/toy_box_chest.h"
#include "game/world/backyard.h"
#include "game/world/ghost_blueprint.h"
#include "game/world/prop.h"

namespace grivvy {

namespace {

namespace ej = engine::json;
using glm::vec3;

// Where the pet stands to hand over or bite: 1.25 out from the chest's origin along its front and
// 0.2 up.
constexpr float FRONT_OUT = 1.25f, FRONT_UP = 0.2f;
constexpr float RUN_UP = 5.0f;
constexpr float DROP_HEIGHT = 1.5f;
constexpr vec3 YARD_VIEW{3.0f, 0.2f, 3.0f};
// The pile's spot seen from the chest: 4.5 ahead and 3 to the side, about 5.4 away on the flat. It
// must stay close enough for the chest to count the pile as nearby.
constexpr float SITE_AHEAD = 4.5f, SITE_SIDE = 3.0f;

// Looked up anew after waits instead of keeping a raw pointer across frames. Null without a tree
// or a chest, so callers test it.
ToyBoxChest* chest_of(Autotest& t) {
    return t.tree() ? dynamic_cast<ToyBoxChest*>(t.tree()->first_node_in_group("toy_box"))
                    : nullptr;
}

Bite* bite_of(Autotest& t) {
    PetPawn* pet = t.pawn.get();
    return pet ? pet->get_component_as<Bite>("bite") : nullptr;
}

/// The chest's front, flattened.
vec3 front_of(const ToyBoxChest& chest) {
    // The node faces along its negative Z axis. With the height removed, a front pointing straight
    // up or down would have no length to normalize, hence the fixed direction as a fallback.
    vec3 f = -chest.global_transform().basis[2];
    f.y = 0.0f;
    return glm::length(f) > 1e-4f ? glm::normalize(f) : vec3(0.0f, 0.0f, -1.0f);
}

/// The toy box as the save file holds it (an empty record when anything is missing).
Json saved_box() {
    // Saving first makes the file match the live record. A missing file, bad JSON or a section
    // that is no object ends as an empty record, so a count reads 0 and the check fails in the
    // ordinary way.
    if (Game* game = Game::get()) game->save_game();
    const std::optional<std::string> text = engine::io::read_file(Game::save_path());
    const Json file = text ? ej::parse(*text).value_or(Json::object()) : Json::object();
    const Json& box = ej::object(ej::object(file, "extra"), ToyBoxChest::SAVE_KEY);
    return box.is_object() ? box : Json::object();
}

int count_in(const Json& box, const char* id) { return ej::count(box, id, 0, 0, 1 << 30); }

// Replaces the whole record, so ids that aren't in `box` are gone. The refresh comes after the
// write so that the chest works from the new counts.
void set_box(ToyBoxChest& chest, Json box) {
    if (Game* game = Game::get())
        game->extra()[std::string(ToyBoxChest::SAVE_KEY)] = std::move(box);
    chest.refresh();
}

// A prop that is queued for deletion still exists for a moment, so it counts as gone already.
bool gone(const engine::Ref<Prop>& prop) { return !prop || prop->is_queued_for_deletion(); }

}  // namespace

/// The check plug-in `toy_box`.
class ToyBoxCheck : public CheckPlugin {
  public:
    ToyBoxCheck() : CheckPlugin("ToyBoxCheck") {}

    // The steps build on each other: the box is emptied, the carried stick makes 1, the dropped
    // one 2, and the bite brings it back to 1. The later two steps set their own contents. The
    // early return comes before anything is changed, so nothing needs putting back there.
    engine::Task<> run(Autotest& t) override {
        ToyBoxChest* chest = chest_of(t);
        t._check("toy box: chest is in the yard", chest != nullptr);
        Game* game = Game::get();
        if (!chest || !game || !t.pawn) co_return;
        const vec3 at = chest->global_position();
        const vec3 front = front_of(*chest);
        const vec3 front_point = at + front * FRONT_OUT + vec3(0.0f, FRONT_UP, 0.0f);

        // 1. A look at the chest from the lawn.
        t._place(YARD_VIEW, at);
        co_await t._wait(0.8);
        co_await t._shot("toy_box_yard");

        // 2. An empty box; the mouth empty.
        const Json* kept_ptr = ej::find(game->extra(), ToyBoxChest::SAVE_KEY);
        // A copy, because the steps overwrite the record the pointer leads to. No value means the
        // section was absent, which differs from an empty one when it is put back.
        const std::optional<Json> kept = kept_ptr ? std::optional<Json>(*kept_ptr) : std::nullopt;
        const bool knew_ball = game->smells.contains("ball");
        if ((chest = chest_of(t))) set_box(*chest, Json::object());
        if (Bite* bite = bite_of(t)) bite->drop();

        // 3. A stick carried up to the front goes in.
        co_await carried_check(t, front_point, front);
        // 4. A stick dropped onto the lid goes in too; both are saved.
        co_await lid_checks(t, at);
        // 5. A bite pops one out.
        co_await pop_check(t, front_point);
        // 6. A ball pile within reach gets its balls first.
        co_await site_checks(t, at, front);
        // 7. An id no pack defines is kept and never popped.
        unknown_id_check(t);

        // 8. The box as it was.
        if (Game* g = Game::get()) {
            // An absent section is erased, since assigning through the index would leave a new
            // entry in the save.
            if (kept)
                g->extra()[std::string(ToyBoxChest::SAVE_KEY)] = *kept;
            else
                g->extra().erase(std::string(ToyBoxChest::SAVE_KEY));
            if (!knew_ball) g->smells.erase("ball");
            if (ToyBoxChest* c = chest_of(t)) c->refresh();
            g->save_game();
        }
        co_await t._wait(0.1);
    }

  private:
    static engine::Task<> carried_check(Autotest& t, vec3 front_point, vec3 front) {
        // Starts 5 out from the handover point, so the stick is taken into the mouth away from the
        // chest.
        t._place(front_point + front * RUN_UP, front_point);
        co_await t._wait(0.2);
        PetPawn* pet = t.pawn.get();
        Bite* bite = bite_of(t);
        Backyard* world = t.world.get();
        if (!pet || !bite || !world || !pet->mouth) co_return;
        engine::Ref<Prop> stick(Prop::spawn(*world, "stick", pet->mouth->global_position()));
        if (stick) bite->grab(*stick);
        // Set down at the front in one move, looking along the reverse of the front, which is
        // towards the chest.
        t._place(front_point, front_point - front);
        co_await t._wait(0.35);
        ToyBoxChest* chest = chest_of(t);
        bite = bite_of(t);
        // -1 stands for no chest, so the printed count tells that apart from an empty box.
        const int n = chest ? chest->count("stick") : -1;
        t._check("toy box: carried stick is stored",
                 n == 1 && bite && !bite->is_carrying() && gone(stick),
                 engine::format("count=%d", {n}));
    }

    static engine::Task<> lid_checks(Autotest& t, vec3 at) {
        Backyard* world = t.world.get();
        if (!world) co_return;
        // Falls from 1.5 above the chest's origin. At 9.8 m/s² that takes about 0.55 s, which fits
        // in the 0.8 s wait.
        engine::Ref<Prop> stick(Prop::spawn(*world, "stick", at + vec3(0.0f, DROP_HEIGHT, 0.0f)));
        co_await t._wait(0.8);
        ToyBoxChest* chest = chest_of(t);
        const int n = chest ? chest->count("stick") : -1;
        t._check("toy box: stick tossed onto the lid is stored", n == 2 && gone(stick),
                 engine::format("count=%d", {n}));
        // The file is read as well as the live record, so a count that is right only in memory
        // fails.
        const Json saved = saved_box();
        Game* game = Game::get();
        const Json live = game ? ej::object(game->extra(), ToyBoxChest::SAVE_KEY) : Json();
        t._check("toy box: saved as {item_id: count}",
                 count_in(live, "stick") == 2 && count_in(saved, "stick") == 2, saved);
        co_await t._shot("toy_box_stored");
    }

    static engine::Task<> pop_check(Autotest& t, vec3 front_point) {
        ToyBoxChest* chest = chest_of(t);
        if (!chest) co_return;
        t._place(front_point, chest->global_position());
        co_await t._wait(0.2);
        // The yard may hold other sticks, so the check compares before and after: the box must go
        // from 2 to 1 while the count outside rises by exactly one.
        const int sticks_before = t._count("stick");
        if (Bite* bite = bite_of(t)) bite->try_bite();
        co_await t._wait(1.2);
        chest = chest_of(t);
        const int n = chest ? chest->count("stick") : -1;
        const int sticks_after = t._count("stick");
        t._check("toy box: bite pops one stick out", n == 1 && sticks_after == sticks_before + 1,
                 engine::format("box=%d sticks %d->%d", {n, sticks_before, sticks_after}));
        co_await t._shot("toy_box_pop");
    }

    static engine::Task<> site_checks(Autotest& t, vec3 at, vec3 front) {
        Game* game = Game::get();
        PetPawn* pet = t.pawn.get();
        auto* build = pet ? pet->get_component_as<BuildMode>("build") : nullptr;
        const Registry* reg = Registry::get();
        const Json* pile = reg ? reg->blueprints.find("ball_pile") : nullptr;
        ToyBoxChest* chest = chest_of(t);
        // Both checks are reported as failed here, so a missing part shows up in the results.
        if (!game || !build || !pile || !chest) {
            t._check("toy box: nearby blueprint shows the 'in the Toy Box' hint", false);
            t._check("toy box: blueprint needs pop first (ball, ball, then stick)", false);
            co_return;
        }
        game->discover_smell("ball");
        set_box(*chest, Json{{"stick", 3}, {"ball", 2}});
        // The bite in the step before also popped a toy, so the turn is set back to a known start
        // and the expected order doesn't depend on it.
        chest->_cycle = 0;
        chest->refresh();
        // Sideways to the front: a front of (0, 0, -1) gives (1, 0, 0), so the spot lies 3 along X
        // and -4.5 along Z from the chest.
        const vec3 side = glm::cross(front, vec3(0.0f, 1.0f, 0.0f));
        vec3 spot = at + front * SITE_AHEAD + side * SITE_SIDE;
        spot.y = 0.0f;
        std::vector<std::shared_ptr<Json>> entries = build->place_at(*pile, spot, 0.0f);
        co_await t._wait(0.15);
        GhostBlueprint* site = nullptr;
        // Matched by the shared entry itself, so another building site in the yard isn't taken for
        // this one.
        if (t.tree())
            for (engine::Node* n : t.tree()->nodes_in_group("build_site"))
                if (auto* s = dynamic_cast<GhostBlueprint*>(n);
                    s && !entries.empty() && s->entry == entries.front())
                    site = s;
        t._check("toy box: nearby blueprint shows the 'in the Toy Box' hint",
                 site && !site->_toy_box_has().empty());
        // Three pops: the two balls the pile still needs, then the stick's turn.
        std::vector<std::string> ids;
        std::vector<engine::Ref<Prop>> popped;
        chest = chest_of(t);
        pet = t.pawn.get();
        // No waits between the pops, so the balls can't reach the pile and change what it needs. A
        // pop that gives nothing is noted as "-", for example "ball,ball,-".
        for (int i = 0; i < 3 && chest && pet; ++i) {
            Prop* toy = chest->pop_for(*pet);
            ids.push_back(toy ? toy->item_id : std::string("-"));
            popped.emplace_back(toy);
        }
        const bool order = ids == std::vector<std::string>{"ball", "ball", "stick"};
        std::string seen;
        for (const std::string& id : ids) seen += (seen.empty() ? "" : ",") + id;
        t._check("toy box: blueprint needs pop first (ball, ball, then stick)", order, seen);
        // The site and the three toys are removed so that they don't stay in the yard after the
        // check.
        if (site) site->demolish();
        for (const engine::Ref<Prop>& toy : popped)
            if (Prop* p = toy.get()) p->queue_free();
        // The demolished pile gives back nothing: it had nothing in it.
    }

    // Of two unknown toys and one stick, the first pop must give the stick and the second nothing,
    // although the record still counts two. Both the live record and the file must keep that 2.
    static void unknown_id_check(Autotest& t) {
        ToyBoxChest* chest = chest_of(t);
        PetPawn* pet = t.pawn.get();
        if (!chest || !pet) return;
        set_box(*chest, Json{{"mystery_toy_xyz", 2}, {"stick", 1}});
        Prop* first = chest->pop_for(*pet);
        const std::string first_id = first ? first->item_id : std::string();
        Prop* second = chest->pop_for(*pet);
        Game* game = Game::get();
        if (game) game->save_game();
        const Json live = game ? ej::object(game->extra(), ToyBoxChest::SAVE_KEY) : Json();
        const Json saved = saved_box();
        t._check("toy box: unknown saved id kept, never popped",
                 first_id == "stick" && !second && count_in(live, "mystery_toy_xyz") == 2 &&
                     count_in(saved, "mystery_toy_xyz") == 2,
                 live);
        if (first) first->queue_free();
    }
};

}  // namespace grivvy

GRIVVY_PLUGIN(grivvy::ToyBoxCheck);
