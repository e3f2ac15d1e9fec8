#pragma once
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/input/scripted_input.h"
#include "engine/scene/label3d.h"
#include "game/components/build_mode.h"
#include "game/pawn/pet_pawn.h"
#include "game/world/ghost_blueprint.h"
#include "game/world/prop.h"
#include "game/world/world_fixture.h"

namespace build_test {

using namespace grivvy;
using glm::vec3;
using Entries = std::vector<std::shared_ptr<Json>>;

/// The stick wall's footprint (m).
inline constexpr vec3 WALL{2.0f, 1.0f, 0.2f};

/// The real yard on the shipped data, player 1's pet and its build component, scripted input
/// and the game events raised.
struct BuildFixture : WorldFixture {
    PetPawn* pet = nullptr;
    BuildMode* build = nullptr;
    std::unique_ptr<engine::ScriptedInput> input;
    std::map<std::string, int> events;

    void SetUp() override {
        WorldFixture::SetUp();
        start_world();
        connect();
    }
    void TearDown() override {
        input.reset();
        WorldFixture::TearDown();
    }
    /// After a (re)start of the world: its pet, its build component, input and events.
    void connect() {
        pet = world->pawn.get();
        ASSERT_NE(pet, nullptr);
        build = pet->get_component_as<BuildMode>("build");
        ASSERT_NE(build, nullptr);
        input = std::make_unique<engine::ScriptedInput>(*tree);
        game().game_event.connect([this](const std::string& name, const Json&) { ++events[name]; });
    }
    /// Stops the world and starts it again from the save, as a new run of the game would.
    void restart() {
        input.reset();
        tree.reset();
        start_world();
        connect();
    }

    const Json& bp(const std::string& id) {
        const Json* r = reg().blueprints.find(id);
        EXPECT_NE(r, nullptr) << id;
        static const Json none = Json::object();
        return r ? *r : none;
    }
    /// Without a fly camera the aim lies AHEAD in front of the pet: stand it so that it is `p`.
    void aim_at(vec3 p) {
        pet->set_rotation({0.0f, 0.0f, 0.0f});
        pet->set_global_position({p.x, 0.2f, p.z + BuildMode::AHEAD});
    }
    /// The site showing this very entry, or null.
    GhostBlueprint* site_of(const std::shared_ptr<Json>& entry) {
        for (engine::Node* n : tree->nodes_in_group("build_site"))
            if (auto* s = dynamic_cast<GhostBlueprint*>(n); s && s->entry == entry) return s;
        return nullptr;
    }
    /// Placed sites standing now.
    int placed_sites() {
        int n = 0;
        for (engine::Node* node : tree->nodes_in_group("build_site"))
            if (auto* s = dynamic_cast<GhostBlueprint*>(node); s && s->is_placed()) ++n;
        return n;
    }
    std::string bubble() { return pet->bubble->visible() ? pet->bubble->text() : std::string(); }
    /// The ghost box of a wall standing on `bottom`, turned `rot`.
    static engine::Transform3D ghost_at(vec3 bottom, float rot, vec3 size = WALL) {
        return {engine::basis::from_euler({0.0f, rot, 0.0f}),
                bottom + vec3(0.0f, size.y / 2.0f, 0.0f)};
    }
};

inline void expect_near(vec3 a, vec3 b, float tol, const std::string& what = "") {
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
    EXPECT_NEAR(a.z, b.z, tol) << what;
}

}  // namespace build_test
