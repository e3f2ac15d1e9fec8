#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/input_map.h"
#include "engine/ui/label.h"
#include "game/components/needs.h"
#include "game/pawn/pet_pawn.h"
#include "game/ui/hud.h"
#include "game/ui/prompts.h"
#include "game/ui/widgets/touch_controls.h"
#include "game/world/world_fixture.h"

/// The shipped yard with its HUD, headless, the prompt flags reset around each test.
struct HudFixture : WorldFixture {
    grivvy::Hud* hud = nullptr;

    void SetUp() override {
        WorldFixture::SetUp();
        grivvy::Prompts::p0_pad = false;
    }
    void TearDown() override {
        grivvy::Prompts::p0_pad = false;
        // A run with "--touch" leaves both on.
        grivvy::Prompts::touch = false;
        grivvy::TouchControls::enabled = false;
        WorldFixture::TearDown();
    }

    /// The world and its HUD; `species` are mod-pack species files (id to JSON) written first.
    void start_hud(std::vector<std::string> args = {},
                   std::vector<std::pair<std::string, std::string>> species = {}) {
        for (const auto& [id, json] : species) user_file("mods/test/species/" + id + ".json", json);
        start_world(std::move(args));
        hud = dynamic_cast<grivvy::Hud*>(tree->first_node_in_group("hud"));
        ASSERT_NE(hud, nullptr);
    }
    /// Takes the yard's actors out, so nothing of theirs (a treed squirrel's dare, a visit's
    /// toast) comes between a test and what it counts.
    void quiet_yard() {
        for (const char* name : {"Gardener", "Squirrel", "Magpie", "Event_mail_carrier",
                                 "Event_picnic", "Event_sprinkler"})
            if (engine::Node* actor = world->find_child(name)) actor->queue_free();
        tree->step();
    }
    grivvy::PetPawn* pet(int i = 0) const { return world->pawns.at(size_t(i)).get(); }
    grivvy::Needs* needs(int i = 0) const {
        return pet(i)->get_component_as<grivvy::Needs>("needs");
    }
    engine::InputMap& input() { return engine::InputMap::of(*tree); }
    /// One press and release of an action, a frame each.
    void tap(std::string_view action) {
        input().action_press(action);
        tree->step();
        input().action_release(action);
        tree->step();
    }
    static std::string text_of(const engine::Node* node) {
        const auto* label = dynamic_cast<const engine::Label*>(node);
        return label ? label->text() : "";
    }
};
