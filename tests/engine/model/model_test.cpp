/*
 * Builds small .glb files in memory, loads them as a Model and checks the node tree that
 * instantiate makes from it. The good file is a skinned quad with two bones and a clip; one test
 * checks its structure, the next plays the clip and reads the skin matrices and bounds. The
 * refusal test starts from the same quad, damages one thing per case and expects a null model with
 * a matching reason. The last test loads a path where no file exists.
 */
#include <gtest/gtest.h>

#include <functional>
#include <glm/gtc/quaternion.hpp>

#include "engine/model/model.h"
#include "engine/scene/animation_player.h"
#include "engine/scene/image_texture.h"
#include "engine/scene/mesh_instance3d.h"
#include "engine/scene/skeleton3d.h"
#include "engine/scene/standard_material3d.h"
#include "support/glb_builder.h"
#include "support/temp_dir.h"

using namespace engine;
using Json = nlohmann::json;

namespace {

// The result is null when the file is refused, and the reason then goes to why if the caller
// passed one.
std::shared_ptr<const Model> load(const std::vector<uint8_t>& bytes, std::string* why = nullptr) {
    return Model::from_glb(bytes, why);
}

// Searches depth first, starting with the node itself. Name and type must both match: a node with
// the right name but another type is passed over and its children are still searched. The pointer
// belongs to the tree, so it is valid only while the root lives.
template <class T>
T* find(Node* n, const std::string& name) {
    if (n->name() == name)
        if (auto* t = dynamic_cast<T*>(n)) return t;
    for (const auto& c : n->children())
        if (T* t = find<T>(c.get(), name)) return t;
    return nullptr;
}

}  // namespace

TEST(ModelLoad, SkinnedQuadBecomesNodesSkeletonMeshAndClip) {
    test_glb::Parts parts = test_glb::skinned_quad();
    std::string why;
    auto model = load(test_glb::pack(parts.doc, parts.bin), &why);
    ASSERT_TRUE(model) << why;
    std::unique_ptr<Node3D> root = model->instantiate("Model");
    EXPECT_EQ(root->name(), "Model");

    // Joints are bones of a skeleton hung where they hung, not nodes.
    auto* armature = find<Node3D>(root.get(), "Armature");
    ASSERT_TRUE(armature);
    auto* skeleton = find<Skeleton3D>(root.get(), "Skeleton3D");
    ASSERT_TRUE(skeleton);
    EXPECT_EQ(skeleton->parent(), armature);
    // A bone left behind as a node would give two places to pose the same joint.
    EXPECT_FALSE(find<Node3D>(root.get(), "BoneA"));
    ASSERT_EQ(skeleton->bone_count(), 2);
    EXPECT_EQ(skeleton->bone_name(0), "BoneA");
    EXPECT_EQ(skeleton->bone_parent(1), 0);
    // The global pose includes the parent bone, so this checks the chain from BoneA to BoneB and
    // not just BoneB's own offset.
    EXPECT_FLOAT_EQ(skeleton->bone_global_pose(1).origin.y, 1.0f);

    // The mesh follows the skeleton; its triangles turned to the engine's clockwise fronts.
    auto* quad = find<MeshInstance3D>(root.get(), "Quad");
    ASSERT_TRUE(quad && quad->is_skinned());
    EXPECT_EQ(quad->skeleton(), skeleton);
    const MeshArrays& a = quad->mesh()->surface_arrays(0);
    EXPECT_TRUE(a.skinned());
    // glTF fronts are counter-clockwise, so the last two corners of each triangle are swapped: 0 1
    // 2 becomes 0 2 1, and 2 1 3 becomes 2 3 1.
    EXPECT_EQ(a.indices, (std::vector<uint32_t>{0, 2, 1, 2, 3, 1}));
    EXPECT_EQ(a.joints[2], glm::u16vec4(1, 0, 0, 0));
    auto* material = dynamic_cast<StandardMaterial3D*>(quad->mesh()->surface_material(0).get());
    ASSERT_TRUE(material && material->albedo_texture);
    EXPECT_EQ(material->albedo_texture->width(), 2);

    // The clip and its tracks.
    auto* player = find<AnimationPlayer>(root.get(), "AnimationPlayer");
    ASSERT_TRUE(player);
    Animation* lift = player->animation("Lift");
    ASSERT_TRUE(lift);
    EXPECT_FLOAT_EQ(lift->length, 1.0f);
    ASSERT_EQ(lift->tracks.size(), 2u);
    // The track's target is a bone name; no node called BoneB has to exist.
    EXPECT_EQ(lift->tracks[0].target, "BoneB");
    EXPECT_EQ(lift->tracks[1].interpolation, Animation::Interpolation::Step);

    // Instances share the mesh.
    std::unique_ptr<Node3D> again = model->instantiate();
    EXPECT_EQ(find<MeshInstance3D>(again.get(), "Quad")->mesh(), quad->mesh());
}

TEST(ModelLoad, TheClipPosesTheSkinAndItsBounds) {
    test_glb::Parts parts = test_glb::skinned_quad();
    auto model = load(test_glb::pack(parts.doc, parts.bin));
    ASSERT_TRUE(model);
    std::unique_ptr<Node3D> root = model->instantiate();
    auto* quad = find<MeshInstance3D>(root.get(), "Quad");
    auto* player = find<AnimationPlayer>(root.get(), "AnimationPlayer");
    ASSERT_TRUE(quad && player);

    // At rest every joint matrix is the identity (bone x inverse bind).
    std::vector<glm::vec4> rows;
    quad->skin_rows(rows);
    // Each joint takes three rows of a 3 x 4 matrix, so two joints give 6. Row r of joint j is at
    // j * 3 + r, with the translation in w; index 4 is thus joint 1, row y.
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_NEAR(rows[4].w, 0.0f, 1e-5f);  // joint 1, row y, translation
    // The bounds hold the whole quad: spheres about the bones as wide as the farthest vertex.
    const float top = quad->local_aabb().end().y;
    // The spheres may reach a little past the vertices but must not cut into the quad, whose top
    // is at 2, so a range is checked and not an exact value.
    EXPECT_GE(top, 2.0f);
    EXPECT_LT(top, 2.2f);

    // Halfway: BoneB is half a metre up, so the top edge (and the bounds) with it; BoneA has
    // not turned yet (its key is held until 0.5 s).
    player->play("Lift");
    player->advance(0.25);
    // Cleared so that the indexes below point at this pose, whether skin_rows appends or
    // overwrites.
    rows.clear();
    quad->skin_rows(rows);
    EXPECT_NEAR(rows[4].w, 0.25f, 1e-4f);
    // The bounds have to follow the pose: bounds kept from rest would let a raised mesh be culled
    // while still in view.
    EXPECT_NEAR(quad->local_aabb().end().y, top + 0.25f, 1e-4f);
    EXPECT_NEAR(rows[0].x, 1.0f, 1e-5f);
    // After 0.5 s the held key turns BoneA a quarter round: x maps to y.
    player->advance(0.3);
    rows.clear();
    quad->skin_rows(rows);
    // Column x of joint 0 tells where its x axis goes: 0 in row x and 1 in row y is a quarter
    // turn.
    EXPECT_NEAR(rows[0].x, 0.0f, 1e-4f);
    EXPECT_NEAR(rows[1].x, 1.0f, 1e-4f);
}

TEST(ModelLoad, BrokenAndHostileFilesAreRefusedWithAReason) {
    using Mutate = std::function<std::vector<uint8_t>(test_glb::Parts&)>;
    // Edits the document before packing, so the file's lengths fit the changed JSON and the loader
    // gets as far as the check meant. The edit is captured by copy because the returned function
    // runs after this call has ended.
    auto json_edit = [](std::function<void(Json&)> f) -> Mutate {
        return [f](test_glb::Parts& p) {
            f(p.doc);
            return test_glb::pack(p.doc, p.bin);
        };
    };
    // Damages the bytes after packing, so the header and chunk lengths no longer match what
    // follows them.
    auto bytes_edit = [](std::function<void(std::vector<uint8_t>&)> f) -> Mutate {
        return [f](test_glb::Parts& p) {
            std::vector<uint8_t> b = test_glb::pack(p.doc, p.bin);
            f(b);
            return b;
        };
    };
    // The brackets are balanced and the asset block is present, so the nesting is the only thing
    // to refuse. It is made as text because the case passes it to pack_raw without building a
    // document.
    auto deep = [](int depth) {
        std::string s = "{\"asset\":{\"version\":\"2.0\"},\"extras\":";
        for (int i = 0; i < depth; ++i) s += "[";
        for (int i = 0; i < depth; ++i) s += "]";
        return s + "}";
    };
    struct Case {
        const char* what;
        Mutate make;
        const char* reason;
    };
    // Each reason is only a part of the expected message, enough to tell which check refused the
    // file. In the version case, b[4] is the low byte of the version in the glb header, which
    // follows the four magic bytes.
    const Case cases[] = {
        {"empty", [](auto&) { return std::vector<uint8_t>{}; }, "too short"},
        {"not a glb", [](auto&) { return std::vector<uint8_t>(40, 'x'); }, "not a .glb"},
        {"version 1", bytes_edit([](auto& b) { b[4] = 1; }), "version"},
        {"cut short", bytes_edit([](auto& b) { b.resize(b.size() / 2); }), "the header says"},
        {"JSON past the end", bytes_edit([](auto& b) {
             // Bytes 12 to 15 hold the length of the JSON chunk, low byte first. Setting the
             // middle two to 0xff makes it at least 16,776,960, far more than the file has.
             b[13] = 0xff;
             b[14] = 0xff;
         }),
         "JSON chunk"},
        {"BIN chunk past the end",
         [](auto& p) {
             std::vector<uint8_t> b = test_glb::pack(p.doc, p.bin);
             // The JSON text starts at byte 20, after a 12-byte header and an 8-byte chunk header.
             // Chunks are padded to 4 bytes, so the end is rounded up to find the BIN chunk: 121
             // becomes 124.
             size_t at = 20 + p.doc.dump().size();
             at = (at + 3) & ~size_t(3);
             // This is the third byte of the BIN chunk's length, so the chunk now claims at least
             // 8,323,072 bytes.
             b[at + 2] = 0x7f;
             return b;
         },
         "BIN chunk"},
        {"JSON that does not parse",
         [](auto& p) { return test_glb::pack_raw("{\"asset\":", p.bin); }, "does not parse"},
        {"nested 10000 deep", [&](auto&) { return test_glb::pack_raw(deep(10000), {}); }, "nests"},
        {"a million values", json_edit([](Json& d) { d["extras"] = std::vector<int>(1000000, 0); }),
         "over 262144 values"},
        {"missing buffers", [](auto& p) { return test_glb::pack(p.doc, {}); }, "BIN chunk has 0"},
        {"an outside buffer file",
         json_edit([](Json& d) { d["buffers"][0]["uri"] = "../../secret.bin"; }), "outside file"},
        {"a view past its buffer",
         json_edit([](Json& d) { d["bufferViews"][0]["byteOffset"] = 1u << 30; }),
         "runs past its buffer"},
        {"an image view that is missing",
         json_edit([](Json& d) { d["images"][0]["bufferView"] = 999; }), "missing buffer view"},
        {"an accessor past its view",
         json_edit([](Json& d) { d["accessors"][0]["byteOffset"] = 40; }),
         "past the end of its buffer view"},
        {"a huge count without a view", json_edit([](Json& d) {
             // Without a view there is no byte range to measure the count against, so a limit on
             // the count itself has to stop it before memory is reserved.
             d["accessors"][0].erase("bufferView");
             d["accessors"][0]["count"] = 4000000000u;
         }),
         "over the limit"},
        {"a sparse accessor", json_edit([](Json& d) {
             d["accessors"][0]["sparse"] = {
                 {"count", 1},
                 {"indices", {{"bufferView", 0}, {"componentType", 5123}}},
                 {"values", {{"bufferView", 0}}}};
         }),
         "sparse"},
        {"an index past the vertices",
         [](auto& p) {
             // The last index (a uint16 in the index view) points at vertex 9 of 4.
             int view = p.doc["accessors"][5]["bufferView"];
             // The sixth uint16 starts 5 * 2 = 10 bytes into the view, and writing its low byte is
             // enough to make it 9.
             size_t at = p.doc["bufferViews"][view]["byteOffset"].template get<size_t>() + 10;
             p.bin[at] = 9;
             return test_glb::pack(p.doc, p.bin);
         },
         "index past"},
        {"a joint past the skin", json_edit([](Json& d) { d["skins"][0]["joints"] = {1}; }),
         "names joint 1 of a skin of 1"},
        {"a skin joint that is no node", json_edit([](Json& d) {
             // The skin keeps two joints, so vertices that use joint 1 stay in range and the
             // missing node 77 is what gets reported.
             d["skins"][0]["joints"] = {1, 77};
         }),
         "missing joint"},
        {"too many joints", json_edit([](Json& d) {
             Json j = Json::array();
             // The same existing node is repeated, so no joint is missing and the count is what
             // gets reported.
             for (int i = 0; i < 65; ++i) j.push_back(1);
             d["skins"][0]["joints"] = j;
         }),
         "65 joints"},
        {"a node its own ancestor", json_edit([](Json& d) { d["nodes"][2]["children"] = {1}; }),
         "two parents"},
        {"nodes in a circle", json_edit([](Json& d) {
             // Node 0 drops node 1 first, or node 1 would have two parents and that check would
             // answer instead. The circle then hangs from no scene root, so a walk from the roots
             // alone would miss it.
             d["nodes"][0]["children"] = {3};
             d["nodes"][2]["children"] = {1};
             d["scenes"][0]["nodes"] = {0};
         }),
         "circle"},
        {"a child that is missing", json_edit([](Json& d) {
             // A negative index is as invalid as one past the end, and must not be turned into a
             // large unsigned one.
             d["nodes"][1]["children"] = {2, -4};
         }),
         "missing child"},
        {"keys out of order",
         [](auto& p) {
             int view = p.doc["accessors"][7]["bufferView"];
             size_t at = p.doc["bufferViews"][view]["byteOffset"];
             // The first key moves to 5 s in a clip 1 s long, so the key after it comes earlier.
             float late = 5.0f;
             std::memcpy(&p.bin[at], &late, 4);
             return test_glb::pack(p.doc, p.bin);
         },
         "out of order"},
        {"more values than keys", json_edit([](Json& d) {
             // A cubic spline stores three values for each key, two tangents and the value, so a
             // sampler made for another mode no longer has the right number.
             d["animations"][0]["samplers"][0]["interpolation"] = "CUBICSPLINE";
         }),
         "different number"},
        {"a position that is not a number",
         [](auto& p) {
             float nan = std::nanf("");
             // NaN compares false with everything and would spoil the bounds, so positions are
             // checked as they are read.
             std::memcpy(&p.bin[0], &nan, 4);
             return test_glb::pack(p.doc, p.bin);
         },
         "not finite"},
        {"an extension it cannot read",
         json_edit([](Json& d) { d["extensionsRequired"] = {"KHR_draco_mesh_compression"}; }),
         "KHR_draco_mesh_compression"},
        {"a mesh that is missing", json_edit([](Json& d) { d["nodes"][3]["mesh"] = 5; }),
         "missing mesh"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Built anew for each case because the edits change the parts in place.
        test_glb::Parts parts = test_glb::skinned_quad();
        std::string why;
        EXPECT_FALSE(load(c.make(parts), &why));
        // A null model alone is not enough: a file refused for some other reason would hide that
        // the intended check is gone.
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    }
}

TEST(ModelLoad, AMissingFileSaysSo) {
    TempDir dir;
    std::string why;
    // The new temporary directory holds no such file, so the reason is about the path and not
    // about the contents.
    EXPECT_FALSE(Model::load_glb(dir.path() / "nothing.glb", &why));
    EXPECT_EQ(why, "no such file");
}
