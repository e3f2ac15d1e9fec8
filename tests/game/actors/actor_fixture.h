#pragma once
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "engine/input/input_map.h"
#include "engine/scene/label3d.h"
#include "game/components/autonomy.h"
#include "game/components/mouth_carry.h"
#include "game/pawn/pet_pawn.h"
#include "game/world/bot_pet_fixture.h"
#include "game/world/prop.h"
#include "game/world/speech_bubble.h"

namespace actor_test {

using namespace grivvy;
namespace ej = engine::json;
using glm::vec3;

/// The real yard on the shipped data with player 1's pet, driven by bot input through the real
/// input map, and every game event and toast noted. Verbs that are not in the game yet are
/// called through their actor hooks exactly as the verb calls them.
struct ActorTest : BotPetFixture {
    Bite* bite = nullptr;
    std::vector<std::pair<std::string, Json>> events;
    std::vector<std::string> toasts;

    void begin(std::vector<std::string> args = {}) {
        events.clear();
        toasts.clear();
        start_world(std::move(args), true, [this] { grown_up_pets(); });
        pet = world->pawn.get();
        ASSERT_NE(pet, nullptr);
        bite = pet->get_component_as<Bite>("bite");
        ASSERT_NE(bite, nullptr);
        // The tests steer the pet themselves, as the self-check mode does: it never plays alone.
        if (auto* autonomy = pet->get_component_as<Autonomy>("autonomy")) autonomy->enabled = false;
        game().game_event.connect(
            [this](const std::string& name, const Json& data) { events.emplace_back(name, data); });
        game().toast.connect([this](const std::string& t, engine::Color) { toasts.push_back(t); });
        run_for(0.5);  // the pet lands
    }

    template <class T>
    T* actor(const std::string& name) const {
        return dynamic_cast<T*>(world->find_child(name));
    }
    int count(const std::string& name) const {
        return int(std::count_if(events.begin(), events.end(),
                                 [&](const auto& e) { return e.first == name; }));
    }
    /// The data of the last event of that name (null when none).
    const Json* last(const std::string& name) const {
        for (auto it = events.rbegin(); it != events.rend(); ++it)
            if (it->first == name) return &it->second;
        return nullptr;
    }
    static std::string said(const engine::Label3D* bubble) {
        return bubble && bubble->visible() ? bubble->text() : std::string();
    }
    /// The texts floating in the yard now.
    std::vector<std::string> floating() const {
        std::vector<std::string> out;
        for (auto& c : world->children())
            if (auto* l = dynamic_cast<engine::Label3D*>(c.get()); l && c->name() == "FloatText")
                out.push_back(l->text());
        return out;
    }

    /// Stands the pet at `at` facing `toward`, still.
    void place(vec3 at, vec3 toward) {
        pet->set_global_position(at);
        pet->look_at({toward.x, at.y, toward.z});
        pet->velocity = vec3(0.0f);
    }
    /// Runs at `node` until it is the bite's candidate, then bites; true when the pet then
    /// holds something (false also when what it bit was taken from it at once).
    bool bite_at(engine::Node3D* node, double limit = 20.0) {
        engine::Ref<engine::Node3D> target(node);
        for (int f = 0; f < int(limit * 60) && target; ++f) {
            if (bite->candidate() == node) {
                pet->bot_input = {0.0f, 0.0f};
                tap_bite();
                if (bite->is_carrying()) return true;
                if (!target) break;
            }
            steer(target->global_position(), 0.0f);
        }
        pet->bot_input = {0.0f, 0.0f};
        return false;
    }
    std::string where() const {
        const vec3 p = pet->global_position();
        return engine::format("pet at (%.2f, %.2f, %.2f)", {p.x, p.y, p.z});
    }
};

}  // namespace actor_test
