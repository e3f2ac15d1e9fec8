// The wardrobe check plug-in run by the harness as `--only=wardrobe.cpp` over a player who
// already owns and wears things: it still passes whole, and puts the record and the look back.
#include <algorithm>

#include "engine/scene/mesh_instance3d.h"
#include "engine/scene/standard_material3d.h"
#include "game/autotest/autotest.h"
#include "game/pawn/pet_pawn.h"
#include "game/wardrobe/coat_dye.h"
#include "game/world/world_fixture.h"

using namespace grivvy;

namespace {

struct WardrobeCheckRun : WorldFixture {};

engine::Color coat_of(const PetPawn& pet) {
    auto* mesh = dynamic_cast<const engine::MeshInstance3D*>(pet.body_mesh.get());
    auto mat =
        mesh ? std::dynamic_pointer_cast<engine::StandardMaterial3D>(mesh->material_override())
             : nullptr;
    return mat ? mat->albedo_color : engine::Color();
}

}  // namespace

TEST_F(WardrobeCheckRun, PassesWholeForAPlayerWhoOwnsThingsAndPutsThemBack) {
    const char* record = R"({"version": 1, "players": {
        "0": {"owned": ["party_hat", "dye_minty"],
              "equipped": {"head": "party_hat", "coat": "dye_minty"}}}})";
    user_file("grivvy_save.json",
              R"({"version": 1, "bones": 9, "extra": {"wardrobe": )" + std::string(record) + "}}");
    start_world({"--autotest", "--only=wardrobe.cpp"});
    auto* harness = dynamic_cast<Autotest*>(world->child(-1));
    ASSERT_NE(harness, nullptr);
    for (int i = 0; i < 60 * 40 && !tree->quit_requested(); ++i) tree->step();
    ASSERT_TRUE(tree->quit_requested());

    const auto& lines = harness->results;
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.starts_with("PASS  wardrobe:"); }),
              10);
    for (const std::string& line : lines) EXPECT_FALSE(line.starts_with("FAIL")) << line;

    // The record, the bones and the look as they were: the hat on, the coat mint.
    EXPECT_EQ(game().extra()["wardrobe"]["players"], Json::parse(record)["players"]);
    EXPECT_EQ(game().bones, 9);
    PetPawn* pet = world->pawn.get();
    ASSERT_TRUE(pet && pet->head);
    EXPECT_NE(pet->head->find_child("Wardrobe_head"), nullptr);
    EXPECT_TRUE(CoatDye::same(coat_of(*pet), engine::Color::hex("#98e8c1")));
}
