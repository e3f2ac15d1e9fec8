/*
 * Swallows the Start events of pads that have not joined: input() records a press in held_, drops
 * it on release and marks both as handled.
 */
#include "game/world/start_watch.h"

#include "engine/core/input_event.h"
#include "engine/core/scene_tree.h"
#include "engine/input/keys.h"
#include "game/world/backyard.h"

namespace grivvy {

StartWatch::StartWatch() : engine::Node("StartWatch") {
    set_process_mode(engine::ProcessMode::Always);
    set_process_priority(PRIORITY);
    set_process(false);
    set_physics_process(false);
}

// Without a Backyard as parent, each device counts as joined, so no press is recorded.
bool StartWatch::joined(int device) const {
    const auto* world = dynamic_cast<const Backyard*>(parent());
    return !world || world->_joined_devices.contains(device);
}

void StartWatch::input(const engine::InputEvent& event) {
    if (event.type != engine::InputType::JoypadButton ||
        event.button != static_cast<int>(engine::JoyButton::Start))
        return;
    if (event.pressed) {
        if (joined(event.device)) return;
        held_.insert(event.device);
    } else if (held_.erase(event.device) == 0) {
        // Only a release with a recorded press is swallowed, even if its pad joined in between.
        return;
    }
    // Taken here, so no pause action of a player copy hears it.
    if (engine::SceneTree* t = tree()) t->set_input_as_handled();
}

}  // namespace grivvy
