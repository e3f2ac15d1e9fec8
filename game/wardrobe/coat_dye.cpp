#include "game/wardrobe/coat_dye.h"

#include <algorithm>
#include <cmath>

#include "engine/io/json.h"
#include "engine/scene/mesh_instance3d.h"
#include "engine/scene/standard_material3d.h"
#include "game/components/element_state.h"
#include "game/pawn/pet_pawn.h"

namespace grivvy {

using engine::Color;
using engine::StandardMaterial3D;

namespace {

std::shared_ptr<StandardMaterial3D> whole_node_material(const engine::Node* node) {
    auto* mesh = dynamic_cast<const engine::MeshInstance3D*>(node);
    return mesh ? std::dynamic_pointer_cast<StandardMaterial3D>(mesh->material_override())
                : nullptr;
}

}  // namespace

bool CoatDye::same(Color a, Color b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) < SAME_COLOR;
}

bool CoatDye::apply(PetPawn& pet, std::optional<Color> target) {
    // 1. Only a coat of a standard whole-node material.
    std::shared_ptr<StandardMaterial3D> coat = whole_node_material(pet.body_mesh.get());
    if (!coat) return false;
    if (!target && !chosen_) return false;
    // 2. The first dye picks the parts and remembers their colours.
    if (!chosen_) {
        if (!choose_parts(pet, *coat)) return false;
        chosen_ = true;
    }
    if (parts_.empty()) return false;
    // 3. Each part to the dye, or back to its own colour; the element state tints mud and
    // wetness over the new colour at its next step.
    auto* state = pet.get_component_as<ElementState>("element_state");
    for (const Part& part : parts_) {
        const Color c = target ? target->with_alpha(part.before.a) : part.before;
        part.material->albedo_color = c;
        if (!state) continue;
        for (size_t i = 0; i < state->_mats.size() && i < state->_orig.size(); ++i)
            if (state->_mats[i] == part.material) state->_orig[i] = c;
        state->_shown_mud = -1.0f;
    }
    dyed_ = target.has_value();
    pet.set_meta("wardrobe_coat_now", (target ? *target : parts_.front().before).to_hex());
    return true;
}

bool CoatDye::choose_parts(PetPawn& pet, StandardMaterial3D& coat) {
    auto add = [this](const std::shared_ptr<StandardMaterial3D>& m, Color before) {
        for (const Part& p : parts_)
            if (p.material == m) return;
        parts_.push_back({m, before});
    };
    // The coat's clean colour: the one the element state keeps for it, else its own.
    auto* state = pet.get_component_as<ElementState>("element_state");
    const bool collected = state && !state->_mats.empty();
    Color coat0 = coat.albedo_color;
    bool tintable = !collected;
    if (collected)
        for (size_t i = 0; i < state->_mats.size() && i < state->_orig.size(); ++i)
            if (state->_mats[i].get() == &coat) {
                coat0 = state->_orig[i];
                tintable = true;
            }
    // A coat the element state leaves alone (too dark to tint) takes no dye.
    if (!tintable) return false;
    if (collected) {
        for (size_t i = 0; i < state->_mats.size() && i < state->_orig.size(); ++i)
            if (same(state->_orig[i], coat0)) add(state->_mats[i], state->_orig[i]);
    } else {
        std::vector<engine::Node*> stack;
        if (engine::Node* visual = pet.visual.get()) stack.push_back(visual);
        while (!stack.empty()) {
            engine::Node* node = stack.back();
            stack.pop_back();
            if (auto m = whole_node_material(node); m && same(m->albedo_color, coat0))
                add(m, m->albedo_color);
            for (const auto& child : node->children()) stack.push_back(child.get());
        }
    }
    pet.set_meta("wardrobe_coat0", coat0.to_hex());
    return true;
}

}  // namespace grivvy
