// Checks of the tug rope with two pets: the rope's parts, tied alone and untied for two, both
// pets on an end, the puller winning a tug with the rope staying in the yard and below the speed
// cap, and the loser's happy line. Joins player 2 when only one pet plays; player 2 stays.
#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/scene_tree.h"
#include "engine/io/format.h"
#include "engine/scene/label3d.h"
#include "game/autotest/autotest.h"
#include "game/components/mouth_carry.h"
#include "game/core/i18n.h"
#include "game/pawn/pet_pawn.h"
#include "game/systems/tug_rope.h"
#include "game/world/backyard.h"
#include "game/world/prop.h"

namespace grivvy {

namespace {

constexpr float DRAG_WEIGHT = 1.5f;  // kg: heavier handles are dragged, never carried
constexpr float BESIDE_HANDLE = 0.75f;
constexpr double WATCH_MAX = 2.2, WATCH_MIN = 1.2;
// The box the rope must stay in, and the speed it must stay below.
constexpr float BOX_X = 16.5f, BOX_Z = 17.5f, BOX_BELOW = -1.0f, BOX_ABOVE = 8.0f;
constexpr float SPEED_LIMIT = 30.0f;
constexpr double LINE_WAIT = 2.0, LINE_STEP = 0.1;

Bite* bite_of(const PetPawn* pet) { return pet ? pet->get_component_as<Bite>("bite") : nullptr; }

/// Puts a pet at `pos`, still, facing `look_at` (its camera too).
void place(PetPawn& pet, glm::vec3 pos, glm::vec3 look_at) {
    pet.set_global_position(pos);
    pet.velocity = glm::vec3(0.0f);
    const glm::vec3 d = look_at - pos;
    const float yaw = std::atan2(-d.x, -d.z);
    glm::vec3 rot = pet.rotation();
    rot.y = yaw;
    pet.set_rotation(rot);
    pet.cam_yaw = yaw;
    if (engine::Node3D* rig = pet.cam_rig.get()) rig->set_global_position(pos);
}

/// Lets go of what it holds and gets up from playing dead.
void calm(PetPawn* pet) {
    if (!pet) return;
    if (auto* pd = pet->get_component_as<PlayDeadHooks>("play_dead"); pd && pd->ragdoll())
        pd->recover();
    if (Bite* bite = bite_of(pet)) bite->drop();
}

}  // namespace

/// The check plug-in `tug_rope`.
class TugRopeCheck : public CheckPlugin {
  public:
    TugRopeCheck() : CheckPlugin("TugRope") {}

    engine::Task<> run(Autotest& t) override {
        Backyard* world = t.world.get();
        engine::Ref<TugRope> rope(world ? dynamic_cast<TugRope*>(world->find_child("TugRope"))
                                        : nullptr);
        if (!rope) {
            t._check("tug rope: system attached", false);
            co_return;
        }
        t._check("tug rope: system attached", true);

        // 1. The parts; alone, the rope is tied, then player 2 joins.
        t._check(engine::format("tug rope: 2 handles + %d segments", {TugRope::SEGMENTS}),
                 rope->handles.size() == 2 && int(rope->segments.size()) == TugRope::SEGMENTS);
        const Prop* handle = rope->handles.empty() ? nullptr : rope->handles[0].get();
        t._check("tug rope: handles are drag-weight Props", handle && handle->mass() > DRAG_WEIGHT);
        if (live_pets(t) < 2) {
            t._check("tug rope: solo rope is tied to its stake", rope->tied);
            if (Backyard* w = t.world.get()) w->add_player(1);
        }

        // 2. Laid again for two: untied.
        co_await t._wait(0.2);
        if (rope) rope->build_rope();
        co_await t._wait(0.6);
        t._check("tug rope: untied for co-op", rope && !rope->tied);

        // 3-4. Both pets up and empty-mouthed, each at an end, biting it.
        engine::Ref<PetPawn> a = pet_at(t, 0), b = pet_at(t, 1);
        calm(a.get());
        calm(b.get());
        if (rope && a && b && rope->handles.size() == 2 && rope->handles[0] && rope->handles[1]) {
            const glm::vec3 h0 = rope->handles[0]->global_position();
            const glm::vec3 h1 = rope->handles[1]->global_position();
            place(*a, {h0.x - BESIDE_HANDLE, 0.05f, h0.z}, {h0.x, 0.05f, h0.z});
            place(*b, {h1.x + BESIDE_HANDLE, 0.05f, h1.z}, {h1.x, 0.05f, h1.z});
        }
        co_await t._wait(0.25);
        Bite* bite_a = bite_of(a.get());
        Bite* bite_b = bite_of(b.get());
        const bool took_a = bite_a && bite_a->try_bite();
        const bool took_b = bite_b && bite_b->try_bite();
        t._check("tug rope: both pets bite an end",
                 took_a && took_b && rope && rope->handles.size() == 2 &&
                     bite_a->held.get() == rope->handles[0].get() &&
                     bite_b->held.get() == rope->handles[1].get());

        // 5. Pet b pulls straight away from a.
        const int wins = t.event_count("tug_win");
        const int tensions = t.event_count("tug_tension");
        if (PetPawn* pb = b.get()) {
            pb->cam_yaw = 0.0f;
            pb->bot_input = {1.0f, 0.0f};
        }
        co_await t._shot("tug_rope_pull");

        // 6. Watched frame by frame.
        float top_speed = 0.0f;
        bool left_box = false;
        double watched = 0.0;
        while (watched < WATCH_MAX && rope) {
            co_await tree()->next_physics_frame();
            watched += engine::SceneTree::PHYSICS_DT;
            for (engine::RigidBody3D* body : rope->_bodies()) {
                top_speed = std::max(top_speed, glm::length(body->linear_velocity()));
                const glm::vec3 p = body->global_position();
                if (!(std::abs(p.x) <= BOX_X && std::abs(p.z) <= BOX_Z && p.y >= BOX_BELOW &&
                      p.y <= BOX_ABOVE))
                    left_box = true;
            }
            if (t.event_count("tug_win") > wins && watched > WATCH_MIN) break;
        }
        if (PetPawn* pb = b.get()) pb->bot_input = {0.0f, 0.0f};
        const int won = t.event_count("tug_win") - wins;
        const PetPawn* winner = rope ? rope->last_winner.get() : nullptr;
        t._check(
            "tug rope: tug -> tug_win (or tension)",
            won > 0 || t.event_count("tug_tension") > tensions,
            engine::format("(wins %d, winner P%d)", {won, winner ? winner->player_index + 1 : 0}));
        // A winner it must be, and the one who pulled.
        t._check("tug rope: the puller won", won > 0 && winner && winner == b.get());
        t._check("tug rope: rope stays in the yard, < 30 m/s", !left_box && top_speed < SPEED_LIMIT,
                 engine::format("(max %.1f m/s)", {top_speed}));

        // 7. Without a win, b is declared the winner, so that the loser still gets its line.
        if (rope && a && b && (won <= 0 || !rope->last_winner)) rope->_resolve(*b, *a);

        // 8. The loser's happy line.
        engine::Ref<PetPawn> loser = rope && rope->last_winner.get() == b.get() ? a : b;
        const std::string again = tr("Again! Again!");
        std::string said;
        for (double waited = 0.0; waited <= LINE_WAIT; waited += LINE_STEP) {
            PetPawn* l = loser.get();
            said = l && l->bubble && l->bubble->visible() ? l->bubble->text() : "";
            if (said == again) break;
            co_await t._wait(LINE_STEP);
        }
        t._check("tug rope: the loser gets a happy line too", said == again, said);
        co_await t._shot("tug_rope_result");

        // 9. Both let go and get up.
        calm(a.get());
        calm(b.get());
        co_await t._wait(0.2);
    }

  private:
    static int live_pets(const Autotest& t) {
        const Backyard* w = t.world.get();
        if (!w) return 0;
        return int(std::count_if(w->pawns.begin(), w->pawns.end(),
                                 [](const engine::Ref<PetPawn>& p) { return bool(p); }));
    }
    static engine::Ref<PetPawn> pet_at(const Autotest& t, size_t i) {
        const Backyard* w = t.world.get();
        return w && i < w->pawns.size() ? w->pawns[i] : engine::Ref<PetPawn>();
    }
};

}  // namespace grivvy

GRIVVY_PLUGIN(grivvy::TugRopeCheck);
