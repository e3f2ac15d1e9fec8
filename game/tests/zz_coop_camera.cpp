// Checks of the co-op camera and split screen with two pets: far apart each has a split view;
// close together they share one camera in the main view, the split views hidden and stopped,
// every pet framed and player 1 steering it; the distances' hysteresis both ways; a wide
// split gives each player back their own view and yaw; build mode splits the view and leaving
// it merges again. Joins player 2 when only one pet plays; player 2 stays. Runs last.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/scene_tree.h"
#include "engine/io/format.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/render_world.h"
#include "engine/scene/sub_viewport.h"
#include "engine/ui/canvas_layer.h"
#include "game/autotest/autotest.h"
#include "game/components/autonomy.h"
#include "game/components/mouth_carry.h"
#include "game/core/hooks.h"
#include "game/pawn/pet_pawn.h"
#include "game/systems/coop_camera.h"
#include "game/world/backyard.h"

namespace grivvy {

namespace {

constexpr double POLL = 0.05;  // s between two looks at `merged`
constexpr double MERGE_WITHIN = 1.5, SPLIT_WITHIN = 1.0;
constexpr float YAW_A = 0.0f, YAW_B = 1.3f, YAW_TURN = 0.6f;
constexpr float YAW_CLOSE = 1e-3f, CAM_YAW_CLOSE = 0.05f;  // rad
constexpr float BACK_OFF = 1.0f;                           // m the camera must back off
constexpr float ON_SCREEN_UP = 0.3f;                       // m above a pet's origin

/// Puts a pet at `pos`, still, its camera along; it keeps facing where it faced.
void put(PetPawn* pet, glm::vec3 pos) {
    if (!pet) return;
    pet->set_global_position(pos);
    pet->velocity = glm::vec3(0.0f);
    if (engine::Node3D* rig = pet->cam_rig.get()) rig->set_global_position(pos);
}

bool near(float a, float b, float within) { return std::abs(a - b) <= within; }

/// The pet's autonomy, or null: a pet without one has nothing to switch.
Autonomy* autonomy_of(PetPawn& pet) { return pet.get_component_as<Autonomy>("autonomy"); }

}  // namespace

/// The check plug-in `zz_coop_camera`.
class ZzCoopCameraCheck : public CheckPlugin {
  public:
    ZzCoopCameraCheck() : CheckPlugin("ZzCoopCamera") {}

    engine::Task<> run(Autotest& t) override {
        engine::Ref<Backyard> world = t.world;
        engine::Ref<CoopCamera> cam(
            world ? dynamic_cast<CoopCamera*>(world->find_child("CoopCamera")) : nullptr);
        if (!cam) {
            t._check("coop cam: system attached", false);
            co_return;
        }
        t._check("coop cam: system attached", true);

        // 1. A second player when there is none.
        if (live_pets(*world) < 2) {
            world->add_player(1);
            co_await t._wait(0.3);
            if (!world || !cam) co_return;
        }

        // 2. Every pet calm and still, its autonomy off.
        std::vector<std::pair<engine::Ref<PetPawn>, bool>> autonomy;
        for (const engine::Ref<PetPawn>& ref : world->pawns) {
            PetPawn* p = ref.get();
            if (!p) continue;
            calm(*p);
            if (Autonomy* own = autonomy_of(*p)) {
                autonomy.emplace_back(p, own->enabled);
                own->enabled = false;
            }
        }
        engine::Ref<PetPawn> a = pet_at(*world, 0), b = pet_at(*world, 1);

        // 3. Far apart: split.
        for (size_t i = 0; i < world->pawns.size(); ++i)
            put(world->pawns[i].get(),
                {-12.0f + 24.0f * float(i % 2), 0.2f, -2.0f + 8.0f * float(i / 2)});
        co_await t._wait(0.3);
        co_await wait_for(t, cam, false, SPLIT_WITHIN);
        if (!world || !cam) co_return;
        t._check("coop cam: far apart = split-screen", !cam->merged && !world->camera_merged,
                 engine::format("spread=%.1f", {cam->spread}));

        // 4. Close together: one shared camera.
        if (a) a->cam_yaw = YAW_A;
        if (b) b->cam_yaw = YAW_B;
        for (size_t i = 0; i < world->pawns.size(); ++i)
            put(world->pawns[i].get(),
                {-1.5f + 3.0f * float(i % 2), 0.2f, 4.0f + 1.5f * float(i / 2)});
        double waited = co_await wait_for(t, cam, true, MERGE_WITHIN);
        if (!world || !cam) co_return;
        t._check("coop cam: pets 3 m apart merge within 1.5 s", cam->merged,
                 engine::format("%.2fs spread=%.1f", {waited, cam->spread}));
        t._check("coop cam: world.camera_merged mirrors it", world->camera_merged == cam->merged);
        co_await t._wait(0.5);
        if (!world || !cam) co_return;
        const std::vector<engine::SubViewport*> views = world->split_viewports();
        const engine::CanvasLayer* layer = world->split_layer();
        t._check("coop cam: split views hidden while merged", layer && !layer->visible());
        t._check("coop cam: split viewports stop rendering while merged", all_off(views),
                 engine::format("%d viewports", {int(views.size())}));
        engine::Viewport& main = tree()->server<engine::RenderWorld>().main_viewport();
        const engine::Camera3D* shared = cam->camera.get();
        t._check("coop cam: shared camera is current in the main viewport",
                 shared && shared->is_current() && engine::viewport_of(shared) == &main);
        t._check("coop cam: main viewport hears 3D audio while merged", main.audio_listener_3d());
        t._check("coop cam: every pet is on screen", all_framed(*world, shared));
        t._check("coop cam: P2 steers by the shared yaw",
                 a && b && near(b->cam_yaw, a->cam_yaw, YAW_CLOSE),
                 engine::format("%.2f vs %.2f", {b ? b->cam_yaw : 0.0f, a ? a->cam_yaw : 0.0f}));

        // 5. Player 1 turns: the shared camera and player 2 turn with it.
        if (a) a->cam_yaw = YAW_TURN;
        co_await t._wait(0.6);
        if (!world || !cam) co_return;
        const float shared_yaw = yaw_of(cam->camera.get());
        t._check(
            "coop cam: P1's look steers the shared camera",
            near(shared_yaw, YAW_TURN, CAM_YAW_CLOSE) && b && near(b->cam_yaw, YAW_TURN, YAW_CLOSE),
            engine::format("cam yaw %.2f, P2 %.2f", {shared_yaw, b ? b->cam_yaw : 0.0f}));
        co_await t._shot("coop_camera_merged");
        if (!world || !cam) co_return;

        // 6. 11 m apart: still merged, the camera backs off and frames both.
        const float before = focus_distance(*cam);
        put(a.get(), {-5.5f, 0.2f, 4.0f});
        put(b.get(), {5.5f, 0.2f, 4.0f});
        co_await t._wait(1.0);
        if (!world || !cam) co_return;
        const float after = focus_distance(*cam);
        t._check("coop cam: 11 m apart stays merged (hysteresis)", cam->merged,
                 engine::format("spread=%.1f", {cam->spread}));
        t._check("coop cam: wider spread -> camera backs off, all still framed",
                 after > before + BACK_OFF && cam->merged && all_framed(*world, cam->camera.get()),
                 engine::format("%.1f -> %.1f m", {before, after}));

        // 7. 24 m apart: split, each with its own view and yaw.
        put(a.get(), {-12.0f, 0.2f, 2.0f});
        put(b.get(), {12.0f, 0.2f, 6.0f});
        waited = co_await wait_for(t, cam, false, SPLIT_WITHIN);
        if (!world || !cam) co_return;
        t._check("coop cam: 25 m apart splits", !cam->merged && !world->camera_merged,
                 engine::format("%.2fs spread=%.1f", {waited, cam->spread}));
        const engine::CanvasLayer* shown = world->split_layer();
        t._check("coop cam: split views back and rendering",
                 shown && shown->visible() && all_live(world->split_viewports()) && !cam->camera);
        t._check("coop cam: P2's own yaw restored on split",
                 !CoopCamera::RESTORE_OWN_YAW_ON_SPLIT || (b && near(b->cam_yaw, YAW_B, YAW_CLOSE)),
                 engine::format("%.2f", {b ? b->cam_yaw : 0.0f}));
        co_await t._wait(0.3);
        co_await t._shot("coop_camera_split");
        if (!world || !cam) co_return;

        // 8. 11 m apart from split: still split.
        put(a.get(), {-5.5f, 0.2f, 4.0f});
        put(b.get(), {5.5f, 0.2f, 4.0f});
        co_await t._wait(1.0);
        if (!world || !cam) co_return;
        t._check("coop cam: 11 m apart from split stays split", !cam->merged);

        // 9. Build mode splits a merged view; leaving it merges again.
        put(a.get(), {-1.5f, 0.2f, 4.0f});
        put(b.get(), {1.5f, 0.2f, 4.0f});
        co_await wait_for(t, cam, true, MERGE_WITHIN);
        if (!world || !cam) co_return;
        if (auto* build = b ? b->get_component_as<BuildModeSwitch>("build") : nullptr) {
            build->set_active(true);
            co_await t._wait(0.2);
            if (!world || !cam) co_return;
            t._check("coop cam: build mode splits the view", !cam->merged);
            if (auto* again = b ? b->get_component_as<BuildModeSwitch>("build") : nullptr)
                again->set_active(false);
            co_await wait_for(t, cam, true, MERGE_WITHIN);
            if (!world || !cam) co_return;
        }
        t._check("coop cam: re-merges after build mode", cam->merged);

        // 10. Side by side, autonomy as it was.
        put(a.get(), {0.0f, 0.2f, 5.0f});
        put(b.get(), {1.5f, 0.2f, 5.0f});
        for (auto& [ref, on] : autonomy)
            if (Autonomy* own = ref ? autonomy_of(*ref) : nullptr) own->enabled = on;
    }

  private:
    /// Polls `merged` until it is `want` or `limit` has passed; returns the time waited (s).
    static engine::Task<double> wait_for(Autotest& t, engine::Ref<CoopCamera> cam, bool want,
                                         double limit) {
        double waited = 0.0;
        while (cam && cam->merged != want && waited < limit - 1e-9) {
            co_await t._wait(POLL);
            waited += POLL;
        }
        co_return waited;
    }

    /// Still and empty-mouthed, up from playing dead, out of build mode.
    static void calm(PetPawn& pet) {
        pet.bot_input = glm::vec2(0.0f);
        pet.bot_zoomies = false;
        if (auto* pd = pet.get_component_as<PlayDeadHooks>("play_dead"); pd && pd->ragdoll())
            pd->recover();
        if (auto* bite = pet.get_component_as<Bite>("bite")) bite->drop();
        if (auto* build = pet.get_component_as<BuildModeSwitch>("build")) build->set_active(false);
    }

    static int live_pets(const Backyard& w) {
        return int(std::count_if(w.pawns.begin(), w.pawns.end(),
                                 [](const engine::Ref<PetPawn>& p) { return bool(p); }));
    }
    static engine::Ref<PetPawn> pet_at(const Backyard& w, size_t i) {
        return i < w.pawns.size() ? w.pawns[i] : engine::Ref<PetPawn>();
    }

    static bool all_off(const std::vector<engine::SubViewport*>& views) {
        return !views.empty() && std::all_of(views.begin(), views.end(), [](auto* v) {
            return v->update_mode() == engine::Viewport::UpdateMode::Disabled;
        });
    }
    static bool all_live(const std::vector<engine::SubViewport*>& views) {
        return !views.empty() && std::none_of(views.begin(), views.end(), [](auto* v) {
            return v->update_mode() == engine::Viewport::UpdateMode::Disabled;
        });
    }

    /// Every pet inside the camera's view.
    static bool all_framed(const Backyard& w, const engine::Camera3D* camera) {
        if (!camera) return false;
        for (const engine::Ref<PetPawn>& p : w.pawns)
            if (p && !camera->is_position_in_frustum(p->global_position() +
                                                     glm::vec3(0.0f, ON_SCREEN_UP, 0.0f)))
                return false;
        return true;
    }

    /// The yaw of the camera's rotation in yaw-pitch-roll order (rad).
    static float yaw_of(const engine::Camera3D* camera) {
        if (!camera) return 0.0f;
        return engine::basis::to_euler(camera->global_transform().orthonormalized().basis).y;
    }

    static float focus_distance(const CoopCamera& cam) {
        const engine::Camera3D* c = cam.camera.get();
        return c ? glm::length(c->global_position() - cam._focus) : 0.0f;
    }
};

}  // namespace grivvy

GRIVVY_PLUGIN(grivvy::ZzCoopCameraCheck);
