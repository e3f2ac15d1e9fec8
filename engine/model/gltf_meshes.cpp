// Meshes, materials and base colour textures.
#include <algorithm>
#include <cmath>
#include <numeric>

#include "engine/io/format.h"
#include "engine/io/image_codec.h"
#include "engine/model/internal/gltf_reader.h"
#include "engine/scene/image_texture.h"
#include "engine/scene/standard_material3d.h"

namespace engine::model_detail {

namespace {

constexpr int MODE_TRIANGLES = 4;
constexpr int WRAP_CLAMP = 33071;  // CLAMP_TO_EDGE

// glTF colour factors are linear; the engine's material colours are sRGB.
float to_srgb(double linear) {
    // Clamped before the curve, as pow of a negative base would give NaN. A linear 0.5 comes out
    // at about 0.735, and 0.001 takes the straight part to about 0.013.
    float c = std::clamp(float(linear), 0.0f, 1.0f);
    return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
}

// A PNG's size from its header, or 0 x 0 when the bytes are no PNG.
glm::ivec2 png_size(const std::vector<unsigned char>& b) {
    static const uint8_t SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // The 24 bytes are the 8-byte signature, the header chunk's length and type (4 each), then
    // width at 16 and height at 20.
    if (b.size() < 24 || !std::equal(SIGNATURE, SIGNATURE + 8, b.begin())) return {0, 0};
    auto be32 = [&](size_t at) {
        // Widened to 64 bits before shifting, so a top byte of 0x80 or more does not make the size
        // negative; values past INT32_MAX are then capped and fail the caller's size limit.
        return int64_t(b[at]) << 24 | int64_t(b[at + 1]) << 16 | int64_t(b[at + 2]) << 8 |
               b[at + 3];
    };
    int64_t w = be32(16), h = be32(20);
    return {int(std::min<int64_t>(w, INT32_MAX)), int(std::min<int64_t>(h, INT32_MAX))};
}

}  // namespace

// Makes the texture on first request and shares it afterwards. A null result is not an error: the
// material simply goes without a texture. read_materials must have sized textures_ and
// texture_tried_ first.
std::shared_ptr<ImageTexture> GltfReader::texture(int index) {
    if (index < 0 || size_t(index) >= g.textures.size()) return nullptr;
    if (texture_tried_[size_t(index)]) return textures_[size_t(index)];
    // Marked before anything can fail, so a bad image is tried once and later requests get the
    // null still held in textures_.
    texture_tried_[size_t(index)] = true;
    const tinygltf::Texture& t = g.textures[size_t(index)];
    if (t.source < 0 || size_t(t.source) >= g.images.size()) return nullptr;
    // The image's file bytes, as the reader handed them over (PNG only).
    const std::vector<unsigned char>& bytes = g.images[size_t(t.source)].image;
    glm::ivec2 size = png_size(bytes);
    // Checked from the header alone, before decoding, so that an oversized picture does not cost
    // its full pixel memory.
    if (size.x <= 0 || size.y <= 0 || size.x > limits.max_texture_size ||
        size.y > limits.max_texture_size)
        return nullptr;
    std::optional<Image> image = io::decode_png(bytes);
    if (!image) return nullptr;
    auto tex = ImageTexture::create_from_image(std::move(*image), true);
    if (t.sampler >= 0 && size_t(t.sampler) < g.samplers.size()) {
        const tinygltf::Sampler& s = g.samplers[size_t(t.sampler)];
        // One repeat flag covers both axes, so clamping on either turns repeating off. Without a
        // sampler the texture keeps its own default.
        tex->set_repeat(s.wrapS != WRAP_CLAMP && s.wrapT != WRAP_CLAMP);
    }
    textures_[size_t(index)] = tex;
    return tex;
}

// Adds one entry to materials_ for each material of the file, in order, so that a file index can
// be used directly. It has to run before read_meshes, which looks surfaces' materials up there.
bool GltfReader::read_materials() {
    if (g.materials.size() > size_t(limits.max_materials))
        return fail(
            format("%d materials (at most %d)", {g.materials.size(), limits.max_materials}));
    if (g.textures.size() > size_t(limits.max_textures))
        return fail(format("%d textures (at most %d)", {g.textures.size(), limits.max_textures}));
    // Sized before the loop, because texture indexes both arrays without checking their length.
    textures_.assign(g.textures.size(), nullptr);
    texture_tried_.assign(g.textures.size(), false);
    for (const tinygltf::Material& gm : g.materials) {
        auto m = std::make_shared<StandardMaterial3D>();
        const tinygltf::PbrMetallicRoughness& pbr = gm.pbrMetallicRoughness;
        if (pbr.baseColorFactor.size() == 4) {
            const auto& f = pbr.baseColorFactor;
            // Alpha is a coverage value, not a light level, so it is clamped but not put through
            // the sRGB curve.
            m->albedo_color = Color(to_srgb(f[0]), to_srgb(f[1]), to_srgb(f[2]),
                                    std::clamp(float(f[3]), 0.0f, 1.0f));
        }
        m->roughness = std::clamp(float(pbr.roughnessFactor), 0.0f, 1.0f);
        m->metallic = std::clamp(float(pbr.metallicFactor), 0.0f, 1.0f);
        // Only TEXCOORD_0 is read from the meshes, so a texture laid out on another uv set is left
        // off rather than drawn with the wrong coordinates.
        if (pbr.baseColorTexture.index >= 0 && pbr.baseColorTexture.texCoord == 0)
            m->albedo_texture = texture(pbr.baseColorTexture.index);
        if (gm.alphaMode == "BLEND") m->transparency = StandardMaterial3D::Transparency::Alpha;
        m->double_sided = gm.doubleSided;
        materials_.push_back(m);
    }
    return true;
}

// Gives the variant of a material that uses vertex colours, made once and shared by the surfaces
// that need it. The index must be -1 or already checked against materials_.
std::shared_ptr<Material> GltfReader::coloured(int material) {
    // Shifted by one to make room for -1: no material uses slot 0 and material 2 uses slot 3,
    // which is copied from materials_[2].
    const size_t key = size_t(material + 1);  // 0: no material
    if (coloured_.size() <= key) coloured_.resize(key + 1);
    if (!coloured_[key]) {
        // A copy, because surfaces without vertex colours may share the original and must not
        // change. The cast holds because read_materials puts only StandardMaterial3D objects in
        // the list.
        auto m = material >= 0 ? std::make_shared<StandardMaterial3D>(
                                     *static_cast<StandardMaterial3D*>(materials_[key - 1].get()))
                               : std::make_shared<StandardMaterial3D>();
        m->vertex_color_use_as_albedo = true;
        coloured_[key] = std::move(m);
    }
    return coloured_[key];
}

bool GltfReader::read_meshes() {
    if (g.meshes.size() > size_t(limits.max_meshes))
        return fail(format("%d meshes (at most %d)", {g.meshes.size(), limits.max_meshes}));
    // Surfaces are counted over the whole file before any is read, so a file over the limit is
    // refused before its arrays are built.
    size_t primitives = 0;
    for (const tinygltf::Mesh& m : g.meshes) primitives += m.primitives.size();
    if (primitives > size_t(limits.max_primitives))
        return fail(format("%d mesh surfaces (at most %d)", {primitives, limits.max_primitives}));
    for (size_t i = 0; i < g.meshes.size(); ++i) {
        auto mesh = std::make_shared<ArrayMesh>();
        for (const tinygltf::Primitive& p : g.meshes[i].primitives) {
            MeshArrays arrays;
            if (!read_primitive(p, int(i), arrays)) return false;
            // Surfaces that gave nothing to draw, such as points and lines, are passed over
            // without an error.
            if (arrays.empty()) continue;
            std::shared_ptr<Material> material;
            if (p.material >= 0) {
                if (size_t(p.material) >= materials_.size())
                    return fail(format("mesh %d names a missing material", {i}));
                material = materials_[size_t(p.material)];
            }
            // Vertex colours tint the base colour: such surfaces get a copy that uses them.
            if (!arrays.colors.empty()) material = coloured(p.material);
            mesh->add_surface(std::move(arrays), std::move(material));
        }
        // Pushed even when no surface was added, so that positions in out.meshes keep matching the
        // mesh numbers of the file.
        out.meshes.push_back(std::move(mesh));
    }
    return true;
}

// Turns one primitive into the engine's arrays. True with a left empty means skipped; false means
// that the error is set and loading stops. Positions come first because their count is the measure
// for every other attribute and for the index check. f and comps are reused from one attribute to
// the next.
bool GltfReader::read_primitive(const tinygltf::Primitive& p, int mesh, MeshArrays& a) {
    // Points and lines are not drawn.
    if ((p.mode < 0 ? MODE_TRIANGLES : p.mode) != MODE_TRIANGLES) return true;
    const std::string what = format("mesh %d", {mesh});
    auto attribute = [&](const char* name) {
        auto it = p.attributes.find(name);
        return it == p.attributes.end() ? -1 : it->second;
    };
    std::vector<float> f;
    int comps = 0;

    // Positions, and every other attribute one per position.
    if (attribute("POSITION") < 0) return fail(what + " has a surface without positions");
    if (!floats(attribute("POSITION"), {3}, f, comps, what + " positions")) return false;
    const size_t n = f.size() / 3;
    // A running total over all primitives of the file, not a limit for each one; an accessor used
    // by two primitives counts twice.
    vertices_ += int64_t(n);
    if (vertices_ > limits.max_vertices)
        return fail(format("more than %d vertices", {limits.max_vertices}));
    for (size_t i = 0; i < n; ++i) a.positions.emplace_back(f[i * 3], f[i * 3 + 1], f[i * 3 + 2]);
    auto same_count = [&](size_t count, const char* name) {
        // Relies on fail returning false, so the message is built only on a mismatch and the
        // result can be used straight in the conditions below.
        return count == n || fail(format("%s: %d %s for %d vertices", {what, count, name, n}));
    };
    if (int acc = attribute("NORMAL"); acc >= 0) {
        if (!floats(acc, {3}, f, comps, what + " normals") || !same_count(f.size() / 3, "normals"))
            return false;
        for (size_t i = 0; i < n; ++i) a.normals.emplace_back(f[i * 3], f[i * 3 + 1], f[i * 3 + 2]);
    }
    if (int acc = attribute("TEXCOORD_0"); acc >= 0) {
        if (!floats(acc, {2}, f, comps, what + " uvs") || !same_count(f.size() / 2, "uvs"))
            return false;
        for (size_t i = 0; i < n; ++i) a.uvs.emplace_back(f[i * 2], f[i * 2 + 1]);
    }
    if (int acc = attribute("COLOR_0"); acc >= 0) {
        if (!floats(acc, {3, 4}, f, comps, what + " colours") ||
            !same_count(f.size() / size_t(comps), "colours"))
            return false;
        for (size_t i = 0; i < n; ++i) {
            const float* c = &f[i * size_t(comps)];
            // Three-number colours have no alpha and count as opaque.
            a.colors.emplace_back(c[0], c[1], c[2], comps == 4 ? c[3] : 1.0f);
        }
    }
    const int joints_acc = attribute("JOINTS_0"), weights_acc = attribute("WEIGHTS_0");
    // Skinning needs both attributes; with only one of them the surface is read as unskinned.
    if (joints_acc >= 0 && weights_acc >= 0) {
        std::vector<uint32_t> j;
        if (!uints(joints_acc, 4, j, what + " joints") || !same_count(j.size() / 4, "joints") ||
            !floats(weights_acc, {4}, f, comps, what + " weights") ||
            !same_count(f.size() / 4, "weights"))
            return false;
        for (size_t i = 0; i < n; ++i) {
            // Negative weights are dropped to zero before summing, so they cannot cancel positive
            // ones.
            glm::vec4 w(std::max(f[i * 4], 0.0f), std::max(f[i * 4 + 1], 0.0f),
                        std::max(f[i * 4 + 2], 0.0f), std::max(f[i * 4 + 3], 0.0f));
            glm::u16vec4 joint;
            for (int c = 0; c < 4; ++c) {
                // Joints past any skin are checked where a node binds the mesh to its skin.
                joint[c] = uint16_t(std::min<uint32_t>(j[i * 4 + size_t(c)], UINT16_MAX));
                // A slot without weight has no influence, so whatever joint number the file left
                // in it is replaced by 0.
                if (w[c] == 0.0f) joint[c] = 0;
            }
            float sum = w.x + w.y + w.z + w.w;
            // Scaled to add up to 1: (2, 1, 1, 0) becomes (0.5, 0.25, 0.25, 0). When there is no
            // weight to speak of, the vertex follows its first joint fully, instead of dividing by
            // nearly zero.
            a.weights.push_back(sum > 1e-6f ? w / sum : glm::vec4(1, 0, 0, 0));
            a.joints.push_back(joint);
        }
    }

    // Triangles, each turned to the engine's clockwise front faces.
    std::vector<uint32_t> idx;
    if (p.indices >= 0) {
        if (!uints(p.indices, 1, idx, what + " indices")) return false;
    } else {
        // Without indices the vertices are taken in order: 0, 1, 2 is the first triangle.
        idx.resize(n);
        std::iota(idx.begin(), idx.end(), 0u);
    }
    // Drops a last incomplete triangle, so 8 indices become 6. The loops below read three at a
    // time and depend on it.
    idx.resize(idx.size() - idx.size() % 3);
    indices_ += int64_t(idx.size());
    if (indices_ > limits.max_indices)
        return fail(format("more than %d indices", {limits.max_indices}));
    // Must come before the triangles are added and the normals summed, since positions and normals
    // are indexed with these values unchecked.
    for (uint32_t v : idx)
        if (v >= n) return fail(format("%s: an index past its %d vertices", {what, n}));
    a.indices.reserve(idx.size());
    // glTF front faces are counter-clockwise; swapping the last two corners turns 0, 1, 2 into 0,
    // 2, 1.
    for (size_t i = 0; i < idx.size(); i += 3) a.add_triangle(idx[i], idx[i + 2], idx[i + 1]);

    // Smooth normals where the file has none.
    if (a.normals.empty()) {
        a.normals.assign(n, glm::vec3(0.0f));
        for (size_t i = 0; i < idx.size(); i += 3) {
            const glm::vec3 &p0 = a.positions[idx[i]], &p1 = a.positions[idx[i + 1]],
                            &p2 = a.positions[idx[i + 2]];
            // Uses the file's own order in idx, not the swapped one, so the normal points out of
            // the front face. It is left unnormalized: its length is twice the triangle's area, so
            // larger faces weigh more in the sum.
            glm::vec3 face = glm::cross(p1 - p0, p2 - p0);
            for (int k = 0; k < 3; ++k) a.normals[idx[i + size_t(k)]] += face;
        }
        for (glm::vec3& v : a.normals) {
            float len = glm::length(v);
            // Vertices that no triangle uses, or whose faces have no area or cancel out, have no
            // direction to normalize and get straight up.
            v = len > 1e-12f ? v / len : glm::vec3(0, 1, 0);
        }
    }
    return true;
}

}  // namespace engine::model_detail
