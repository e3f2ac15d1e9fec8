// Check plug-in: the on-screen stick and buttons (only with touch controls on; otherwise one
// passing line). The stick walks the pet, at the rim it means zoomies, letting go stops; the
// Jump button jumps; Build and Exit switch the button sets. The smell it needs for building is
// forgotten again when it was new.
#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <string>
#include <vector>

#include "engine/core/scene_tree.h"
#include "engine/input/input_map.h"
#include "engine/io/format.h"
#include "engine/ui/ui_server.h"
#include "game/autotest/autotest.h"
#include "game/core/game.h"
#include "game/core/i18n.h"
#include "game/pawn/pet_pawn.h"
#include "game/ui/prompts.h"
#include "game/ui/widgets/touch_controls.h"

namespace grivvy {

namespace {

using glm::vec2;
using glm::vec3;

/// Below this width the plug-in drives the control's operations instead of feeding events.
constexpr float EVENT_WIDTH = 800.0f;
constexpr float STICK_FROM_EDGES = 220.0f;

TouchControls* find_controls(engine::Node* root) {
    if (!root) return nullptr;
    if (root->name() == "TouchControls")
        if (auto* hit = dynamic_cast<TouchControls*>(root)) return hit;
    for (const auto& child : root->children())
        if (TouchControls* hit = find_controls(child.get())) return hit;
    return nullptr;
}

std::string joined(const std::vector<std::string>& ids) {
    std::string out;
    for (const std::string& id : ids) out += (out.empty() ? "" : ",") + id;
    return out;
}

bool has(const std::vector<std::string>& ids, const char* id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

class TouchControlsCheck : public CheckPlugin {
  public:
    TouchControlsCheck() : CheckPlugin("TouchControlsCheck") {}

    engine::Task<> run(Autotest& t) override {
        engine::Node* hud = tree()->first_node_in_group("hud");
        TouchControls* tc = find_controls(hud ? hud : tree()->current_scene());
        if (!tc || !TouchControls::enabled) {
            t._check("touch: skipped (run with --touch)", true);
            co_return;
        }
        PetPawn* pet = t.pawn.get();
        if (!pet) co_return;
        controls_ = tc;
        engine::InputMap& map = engine::InputMap::of(*tree());

        // The buttons, the bite's mouse binding gone, the touch labels.
        std::vector<std::string> ids = tc->button_ids();
        t._check("touch: kid-sized verb buttons shown",
                 has(ids, "bite") && has(ids, "jump") && has(ids, "bark") && has(ids, "pause"),
                 joined(ids));
        bool mouse_bite = false;
        for (const engine::InputBinding& b : map.action_get_events("bite"))
            mouse_bite = mouse_bite || b.kind == engine::InputBinding::Kind::MouseButton;
        t._check("touch: taps don't double as mouse bite", !mouse_bite);
        const std::string grab = Prompts::button("bite", 0);
        t._check("touch: prompts show button labels", grab == tr("Grab"), grab);

        // The stick: half a push walks, the rim is zoomies, letting go stops.
        t._place({0.0f, 0.2f, 6.0f}, {0.0f, 0.2f, 0.0f});
        co_await t._wait(0.3);
        const vec3 from = pet->global_position();
        const vec2 center{STICK_FROM_EDGES, tc->size().y - STICK_FROM_EDGES};
        finger(0, center, true);
        drag(0, center + vec2(0.0f, -70.0f), {0.0f, -70.0f});
        co_await t._wait(0.8);
        const float walked = glm::length(pet->global_position() - from);
        t._check("touch: joystick walks the pet", walked > 1.0f,
                 engine::format("%.2f m", {walked}));
        t._check("touch: half push is not zoomies", !tc->_zoomies);
        drag(0, center + vec2(0.0f, -160.0f), {0.0f, -90.0f});
        co_await t._wait(0.2);
        t._check("touch: stick at the rim = zoomies",
                 tc->_zoomies && map.is_action_pressed("zoomies"));
        co_await t._shot("touch_controls");
        finger(0, center + vec2(0.0f, -160.0f), false);
        co_await t._wait(0.4);
        t._check("touch: letting go stops",
                 !map.is_action_pressed("move_forward") && !map.is_action_pressed("zoomies"));

        // The Jump button.
        const vec2 jump = position_of("jump");
        finger(1, jump, true);
        co_await t._wait(0.15);
        const float vy = pet->velocity.y;
        const bool airborne = !pet->is_on_floor() || vy > 0.5f;
        finger(1, jump, false);
        t._check("touch: Jump button jumps", airborne, engine::format("vy=%.2f", {vy}));
        co_await t._wait(0.8);

        // Build and Exit switch the sets.
        Game& game = *Game::get();
        const bool knew_stick = game.smells.contains("stick");
        game.discover_smell("stick");
        co_await press(t, "build");
        ids = tc->button_ids();
        t._check("touch: build mode shows Place/Exit",
                 pet->build_mode && has(ids, "b_place") && has(ids, "b_exit") && !has(ids, "bite"),
                 joined(ids));
        co_await t._shot("touch_build");
        co_await press(t, "b_exit");
        co_await t._wait(0.3);
        t._check("touch: Exit leaves build mode",
                 !pet->build_mode && has(tc->button_ids(), "bite"));
        if (!knew_stick) {
            game.smells.erase("stick");
            game.save_game();
        }
    }

  private:
    /// A press of a shown button as a finger, held 0.1 s, then 0.2 s to settle.
    engine::Task<> press(Autotest& t, const char* id) {
        controls_->press_button(id, true);
        co_await t._wait(0.1);
        controls_->press_button(id, false);
        co_await t._wait(0.2);
    }

    vec2 position_of(const char* id) const {
        for (const TouchControls::Shown& s : controls_->_active_buttons())
            if (s.id == id) return s.position;
        return vec2(-1000.0f);
    }

    bool real_events() const { return controls_->size().x >= EVENT_WIDTH; }

    vec2 to_window(vec2 local) const {
        auto& ui = engine::UiServer::of(*tree());
        return ui.screen_transform().xform(controls_->global_transform().xform(local));
    }

    /// A finger down or up at a point of the control: a real touch event on a wide screen,
    /// else the control's own operations.
    void finger(int index, vec2 at, bool pressed) {
        if (real_events()) {
            engine::InputEvent e;
            e.type = engine::InputType::Touch;
            e.finger = index;
            e.pressed = pressed;
            e.position = to_window(at);
            tree()->push_input(e);
            return;
        }
        if (index == 0) {
            if (!pressed) controls_->push_stick(vec2(0.0f));
            return;
        }
        for (const TouchControls::Shown& s : controls_->_active_buttons())
            if (glm::distance(s.position, at) <= s.r) controls_->press_button(s.id, pressed);
    }

    void drag(int index, vec2 at, vec2 motion) {
        if (real_events()) {
            engine::InputEvent e;
            e.type = engine::InputType::Drag;
            e.finger = index;
            e.position = to_window(at);
            e.relative = to_window(at) - to_window(at - motion);
            tree()->push_input(e);
            return;
        }
        const vec2 center{STICK_FROM_EDGES, controls_->size().y - STICK_FROM_EDGES};
        vec2 v = (at - center) / TouchControls::STICK_RADIUS;
        if (glm::length(v) > 1.0f) v = glm::normalize(v);
        controls_->push_stick(v);
    }

    TouchControls* controls_ = nullptr;
};

}  // namespace grivvy

GRIVVY_PLUGIN(grivvy::TouchControlsCheck);
