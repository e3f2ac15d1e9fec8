/*
 * Fills a world with decoration in three layers. A builder asks for a material by key, the
 * material function asks for a texture by key, and each of the two layers keeps its results in a
 * static map, so a repeated request gets the same shared object. Things needed in large numbers go
 * through one multimesh per shape, which is filled slot by slot and then told how many slots to
 * show, while single pieces become nodes of their own. Scattering builders take the random
 * generator by reference and advance it, so the order of the builder calls is part of the layout.
 */
#include "game/world/yard_look.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/core/math.h"
#include "engine/scene/image_texture.h"
#include "engine/scene/mesh.h"
#include "engine/scene/mesh_instance3d.h"
#include "engine/scene/multi_mesh.h"
#include "engine/scene/multi_mesh_instance3d.h"
#include "engine/scene/primitives/box_mesh.h"
#include "engine/scene/primitives/cylinder_mesh.h"
#include "engine/scene/primitives/prism_mesh.h"
#include "engine/scene/primitives/sphere_mesh.h"
#include "engine/scene/standard_material3d.h"
#include "engine/scene/surface_builder.h"
#include "game/core/game.h"

namespace grivvy::yard_look {

using engine::Color;
namespace math = engine::math;

namespace {

// Decoration counts from data or callers stay within what a frame can draw.
constexpr int MAX_COUNT = 20000;

// The map is built on the first call and returned by reference, so callers insert straight into
// the shared cache. Being local to the function, it is also ready for calls made during static
// initialisation.
std::map<std::string, TexturePtr>& textures() {
    static std::map<std::string, TexturePtr> t;
    return t;
}
std::map<std::string, MaterialPtr>& materials() {
    static std::map<std::string, MaterialPtr> m;
    return m;
}

// The clamp matters to callers that brighten: a roof highlight of 1.0 x 1.08 would otherwise pass
// white.
Color grey(float v) {
    v = math::clamp01(v);
    return {v, v, v, 1.0f};
}

/// One noise value per pixel, 0..1.
std::vector<float> noise_values(int seed, float freq, int size,
                                engine::Noise::Type type = engine::Noise::Type::SimplexSmooth,
                                int octaves = -1) {
    engine::Noise n;
    n.type = type;
    n.seed = seed;
    n.frequency = freq;
    // The default of -1 leaves the generator's own octave count in place; siding_tex and roof_tex
    // rely on that.
    if (octaves > 0) n.octaves = octaves;
    // Values come row by row, so callers read pixel (x, y) at y * size + x and must use the same
    // size for their image.
    return n.seamless_values(size, size);
}

// Rounds to thousandths: 0.95 becomes "950". Values that round alike, such as 0.5 and 0.5004, give
// the same key and so share one cached material.
std::string num_key(float v) { return std::to_string(std::lround(v * 1000.0f)); }
std::string vec_key(glm::vec3 v) { return num_key(v.x) + "," + num_key(v.y) + "," + num_key(v.z); }

// Adds one node that draws many copies of a mesh. At least one slot is allocated even for a count
// of 0, so the caller must set the transforms and then the visible count, or the spare slot would
// still count as an instance. The returned pointer is the multimesh the node already uses, so
// filling it later reaches the node.
std::shared_ptr<engine::MultiMesh> instanced(engine::Node& world,
                                             std::shared_ptr<engine::Mesh> mesh, int count,
                                             bool colors, MaterialPtr mat, bool shadow) {
    auto mm = std::make_shared<engine::MultiMesh>(std::move(mesh), std::max(count, 1), colors);
    auto* node = world.make_child<engine::MultiMeshInstance3D>();
    node->set_multimesh(mm);
    node->set_material_override(std::move(mat));
    node->set_cast_shadow(shadow);
    return mm;
}

// The scale sits right of the rotation, so it acts first, along the mesh's own axes; the yaw then
// turns the already stretched shape without shearing it.
engine::Transform3D placed(glm::vec3 pos, glm::vec3 scale = glm::vec3(1.0f), float yaw = 0.0f) {
    return {engine::basis::from_euler({0.0f, yaw, 0.0f}) * engine::basis::from_scale(scale), pos};
}

float uniform(engine::os::Random& gen, float lo, float hi) {
    return static_cast<float>(gen.randf_range(lo, hi));
}

}  // namespace

// A rectangle (2, 3, 4, 1) blocks x from 2 up to but not including 6 and z from 3 up to but not
// including 4, so areas that share an edge don't overlap. For circles the radius is in c.y, and
// squared distances are compared to spare the square root.
bool KeepOut::blocks(float x, float z) const {
    for (const glm::vec4& r : rects)
        if (x >= r.x && x < r.x + r.z && z >= r.y && z < r.y + r.w) return true;
    for (const glm::vec3& c : circles) {
        float dx = x - c.x, dz = z - c.z;
        if (dx * dx + dz * dz < c.y * c.y) return true;
    }
    return false;
}

// ---- textures ----

TexturePtr noise_tex(const std::string& key, int seed, float freq, float lo, float hi,
                     engine::Noise::Type type, int size, int octaves) {
    auto& cache = textures();
    // A hit is decided by the key alone and the other arguments are then ignored, so a different
    // look needs a different key.
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    size = std::clamp(size, 1, 1024);
    // At least one octave is passed, because 0 or less would make noise_values fall back to the
    // generator's default.
    std::vector<float> v = noise_values(seed, freq, size, type, std::max(octaves, 1));
    engine::Image img(size, size);
    // With lo 0.74 and hi 1.0, a noise value of 0.5 gives 0.74 + 0.26 x 0.5 = 0.87. Keeping hi at
    // 1 means the texture only darkens the material's colour.
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) img.set_pixel(x, y, grey(lo + (hi - lo) * v[y * size + x]));
    auto tex = engine::ImageTexture::create_from_image(std::move(img), true);
    cache[key] = tex;
    return tex;
}

TexturePtr siding_tex() {
    auto& cache = textures();
    if (auto it = cache.find("siding"); it != cache.end()) return it->second;
    constexpr int S = 64, ROW = 16;
    std::vector<float> n = noise_values(3, 0.2f, S);
    engine::Image img(S, S);
    for (int y = 0; y < S; ++y)
        for (int x = 0; x < S; ++x) {
            // 64 / 16 gives four rows, shaded alternately. The even number keeps the alternation
            // going where the texture repeats vertically.
            float band = (y / ROW) % 2 == 0 ? 0.97f : 1.0f;
            float v = band * (0.9f + 0.1f * n[y * S + x]);
            // The first pixel line of a row is darkest and the second half-dark, which reads as a
            // shadow. With noise 1 in row 0 the first line is 0.97 x 0.72, about 0.70.
            if (y % ROW == 0)
                v *= 0.72f;
            else if (y % ROW == 1)
                v *= 0.88f;
            img.set_pixel(x, y, grey(v));
        }
    auto tex = engine::ImageTexture::create_from_image(std::move(img), true);
    cache["siding"] = tex;
    return tex;
}

TexturePtr roof_tex() {
    auto& cache = textures();
    if (auto it = cache.find("roof"); it != cache.end()) return it->second;
    constexpr int S = 64, TILE = 16;
    std::vector<float> n = noise_values(11, 0.3f, S);
    engine::Image img(S, S);
    for (int y = 0; y < S; ++y) {
        // Odd rows move by half a tile: joints lie at x = 0, 16, 32 and 48 in even rows and at 8,
        // 24, 40 and 56 in odd ones. Four rows and four tiles fit the image exactly, so the
        // pattern repeats without a break.
        int shift = (y / TILE) % 2 == 1 ? 8 : 0;
        for (int x = 0; x < S; ++x) {
            float v = 0.82f + 0.18f * n[y * S + x];
            int ly = y % TILE;
            // The order of the tests sets the priority: the two shadow lines run unbroken across
            // the joints, and a joint in turn cuts through the bright line at ly 2.
            if (ly == 0 || ly == 1)
                v *= 0.55f;
            else if ((x + shift) % TILE == 0)
                v *= 0.7f;
            else if (ly == 2)
                v *= 1.08f;
            img.set_pixel(x, y, grey(v));
        }
    }
    auto tex = engine::ImageTexture::create_from_image(std::move(img), true);
    cache["roof"] = tex;
    return tex;
}

// ---- materials ----

MaterialPtr material(const std::string& key, Color color, TexturePtr tex, glm::vec3 scale,
                     float rough) {
    // Colour, texture, scale and roughness count only on the first call for a key, so functions
    // that take a colour write it into the key. The result is shared: changing it later changes
    // each mesh that uses it.
    auto& cache = materials();
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    auto m = std::make_shared<engine::StandardMaterial3D>(color);
    m->albedo_texture = std::move(tex);
    m->triplanar = true;
    // Mapping by world position keeps the texture's density the same on stretched meshes, so one
    // material serves pieces of different sizes.
    m->world_triplanar = true;
    m->uv_scale = scale;
    m->roughness = rough;
    cache[key] = m;
    return m;
}

MaterialPtr plain(Color color, float rough) {
    // This map also holds the results of material(), so the "plain:" prefix keeps an untextured
    // material from being returned for a textured one of the same colour.
    std::string key = "plain:" + color.to_hex() + ":" + num_key(rough);
    auto& cache = materials();
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    auto m = std::make_shared<engine::StandardMaterial3D>(color);
    m->roughness = rough;
    cache[key] = m;
    return m;
}

namespace {
// Shared by grass() and patch(), so the lawn and its patches carry the same pattern and differ in
// tint. Going through one function keeps the arguments the same whichever of them asks first.
TexturePtr grass_tex() {
    return noise_tex("grass", 1, 0.05f, 0.74f, 1.0f, engine::Noise::Type::SimplexSmooth, 80, 4);
}
}  // namespace

MaterialPtr grass() {
    // At 0.35 repeats per metre the pattern comes back about every 2.9 m.
    return material("grass", Color::hex("#7fb04f"), grass_tex(), glm::vec3(0.35f));
}
MaterialPtr dirt() {
    return material("dirt", Color::hex("#cdb58c"), noise_tex("dirt", 2, 0.09f, 0.78f, 1.0f),
                    glm::vec3(0.8f));
}
MaterialPtr soil() {
    return material("soil", Color::hex("#6b4a2b"), noise_tex("soil", 4, 0.16f, 0.65f, 1.0f),
                    glm::vec3(1.5f));
}
MaterialPtr wood(Color color, glm::vec3 scale) {
    // Every colour and scale of wood reuses the one "wood" texture and adds just a material. A
    // scale of (0.6, 4, 0.6) enters the key as "600,4000,600".
    return material("wood:" + color.to_hex() + ":" + vec_key(scale), color,
                    noise_tex("wood", 5, 0.1f, 0.8f, 1.0f), scale);
}
// With 3 repeats per metre sideways and 0.7 upwards, marks come out about four times as tall as
// they are wide.
MaterialPtr bark() {
    return material("bark", Color::hex("#7a5232"), noise_tex("bark", 6, 0.14f, 0.62f, 1.0f),
                    {3.0f, 0.7f, 3.0f});
}
MaterialPtr plaster(Color color) {
    return material("plaster:" + color.to_hex(), color, noise_tex("plaster", 8, 0.22f, 0.9f, 1.0f),
                    glm::vec3(1.0f));
}
MaterialPtr siding(Color color) {
    return material("siding:" + color.to_hex(), color, siding_tex(), glm::vec3(0.5f));
}
MaterialPtr roof() { return material("roof", Color::hex("#b9553f"), roof_tex(), glm::vec3(0.6f)); }
MaterialPtr leaves(Color color) {
    return material("leaves:" + color.to_hex(), color,
                    noise_tex("leaves", 9, 0.12f, 0.68f, 1.0f, engine::Noise::Type::Cellular),
                    glm::vec3(1.1f));
}
MaterialPtr stone() {
    return material("stone", Color::hex("#9b9a92"), noise_tex("stone", 10, 0.2f, 0.72f, 1.0f),
                    glm::vec3(2.0f));
}

// ---- helpers ----

engine::os::Random rng() { return engine::os::Random(SEED); }

// Meshes and materials are passed as shared pointers, so callers may hand the same one to many
// nodes, as bush() does with its berries. Rotation and scale belong to the node and leave the
// shared mesh alone.
engine::MeshInstance3D* mesh_at(engine::Node& world, std::shared_ptr<engine::Mesh> mesh,
                                MaterialPtr mat, glm::vec3 pos, glm::vec3 scale, glm::vec3 rot,
                                bool shadow) {
    auto* node = world.make_child<engine::MeshInstance3D>();
    node->set_mesh(std::move(mesh));
    node->set_material_override(std::move(mat));
    node->set_position(pos);
    node->set_rotation(rot);
    node->set_scale(scale);
    node->set_cast_shadow(shadow);
    return node;
}

// The mesh takes a full height, hence 2r for a true sphere. The ring count is an integer half: 10
// segments give 5 rings.
std::shared_ptr<engine::SphereMesh> sphere(float r, int segments) {
    return std::make_shared<engine::SphereMesh>(r, 2.0f * r, segments, segments / 2);
}

// ---- builders ----

void picket_fence(engine::Node& world, glm::vec3 a, glm::vec3 b, float height) {
    const glm::vec3 up(0.0f, 1.0f, 0.0f);
    glm::vec3 run = b - a;
    // Dropping the height difference keeps the fence level at a's height, even if b lies higher or
    // lower.
    run.y = 0.0f;
    float length = glm::length(run);
    // A fence of no length has no direction: it keeps zero and gets only its first post.
    glm::vec3 dir = math::safe_normalize(run);
    // For a run along +x this points along +z. Swapping a and b turns it round, and with it the
    // side the rails stand on.
    glm::vec3 depth = glm::cross(dir, up);
    // Maps mesh x to the run, y to up and z to the depth. The three columns are perpendicular unit
    // vectors in right-handed order, so the meshes are turned but neither sheared nor mirrored.
    glm::mat3 frame(dir, up, depth);
    MaterialPtr cream = wood(Color::hex("#f6f1e3"), {0.4f, 3.0f, 0.4f});
    bool shadows = !Game::low_spec();

    float ph = 0.8f * height;
    // One picket per full 0.24 m: a 3 m run gives 12.5, so 12 pickets.
    int pickets = std::clamp(static_cast<int>(std::floor(length / 0.24f)), 0, MAX_COUNT);
    auto picket_mm =
        instanced(world, std::make_shared<engine::BoxMesh>(glm::vec3(0.09f, ph, 0.035f)), pickets,
                  false, cream, shadows);
    auto top_mm =
        instanced(world, std::make_shared<engine::PrismMesh>(glm::vec3(0.09f, 0.09f, 0.035f)),
                  pickets, false, cream, false);
    for (int i = 0; i < pickets; ++i) {
        // Half a step of offset centres each picket in its own 0.24 m; the twelve on a 3 m run
        // stand from 0.12 m to 2.76 m.
        glm::vec3 at = a + dir * (0.12f + 0.24f * i);
        // Box meshes are centred on their origin, hence the half height. At a height of 1.3 the
        // picket is 1.04 tall and spans 0.08 to 1.12 above the ground; the prism, 0.09 high, is
        // raised by its own half of 0.045 to rest on top.
        picket_mm->set_instance_transform(i, {frame, at + up * (0.08f + ph * 0.5f)});
        top_mm->set_instance_transform(i, {frame, at + up * (0.08f + ph + 0.045f)});
    }
    // Needed even though the slots are filled: for a run shorter than one step it sets 0 and hides
    // the spare slot from instanced().
    picket_mm->set_visible_instance_count(pickets);
    top_mm->set_visible_instance_count(pickets);

    // The rail's front face lies 0.035 - 0.025 = 0.01 behind the picket centre, while the picket's
    // back is at 0.0175, so the two overlap slightly and leave no gap.
    constexpr float RAIL_BACK = 0.035f;
    glm::vec3 middle = a + dir * (length * 0.5f) + depth * RAIL_BACK;
    // The lower bound keeps the box from having zero width when a and b coincide.
    auto rail = std::make_shared<engine::BoxMesh>(glm::vec3(std::max(length, 0.01f), 0.08f, 0.05f));
    for (float h : {0.35f * height, 0.75f * height}) {
        auto* node = world.make_child<engine::MeshInstance3D>();
        node->set_mesh(rail);
        node->set_material_override(cream);
        node->set_transform({frame, middle + up * h});
        node->set_cast_shadow(false);
    }

    // A post stands at a and then every 2.4 m: 5 m gives three, at 0, 2.4 and 4.8. The end b gets
    // one only when the length is a multiple of 2.4, so a fence that continues from b supplies the
    // corner post itself.
    int posts = std::clamp(static_cast<int>(std::floor(length / 2.4f)) + 1, 1, MAX_COUNT);
    float post_h = height + 0.05f;
    auto post_mm =
        instanced(world, std::make_shared<engine::BoxMesh>(glm::vec3(0.14f, post_h, 0.14f)), posts,
                  false, cream, shadows);
    auto cap_mm = instanced(world, sphere(0.1f, 10), posts, false, cream, false);
    for (int i = 0; i < posts; ++i) {
        glm::vec3 at = a + dir * (2.4f * i) + depth * (RAIL_BACK * 1.5f);
        post_mm->set_instance_transform(i, {frame, at + up * (post_h * 0.5f)});
        // The cap's centre is 0.03 above the post's top and its radius is 0.1, so the ball
        // encloses the top and no gap shows.
        cap_mm->set_instance_transform(i, {frame, at + up * (height + 0.08f)});
    }
    post_mm->set_visible_instance_count(posts);
    cap_mm->set_visible_instance_count(posts);
}

namespace {

// Built once and then shared by later calls. Each blade is a single triangle, so the clump needs a
// double-sided material to be seen from behind.
std::shared_ptr<engine::ArrayMesh> clump_mesh() {
    static std::shared_ptr<engine::ArrayMesh> mesh = [] {
        engine::SurfaceBuilder sb;
        const Color root = Color::hex("#4a8a2c"), tip = Color::hex("#b2e060");
        for (int k = 0; k < 3; ++k) {
            // Blades stand 120 degrees apart. Here d points outwards and p along the blade's
            // width, so the roots are 0.09 apart and the tip leans 0.1 out at a height of 0.24.
            float ang = k * math::TAU / 3.0f + 0.4f;
            glm::vec3 d(std::cos(ang), 0.0f, std::sin(ang));
            glm::vec3 p(-std::sin(ang), 0.0f, std::cos(ang));
            sb.set_color(root);
            // The colour is set before each vertex it belongs to; the change from root to tip
            // makes the gradient along the blade.
            sb.add_vertex(-0.045f * p + 0.02f * d);
            sb.set_color(tip);
            sb.add_vertex(0.1f * d + glm::vec3(0.0f, 0.24f, 0.0f));
            sb.set_color(root);
            sb.add_vertex(0.045f * p + 0.02f * d);
        }
        sb.generate_normals(false);
        auto m = std::make_shared<engine::ArrayMesh>();
        sb.commit(*m);
        return m;
    }();
    return mesh;
}

// Takes its colour from the geometry instead of a tint: clumps carry it in their vertices, flower
// heads per instance. Keys go into the same map as the other materials and must differ from
// theirs.
MaterialPtr vertex_color_material(const std::string& key, float rough, bool double_sided) {
    auto& cache = materials();
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    auto m = std::make_shared<engine::StandardMaterial3D>();
    m->vertex_color_use_as_albedo = true;
    m->vertex_color_is_srgb = true;
    m->roughness = rough;
    m->double_sided = double_sided;
    cache[key] = m;
    return m;
}

}  // namespace

void grass_clumps(engine::Node& world, int count, engine::os::Random& gen,
                  const KeepOut& keep_out) {
    count = std::clamp(count, 0, MAX_COUNT);
    auto mm = instanced(world, clump_mesh(), count, false,
                        vertex_color_material("grass_clumps", 1.0f, true), false);
    int placed_count = 0;
    // Six tries per clump bound the loop, so it ends even if keep_out covers the whole lawn; fewer
    // clumps are placed then.
    for (int tries = 0; tries < count * 6 && placed_count < count; ++tries) {
        float x = uniform(gen, -16.0f, 16.0f);
        float z = uniform(gen, -16.0f, 16.0f);
        // A rejected spot has used two random numbers and an accepted one uses five, so changing
        // keep_out also moves the clumps that follow and whatever draws from gen afterwards.
        if (keep_out.blocks(x, z)) continue;
        float s = uniform(gen, 0.7f, 1.4f);
        float turn = uniform(gen, 0.0f, math::TAU);
        float factor = uniform(gen, 0.8f, 1.3f);
        // The slot number advances only for accepted spots, which keeps the filled slots
        // contiguous from 0 as the visible count requires. Heights range from 0.24 x 0.7 x 0.8,
        // about 0.13, to 0.24 x 1.4 x 1.3, about 0.44.
        mm->set_instance_transform(placed_count++, placed({x, 0.0f, z}, {s, s * factor, s}, turn));
    }
    mm->set_visible_instance_count(placed_count);
}

void flowers(engine::Node& world, engine::os::Random& gen, glm::vec3 center, glm::vec2 half,
             int count, const std::vector<Color>& colors, const KeepOut& keep_out) {
    count = std::clamp(count, 0, MAX_COUNT);
    constexpr float STEM_H = 0.2f;
    auto stems =
        instanced(world, std::make_shared<engine::CylinderMesh>(0.012f, 0.012f, STEM_H, 10), count,
                  false, plain(Color::hex("#4f8a2f"), 1.0f), false);
    auto heads = instanced(world, sphere(0.055f, 10), count, true,
                           vertex_color_material("flower_heads", 0.7f, false), false);
    int placed_count = 0;
    for (int tries = 0; tries < count * 6 && placed_count < count; ++tries) {
        glm::vec3 p =
            center + glm::vec3(uniform(gen, -half.x, half.x), 0.0f, uniform(gen, -half.y, half.y));
        if (keep_out.blocks(p.x, p.z)) continue;
        float h = uniform(gen, 0.14f, 0.26f);
        // Drawn even when there are no colours, so the palette doesn't change where later flowers
        // stand. The empty case must be caught before the modulo, which would divide by zero; it
        // gives white heads.
        uint32_t pick = gen.randi();
        Color c = colors.empty() ? engine::colors::WHITE : colors[pick % colors.size()];
        // Stem and head of one flower share the slot number. The 0.2 m stem is stretched to h, for
        // example by 1.3 for 0.26, and raised by h / 2 so that its foot stays on the ground.
        stems->set_instance_transform(placed_count,
                                      placed(p + glm::vec3(0, h * 0.5f, 0), {1, h / STEM_H, 1}));
        // The flattened head reaches about 0.036 below its centre, which is 0.02 above the stem,
        // so the stem's end is hidden inside it.
        heads->set_instance_transform(placed_count,
                                      placed(p + glm::vec3(0, h + 0.02f, 0), {1, 0.65f, 1}));
        heads->set_instance_color(placed_count, c);
        ++placed_count;
    }
    stems->set_visible_instance_count(placed_count);
    heads->set_visible_instance_count(placed_count);
}

void bush(engine::Node& world, glm::vec3 pos, float radius, engine::os::Random& gen) {
    float r = radius;
    // All three balls dip below pos, this one by 0.1r and the others by 0.15r, so the bush seems
    // to grow out of level ground.
    mesh_at(world, sphere(r), leaves(Color::hex("#4e9a3c")), pos + glm::vec3(0, 0.8f * r, 0),
            {1.1f, 0.9f, 1.0f});
    mesh_at(world, sphere(0.75f * r), leaves(Color::hex("#5fae46")),
            pos + glm::vec3(0.7f * r, 0.6f * r, 0.3f * r));
    mesh_at(world, sphere(0.7f * r), leaves(Color::hex("#437f33")),
            pos + glm::vec3(-0.6f * r, 0.55f * r, -0.4f * r));
    auto berry = sphere(0.05f, 8);
    MaterialPtr red = plain(Color::hex("#e8384f"), 0.5f);
    for (int i = 0; i < 5; ++i) {
        // Separate statements fix the order of the draws; as arguments of one call they could be
        // evaluated in any order. With y from 0 up, the berries stay on the upper half.
        float x = uniform(gen, -1.0f, 1.0f);
        float y = uniform(gen, 0.0f, 0.8f);
        float z = uniform(gen, -1.0f, 1.0f);
        glm::vec3 dir = math::safe_normalize({x, y, z});
        mesh_at(world, berry, red, pos + glm::vec3(0, 0.8f * r, 0) + dir * (1.02f * r),
                glm::vec3(1.0f), glm::vec3(0.0f), false);
    }
}

void rock(engine::Node& world, glm::vec3 pos, float r, float yaw) {
    // The half height is 0.6r and the centre is at 0.35r, so a quarter of r is buried. The wider x
    // axis is what makes the yaw visible.
    mesh_at(world, sphere(r, 12), stone(), pos + glm::vec3(0, 0.35f * r, 0), {1.3f, 0.6f, 1.0f},
            {0.0f, yaw, 0.0f});
}

void patch(engine::Node& world, glm::vec3 pos, float r, Color color) {
    MaterialPtr mat = material("patch:" + color.to_hex(), color, grass_tex(), glm::vec3(0.35f));
    // The disc spans 0.002 to 0.022 above pos, which keeps its faces off a ground plane at that
    // height, where they would flicker.
    mesh_at(world, std::make_shared<engine::CylinderMesh>(r, r, 0.02f, 24), mat,
            pos + glm::vec3(0, 0.012f, 0), {1.0f, 1.0f, 0.75f}, glm::vec3(0.0f), false);
}

void stepping_stones(engine::Node& world, glm::vec3 from, float length, int count) {
    count = std::clamp(count, 0, MAX_COUNT);
    auto disc = std::make_shared<engine::CylinderMesh>(0.45f, 0.45f, 0.04f, 14);
    for (int i = 0; i < count; ++i) {
        // Each stone lies in the middle of its share of the length: 7 m with 7 stones around z = 0
        // gives -3, -2 and so on to 3. A count of 0 skips the loop and so the division.
        float z = from.z - length * 0.5f + length * (i + 0.5f) / count;
        float x = from.x + (i % 2 == 0 ? 0.32f : -0.32f);
        // The height is fixed and from.y is not used: the discs span 0.01 to 0.05. The turn grows
        // by 0.7 radians per stone so that neighbours look different.
        mesh_at(world, disc, stone(), {x, 0.03f, z}, {1.0f, 1.0f, 0.8f}, {0.0f, i * 0.7f, 0.0f},
                false);
    }
}

void canopy(engine::Node& world, glm::vec3 pos, engine::os::Random& gen) {
    MaterialPtr g1 = leaves(Color::hex("#4e9a3c")), g2 = leaves(Color::hex("#5cab44"));
    mesh_at(world, sphere(2.0f, 20), g1, pos, {1.0f, 0.85f, 1.0f});
    mesh_at(world, sphere(1.5f, 16), g2, pos + glm::vec3(1.1f, -0.3f, 0.6f));
    mesh_at(world, sphere(1.4f, 16), g1, pos + glm::vec3(-1.0f, -0.4f, -0.5f));
    mesh_at(world, sphere(1.2f, 16), g2, pos + glm::vec3(0.3f, 1.0f, -0.8f));
    auto apple = sphere(0.13f, 8);
    MaterialPtr red = plain(Color::hex("#e23b3b"), 0.4f);
    for (int i = 0; i < 6; ++i) {
        float x = uniform(gen, -1.0f, 1.0f);
        // The range leans downwards, so most apples hang on the crown's underside.
        float y = uniform(gen, -0.9f, 0.2f);
        float z = uniform(gen, -1.0f, 1.0f);
        glm::vec3 dir = math::safe_normalize({x, y, z});
        // Scaling by the main ball's radius and its 0.85 squash puts the apple's centre on that
        // ball's surface: straight down is 1.7 below pos, not 2.
        mesh_at(world, apple, red, pos + dir * 2.0f * glm::vec3(1.0f, 0.85f, 1.0f), glm::vec3(1.0f),
                glm::vec3(0.0f), false);
    }
}

void clouds(engine::Node& world) {
    // Made anew on each call and not cached, so it doesn't show in material_cache_size(). Alpha
    // transparency is what lets the 0.92 take effect.
    auto white = std::make_shared<engine::StandardMaterial3D>(Color(1.0f, 1.0f, 1.0f, 0.92f));
    white->unshaded = true;
    white->transparency = engine::StandardMaterial3D::Transparency::Alpha;
    struct Puff {
        float r;
        glm::vec3 offset, scale;
    };
    const Puff puffs[] = {{3.0f, {0, 0, 0}, {1.6f, 0.7f, 1.0f}},
                          {2.2f, {3.2f, 0.6f, 0.4f}, {1.2f, 0.8f, 1.0f}},
                          {2.0f, {-3.0f, 0.3f, -0.3f}, {1.3f, 0.7f, 1.0f}}};
    for (glm::vec3 c : {glm::vec3(-14, 26, -30), glm::vec3(18, 28, -22), glm::vec3(4, 24, 32),
                        glm::vec3(-26, 27, 10)})
        for (const Puff& p : puffs)
            mesh_at(world, sphere(p.r, 12), white, c + p.offset, p.scale, glm::vec3(0.0f), false);
}

size_t texture_cache_size() { return textures().size(); }
size_t material_cache_size() { return materials().size(); }

}  // namespace grivvy::yard_look
