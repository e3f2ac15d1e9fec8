#include "game/systems/gear_chests.h"

#include <cmath>
#include <memory>
#include <string>

#include "engine/input/input_map.h"
#include "engine/io/json.h"
#include "game/core/plugin.h"
#include "game/gear/gear_chest.h"
#include "game/gear/gear_db.h"
#include "game/world/backyard.h"

namespace grivvy {

namespace ej = engine::json;
using engine::InputBinding;

namespace {

constexpr float ACTION_DEADZONE = 0.25f;
constexpr int FIRST_COPY = 2, LAST_COPY = 4;  // players with action copies

std::string copy_name(int player, const char* action) {
    std::string name(1, 'p');
    name += std::to_string(player);
    name += '_';
    name += action;
    return name;
}

/// Makes the action with its events unless the map has it already (a scene reload keeps the
/// action and any rebinding a joining pad made).
void add_missing(engine::InputMap& map, const std::string& name,
                 const std::vector<InputBinding>& events) {
    if (map.has_action(name)) return;
    map.add_action(name, ACTION_DEADZONE);
    for (const InputBinding& e : events) map.action_add_event(name, e);
}

}  // namespace

GearChests::GearChests() : engine::Node("GearChests") {}

GearChests::~GearChests() = default;

void GearChests::attach(Backyard& w) {
    world = &w;
    if (tree()) add_actions(*tree());
    place_chests();
}

void GearChests::add_actions(engine::SceneTree& tree) {
    auto& map = engine::InputMap::of(tree);
    using engine::JoyButton;
    using engine::Key;
    add_missing(map, "gear_use",
                {InputBinding::key(Key::G), InputBinding::joy_button(JoyButton::DpadRight, 0)});
    add_missing(map, "gear_cycle", {InputBinding::key(Key::T)});
    for (int player = FIRST_COPY; player <= LAST_COPY; ++player) {
        add_missing(map, copy_name(player, "gear_use"),
                    {InputBinding::joy_button(JoyButton::DpadRight, player - 1)});
        add_missing(map, copy_name(player, "gear_cycle"), {});
    }
}

void GearChests::place_chests() {
    Backyard* w = world.get();
    if (!w) return;
    // 1. The records, read once.
    const RecordMap defs = GearDB::defs();
    for (const Json& rec : GearDB::chests()) {
        // 2. Only chests of gear that has a record.
        const std::string id = ej::text(rec, "gear");
        if (!rec.is_object() || !defs.contains(id)) continue;
        // 3. Built, added, placed.
        auto made = std::make_unique<GearChest>();
        made->setup(id);
        GearChest* chest = w->add_child(std::move(made));
        const glm::vec3 at = ej::vec3(rec, "pos", glm::vec3(0.0f));
        chest->set_position(at);
        // 4. Its front (-z) faces the middle of the yard; one on the centre line keeps its facing.
        if (at.x != 0.0f || at.z != 0.0f) chest->set_rotation({0.0f, std::atan2(at.x, at.z), 0.0f});
        // 5. Remembered.
        chests.emplace_back(chest);
    }
}

}  // namespace grivvy

GRIVVY_PLUGIN(grivvy::GearChests);
