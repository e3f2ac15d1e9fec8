/*
 * Assembles a pet from spheres, capsules and cones under the pawn's visual node, then hands the
 * pawn the nodes that other code moves. Sizes follow from the body's measures and colours from its
 * JSON record, with a fallback for each field. Meshes come from a cache shared by all pets, while
 * a Builder that lives for one build keeps the fur materials. The pet faces -z with its left side
 * at -x, and parts hang from pivot nodes placed at the joints.
 */
#include "game/pawn/pet_look.h"

#include <algorithm>
#include <map>

#include "engine/core/math.h"
#include "engine/io/format.h"
#include "engine/io/json.h"
#include "engine/scene/image_texture.h"
#include "engine/scene/mesh_instance3d.h"
#include "engine/scene/noise.h"
#include "engine/scene/primitives/capsule_mesh.h"
#include "engine/scene/primitives/cylinder_mesh.h"
#include "engine/scene/primitives/sphere_mesh.h"
#include "engine/scene/standard_material3d.h"
#include "game/pawn/pet_pawn.h"

namespace grivvy {

namespace ej = engine::json;
using engine::Color;
using engine::MeshInstance3D;
using engine::Node3D;
using engine::StandardMaterial3D;
using glm::vec3;

namespace {

constexpr const char* DEFAULT_COAT = "#c98a4b";
constexpr const char* DEFAULT_ACCENT = "#f2e1c6";
constexpr const char* DEFAULT_EAR = "#7a4a22";
constexpr const char* DEFAULT_EYE = "#c9842a";
constexpr const char* DEFAULT_NOSE = "#17120f";
const Color TONGUE = Color::hex("#ff8fb0");
const Color EYE_WHITE = Color::hex("#fffaf0");
const Color PUPIL = Color::hex("#120d0a");
constexpr float TIP_BLEND = 0.35f;
// PI / 2, a turn of 90 degrees. About the x axis it lays an upright capsule along z, as the torso
// and tail need.
constexpr float HALF_TURN = engine::math::PI * 0.5f;

// Lives for the rest of the program and keeps each mesh alive even when no pet uses it. As the
// meshes are shared, changing one would change every pet that wears it.
std::map<std::string, std::shared_ptr<engine::Mesh>>& mesh_cache() {
    static std::map<std::string, std::shared_ptr<engine::Mesh>> cache;
    return cache;
}

/// The colour of a body field, or `fallback` for a missing or malformed one.
Color body_color(const Json& body, const char* key, Color fallback) {
    return ej::color(body, key, fallback);
}

/// Builds the parts of one pet. Materials are made once per colour of this pet, so two pets of
/// one species can wear different coats while sharing every mesh.
class Builder {
  public:
    // Equal colours give the same material object. A pet without its own paw colour therefore
    // shares one between paws and belly, and editing it in place would recolour both.
    std::shared_ptr<StandardMaterial3D> fur(Color c) {
        std::string key = c.to_hex();
        auto it = furs_.find(key);
        if (it != furs_.end()) return it->second;
        auto m = PetLook::fur_material(c);
        furs_.emplace(key, m);
        return m;
    }

    /// A mesh part; a fur material goes on the whole node (the tintable parts), a plain one on
    /// the node's own surface.
    MeshInstance3D* part(Node3D* parent, std::shared_ptr<engine::Mesh> mesh, vec3 pos,
                         vec3 scale = vec3(1.0f), vec3 rot = vec3(0.0f),
                         std::shared_ptr<StandardMaterial3D> fur_mat = nullptr,
                         std::shared_ptr<StandardMaterial3D> plain_mat = nullptr,
                         const char* name = "Part") {
        auto* m = parent->make_child<MeshInstance3D>(name);
        m->set_mesh(std::move(mesh));
        m->set_position(pos);
        m->set_rotation(rot);
        m->set_scale(scale);
        // The two materials land in different slots: the override covers the whole node, the other
        // only surface 0. A part given a plain material has no override, which tells it apart from
        // the tintable ones.
        if (fur_mat) m->set_material_override(std::move(fur_mat));
        if (plain_mat) m->set_surface_override_material(0, std::move(plain_mat));
        return m;
    }

    // An empty node at a joint. Rotating it swings everything below it around that point, while a
    // mesh part would turn around its own middle.
    Node3D* pivot(Node3D* parent, const char* name, vec3 pos) {
        auto* n = parent->make_child<Node3D>(name);
        n->set_position(pos);
        return n;
    }

  private:
    std::map<std::string, std::shared_ptr<StandardMaterial3D>> furs_;
};

}  // namespace

std::shared_ptr<engine::Mesh> PetLook::sphere(float r) {
    // Sizes are rounded to three decimals in the key, so 0.1231 and 0.1234 share one mesh, built
    // with whichever radius came first.
    std::string key = engine::format("sphere:%.3f", {r});
    auto& slot = mesh_cache()[key];
    if (!slot) slot = std::make_shared<engine::SphereMesh>(r, r * 2.0f, SEGS, RINGS);
    return slot;
}

std::shared_ptr<engine::Mesh> PetLook::capsule(float r, float h) {
    std::string key = engine::format("capsule:%.3f:%.3f", {r, h});
    auto& slot = mesh_cache()[key];
    // A capsule cannot be shorter than its two round ends, so the height is at least twice the
    // radius: r = 0.2 with h = 0.3 is built 0.4 high.
    if (!slot) slot = std::make_shared<engine::CapsuleMesh>(r, std::max(h, r * 2.0f), 16, 6);
    return slot;
}

std::shared_ptr<engine::Mesh> PetLook::cone(float r, float h) {
    std::string key = engine::format("cone:%.3f:%.3f", {r, h});
    auto& slot = mesh_cache()[key];
    // A cylinder whose top radius is 0, so the point is up and r is the radius at the base.
    if (!slot) slot = std::make_shared<engine::CylinderMesh>(0.0f, r, h, 12);
    return slot;
}

std::shared_ptr<engine::ImageTexture> PetLook::fur_texture() {
    // Built on first use and then shared by every fur material; the fixed seed gives the same
    // pattern on each run.
    static std::shared_ptr<engine::ImageTexture> texture = [] {
        engine::Noise noise;
        noise.type = engine::Noise::Type::SimplexSmooth;
        noise.seed = 7;
        noise.frequency = 0.09f;
        noise.octaves = 3;
        constexpr int SIZE = 64;
        // Seamless values match at opposite edges, so the texture can repeat across a body without
        // visible joins.
        std::vector<float> values = noise.seamless_values(SIZE, SIZE);
        engine::Image image(SIZE, SIZE);
        for (int y = 0; y < SIZE; ++y)
            for (int x = 0; x < SIZE; ++x) {
                // Values are stored row by row. A noise value of 0 gives a grey of 0.84 and 1
                // gives 1.0, so the texture only darkens the coat slightly.
                float v = 0.84f + 0.16f * values[size_t(y) * SIZE + size_t(x)];
                image.set_pixel(x, y, Color(v, v, v, 1.0f));
            }
        return engine::ImageTexture::create_from_image(std::move(image));
    }();
    return texture;
}

std::shared_ptr<StandardMaterial3D> PetLook::fur_material(Color color) {
    auto m = std::make_shared<StandardMaterial3D>(color);
    m->albedo_texture = fur_texture();
    // Projects the texture along the three axes instead of using each mesh's own UVs, so spheres
    // and capsules show fur of a similar grain.
    m->triplanar = true;
    m->uv_scale = vec3(5.0f);
    m->roughness = 0.9f;
    m->rim_enabled = true;
    m->rim = 0.2f;
    m->rim_tint = 0.7f;
    return m;
}

std::shared_ptr<StandardMaterial3D> PetLook::plain_material(Color color, float roughness,
                                                            bool unshaded) {
    auto m = std::make_shared<StandardMaterial3D>(color);
    m->roughness = roughness;
    m->unshaded = unshaded;
    return m;
}

// H is the torso's thickness, L its length along z, W its width and G the gap below it. This only
// adds nodes and removes none, so the visual should hold no earlier build. All pawn fields are
// written at the end, and a pawn without a visual keeps the ones it had.
void PetLook::build(PetPawn& pawn, const Json& body, float L, float H, float W, float G) {
    Node3D* visual = pawn.visual.get();
    if (!visual) return;
    Builder b;

    const Color coat_c = body_color(body, "coat_color", Color::hex(DEFAULT_COAT));
    const Color accent_c = body_color(body, "accent_color", Color::hex(DEFAULT_ACCENT));
    const Color ear_c = body_color(body, "ear_color", Color::hex(DEFAULT_EAR));
    // Falls back to the accent this pet ended up with, not to the default accent, so accent_c has
    // to be read first.
    const Color paw_c = body_color(body, "paw_color", accent_c);
    const Color eye_c = body_color(body, "eye_color", Color::hex(DEFAULT_EYE));
    const Color nose_c = body_color(body, "nose_color", Color::hex(DEFAULT_NOSE));
    const Color tip_c = coat_c.lerp(accent_c, TIP_BLEND);
    auto coat = b.fur(coat_c);
    auto accent = b.fur(accent_c);
    auto ear = b.fur(ear_c);
    auto paw = b.fur(paw_c);
    auto tip = b.fur(tip_c);

    const float hr = H * 0.52f;  // head radius
    // The torso capsule is H thick, so scaling x by W / H makes it W wide: 0.3 over 0.4 gives
    // 0.75. A zero H would divide by zero and gets 1 instead.
    const float wide = H > 0.0f ? W / H : 1.0f;
    const vec3 one(1.0f), zero(0.0f);

    // Torso and body.
    Node3D* body_root = b.pivot(visual, "Body", {0, G + H * 0.5f, 0});
    // The 90 degree turn is about x, so the width scale on x is unaffected by it. The Body pivot
    // lies at G + H / 2, which puts the underside at height G.
    auto* torso = b.part(body_root, capsule(H * 0.5f, L), zero, {wide, 1, 1}, {HALF_TURN, 0, 0},
                         coat, nullptr, "Torso");
    b.part(body_root, sphere(H * 0.55f), {0, -H * 0.02f, -L * 0.28f}, {wide * 0.95f, 1, 1}, zero,
           coat, nullptr, "Chest");
    b.part(body_root, sphere(H * 0.5f), {0, -H * 0.22f, -L * 0.05f}, {wide * 0.8f, 0.5f, 1.5f},
           zero, accent, nullptr, "Belly");
    b.part(body_root, sphere(H * 0.3f), {0, H * 0.3f, L * 0.3f}, one, zero, coat, nullptr,
           "Haunch");
    b.part(body_root, sphere(H * 0.26f), {0, -H * 0.18f, -L * 0.46f}, {1.2f, 0.7f, 0.5f}, zero,
           accent, nullptr, "Bib");

    // Head.
    Node3D* head = b.pivot(body_root, "Head", {0, H * 0.55f, -L * 0.5f - hr * 0.3f});
    // Slightly flattened; the head's other parts are placed in multiples of hr, so they keep their
    // proportions on any size of pet.
    b.part(head, sphere(hr), zero, {1, 0.96f, 1}, zero, coat, nullptr, "Skull");
    for (vec3 p : {vec3(-hr * 0.32f, hr * 0.72f, -hr * 0.45f),
                   vec3(hr * 0.28f, hr * 0.8f, -hr * 0.3f), vec3(0, hr * 0.95f, 0.02f)})
        b.part(head, sphere(hr * 0.28f), p, one, zero, coat, nullptr, "Tuft");
    b.part(head, sphere(hr * 0.16f), {hr * 0.14f, hr * 1.15f, 0}, {0.7f, 1.6f, 0.7f},
           {0, 0, -0.35f}, coat, nullptr, "Cowlick");
    b.part(head, sphere(hr * 0.6f), {0, -hr * 0.28f, -hr * 0.85f}, {1.05f, 0.8f, 1.0f}, zero,
           accent, nullptr, "Muzzle");
    // Nose, tongue and eyes use plain materials, which keeps them free of the fur texture and its
    // rim light.
    b.part(head, sphere(hr * 0.24f), {0, -hr * 0.05f, -hr * 1.38f}, {1.1f, 0.85f, 0.9f}, zero,
           nullptr, plain_material(nose_c, 0.35f), "Nose");
    b.part(head, sphere(hr * 0.16f), {hr * 0.12f, -hr * 0.52f, -hr * 1.1f}, {1, 0.5f, 1.5f}, zero,
           nullptr, plain_material(TONGUE, 0.5f), "Tongue");
    // Made before the loop so that both eyes share the same four materials.
    auto eye_white = plain_material(EYE_WHITE, 0.25f);
    auto iris = plain_material(eye_c, 0.2f);
    auto pupil = plain_material(PUPIL, 0.2f);
    // Unshaded, so the highlight stays white even when the face is in shadow.
    auto shine = plain_material(engine::colors::WHITE, 0.1f, true);
    // s mirrors x: -1 makes the left eye and 1 the right.
    for (float s : {-1.0f, 1.0f}) {
        vec3 e(s * hr * 0.48f, hr * 0.28f, -hr * 0.7f);
        b.part(head, sphere(hr * 0.34f), e, {1, 1.15f, 0.75f}, zero, nullptr, eye_white,
               "EyeWhite");
        // Each layer reaches further forward than the one behind it, or it would be hidden.
        // Measured from the eye's centre in units of hr, the fronts lie at 0.255 for the white,
        // 0.332 for the iris, 0.42 for the pupil and 0.43 for the shine.
        b.part(head, sphere(hr * 0.22f), e + vec3(0, 0, -hr * 0.2f), {1, 1, 0.6f}, zero, nullptr,
               iris, "Iris");
        b.part(head, sphere(hr * 0.12f), e + vec3(0, 0, -hr * 0.3f), one, zero, nullptr, pupil,
               "Pupil");
        // The minus sign moves each highlight towards the middle of the face, so the two eyes
        // mirror each other.
        b.part(head, sphere(hr * 0.07f), e + vec3(-s * hr * 0.08f, hr * 0.1f, -hr * 0.36f), one,
               zero, nullptr, shine, "Shine");
    }
    // A bare point without a mesh. At 1.6 * hr it lies just ahead of the nose, whose front reaches
    // about 1.596 * hr.
    Node3D* mouth = b.pivot(head, "Mouth", {0, -hr * 0.45f, -hr * 1.6f});

    // Ears, left first.
    const bool pointy = ej::text(body, "ear_style", "floppy") == "pointy";
    std::vector<engine::Ref<Node3D>> ears;
    for (float s : {-1.0f, 1.0f}) {
        Node3D* pivot = b.pivot(head, s < 0 ? "EarL" : "EarR", {s * hr * 0.78f, hr * 0.62f, 0});
        if (pointy) {
            b.part(pivot, cone(hr * 0.3f, hr * 0.75f), {0, hr * 0.3f, 0}, {1, 1, 0.55f}, zero, ear,
                   nullptr, "EarOuter");
            b.part(pivot, cone(hr * 0.18f, hr * 0.45f), {0, hr * 0.28f, -hr * 0.06f}, {1, 1, 0.4f},
                   zero, accent, nullptr, "EarInner");
        } else {
            // The flap's centre hangs 0.45 * hr below the pivot, so the ear swings from its upper
            // end where it meets the skull.
            b.part(pivot, capsule(hr * 0.3f, hr * 1.1f), {0, -hr * 0.45f, 0}, {1.25f, 1, 0.5f},
                   zero, ear, nullptr, "EarFlap");
        }
        ears.emplace_back(pivot);
    }

    // Legs: front left, front right, back left, back right.
    const float leg_len = G + H * 0.2f;
    std::vector<engine::Ref<Node3D>> legs;
    // The names follow the loops below: front before back, then left before right. Changing either
    // order would give the nodes the wrong names and shuffle pawn.legs.
    const char* leg_names[] = {"LegFL", "LegFR", "LegBL", "LegBR"};
    int li = 0;
    for (float z : {-L * 0.38f, L * 0.38f})
        for (float x : {-W * 0.32f, W * 0.32f}) {
            Node3D* pivot = b.pivot(body_root, leg_names[li++], {x, -H * 0.3f, z});
            // The hip is at G + H * 0.5 - H * 0.3, which equals leg_len, so a leg reaches down to
            // the visual's y = 0. Its middle is half a length below the hip, raised by 0.03 to
            // leave room for the paw.
            b.part(pivot, capsule(0.07f, leg_len), {0, -leg_len * 0.5f + 0.03f, 0}, one, zero, coat,
                   nullptr, "Leg");
            // Leg and paw radii are fixed, not scaled by the pet's measures; only the length
            // follows G and H.
            b.part(pivot, sphere(0.085f), {0, -leg_len + 0.05f, -0.02f}, {1.05f, 0.7f, 1.25f}, zero,
                   paw, nullptr, "Paw");
            legs.emplace_back(pivot);
        }

    // Tail.
    Node3D* tail = b.pivot(body_root, "Tail", {0, H * 0.35f, L * 0.5f});
    // Only "long" and "stub" are tested, so every other text gives the plume. Tail sizes are fixed
    // too, and only the pivot moves with the body.
    const std::string tail_style = ej::text(body, "tail_style", "plume");
    if (tail_style == "long") {
        // With a length of 0.5 around z = 0.23 it runs from -0.02 to 0.48, so its root starts just
        // inside the pivot and leaves no gap when the tail swings.
        b.part(tail, capsule(0.035f, 0.5f), {0, 0, 0.23f}, one, {HALF_TURN, 0, 0}, coat, nullptr,
               "TailBone");
        b.part(tail, sphere(0.045f), {0, 0, 0.47f}, one, zero, tip, nullptr, "TailTip");
    } else if (tail_style == "stub") {
        b.part(tail, sphere(0.07f), {0, 0.01f, 0.05f}, {1, 1, 1.3f}, zero, coat, nullptr,
               "TailBone");
    } else {
        b.part(tail, capsule(0.07f, 0.32f), {0, 0.01f, 0.14f}, one, {HALF_TURN, 0, 0}, coat,
               nullptr, "TailBone");
        b.part(tail, sphere(0.1f), {0, 0.03f, 0.26f}, {1, 1, 1.25f}, zero, tip, nullptr, "TailTip");
    }

    // Only the torso, so code that uses body_mesh does not reach the chest, belly or other body
    // parts.
    pawn.body_mesh = torso;
    pawn.head = head;
    pawn.mouth = mouth;
    pawn.ears = std::move(ears);
    pawn.legs = std::move(legs);
    pawn.tail = tail;
    // Measured from the Body pivot, not from the ground; G is not included. The two head values
    // below are likewise distances from the Head pivot, and tufts and nose reach beyond them.
    pawn.body_top = H * 0.5f;
    pawn.head_top = hr;
    pawn.head_front = hr * 1.14f;
}

}  // namespace grivvy
