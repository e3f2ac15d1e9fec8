#include <functional>
#include <set>

#include "engine/scene/image_texture.h"
#include "engine/scene/mesh_instance3d.h"
#include "engine/scene/primitives/capsule_mesh.h"
#include "engine/scene/standard_material3d.h"
#include "game/pawn/pet_look.h"
#include "pet_fixture.h"

using namespace pet_test;
using engine::MeshInstance3D;
using engine::StandardMaterial3D;

namespace {

void each_mesh(engine::Node* n, const std::function<void(MeshInstance3D*)>& fn) {
    if (auto* m = dynamic_cast<MeshInstance3D*>(n)) fn(m);
    for (const auto& c : n->children()) each_mesh(c.get(), fn);
}

std::shared_ptr<StandardMaterial3D> fur_of(MeshInstance3D* m) {
    return std::dynamic_pointer_cast<StandardMaterial3D>(m->material_override());
}

}  // namespace

TEST_F(PetFixture, PlushBodyHasEveryPartAndFillsTheRig) {
    PetPawn* dog = spawn("dog");
    ASSERT_TRUE(dog->visual);
    EXPECT_EQ(dog->visual->child(0)->name(), "Body");  // life stages scale the first child
    EXPECT_EQ(dog->ears.size(), 2u);
    EXPECT_EQ(dog->legs.size(), 4u);
    EXPECT_TRUE(dog->tail && dog->head && dog->mouth);
    ASSERT_TRUE(dog->body_mesh);
    EXPECT_TRUE(std::dynamic_pointer_cast<engine::CapsuleMesh>(dog->body_mesh->mesh()));

    // The dog is 0.42 m tall: head radius 0.2184; the face reaches 1.14 times that forward.
    EXPECT_NEAR(dog->body_top, 0.21f, 1e-5);
    EXPECT_NEAR(dog->head_top, 0.2184f, 1e-4);
    EXPECT_NEAR(dog->head_front, 0.2184f * 1.14f, 1e-4);
    EXPECT_GT(dog->head_top, 0.1f);
    EXPECT_GT(dog->head_front, dog->head_top);

    // Left ear first, legs front left, front right, back left, back right (+x is the right).
    EXPECT_LT(dog->ears[0]->position().x, 0.0f);
    EXPECT_LT(dog->legs[0]->position().x, 0.0f);
    EXPECT_LT(dog->legs[0]->position().z, 0.0f);
    EXPECT_GT(dog->legs[1]->position().x, 0.0f);
    EXPECT_GT(dog->legs[3]->position().z, 0.0f);
    // The mouth is at the front of the face and the paws reach the ground.
    const vec3 mouth = dog->mouth->global_position() - dog->global_position();
    EXPECT_LT(mouth.z, -0.5f);
    float lowest = 10.0f;
    each_mesh(dog->legs[0].get(),
              [&](MeshInstance3D* m) { lowest = std::min(lowest, m->global_aabb().position.y); });
    EXPECT_NEAR(lowest - dog->global_position().y, 0.0f, 0.03f);
}

TEST_F(PetFixture, OnlyFurIsTintable) {
    PetPawn* dog = spawn("dog");
    int fur = 0, plain = 0;
    each_mesh(dog->visual.get(), [&](MeshInstance3D* m) {
        if (fur_of(m)) {
            ++fur;
            EXPECT_TRUE(fur_of(m)->triplanar);
            EXPECT_EQ(fur_of(m)->albedo_texture, PetLook::fur_texture());
            EXPECT_LT(fur_of(m)->albedo_color.luminance(), 0.97f) << m->name();
        } else {
            // Eyes, nose and tongue carry their own surface material, never a node override.
            ++plain;
            EXPECT_TRUE(m->surface_override_material(0)) << m->name();
            const std::string& n = m->name();
            EXPECT_TRUE(n.starts_with("EyeWhite") || n.starts_with("Iris") ||
                        n.starts_with("Pupil") || n.starts_with("Shine") || n == "Nose" ||
                        n == "Tongue")
                << n;
        }
    });
    EXPECT_EQ(plain, 10);  // two eyes of four parts, a nose, a tongue
    EXPECT_GT(fur, 20);
}

TEST_F(PetFixture, PetsShareMeshesButNotMaterials) {
    PetPawn* a = spawn("dog", 0);
    PetPawn* b = spawn("dog", 1, {3, 0.2f, 0});  // player 2's coat
    EXPECT_EQ(a->body_mesh->mesh(), b->body_mesh->mesh());
    EXPECT_NE(a->body_mesh->material_override(), b->body_mesh->material_override());
    // Within one pet a colour has one material.
    std::set<std::string> colours;
    std::set<const void*> materials;
    each_mesh(a->visual.get(), [&](MeshInstance3D* m) {
        if (auto f = fur_of(m)) {
            colours.insert(f->albedo_color.to_hex());
            materials.insert(f.get());
        }
    });
    EXPECT_EQ(colours.size(), materials.size());
}

TEST_F(PetFixture, StylesAndAMissingModelGiveThePlushLook) {
    // The cat: pointy ears of two cones, a long tail; its record's empty model is no model.
    PetPawn* cat = spawn("cat");
    EXPECT_EQ(cat->ears[0]->child_count(), 2);
    EXPECT_EQ(cat->tail->child_count(), 2);
    EXPECT_EQ(cat->visual->child(0)->name(), "Body");

    species("ghost", R"({"verbs": [], "body": {"model": "assets/nothing_here.glb",
                          "ear_style": "bogus", "tail_style": "stub", "coat_color": 12}})");
    PetPawn* ghost = spawn("ghost", 0, {3, 0.2f, 0});
    EXPECT_EQ(ghost->visual->child(0)->name(), "Body");
    EXPECT_EQ(ghost->ears[0]->child_count(), 1);  // floppy
    EXPECT_EQ(ghost->tail->child_count(), 1);     // stub
    auto coat = fur_of(ghost->body_mesh.get());
    ASSERT_TRUE(coat);
    EXPECT_EQ(coat->albedo_color.to_hex(), "#c98a4b");  // a bad colour falls back
}

TEST_F(PetFixture, FurTextureIsGreyInItsRange) {
    auto tex = PetLook::fur_texture();
    ASSERT_EQ(tex->width(), 64);
    ASSERT_EQ(tex->height(), 64);
    float lo = 1.0f, hi = 0.0f;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            engine::Color c = tex->image().get_pixel(x, y);
            EXPECT_NEAR(c.r, c.g, 1e-6);
            lo = std::min(lo, c.r);
            hi = std::max(hi, c.r);
        }
    EXPECT_GE(lo, 0.84f - 0.005f);
    EXPECT_LE(hi, 1.0f);
    EXPECT_GT(hi - lo, 0.1f);
}
