/*
 * Builds a small glTF model by hand and packs it into a .glb container. skinned_quad() fills a
 * Writer, whose calls append bytes to one buffer and list them in the JSON. The objects are linked
 * by index, so the order of those calls decides the numbering. pack() pads the binary part and
 * leaves the header and chunks to pack_raw().
 */
#include "support/glb_builder.h"

#include <cmath>
#include <cstring>
#include <glm/gtc/quaternion.hpp>

#include "engine/io/image_codec.h"

namespace test_glb {

namespace {

constexpr int FLOAT = 5126, UBYTE = 5121, USHORT = 5123;

struct Writer {
    nlohmann::json doc = nlohmann::json::object();
    std::vector<uint8_t> bin;

    // Pads before taking the offset, because glTF wants accessor data aligned to its component
    // size and the PNG may end at any byte. Returns the new view's index.
    int view(const void* data, size_t bytes) {
        while (bin.size() % 4) bin.push_back(0);
        size_t at = bin.size();
        bin.resize(at + bytes);
        std::memcpy(bin.data() + at, data, bytes);
        doc["bufferViews"].push_back({{"buffer", 0}, {"byteOffset", at}, {"byteLength", bytes}});
        return int(doc["bufferViews"].size() - 1);
    }
    template <class T>
    int accessor(const std::vector<T>& values, size_t comps, int component, const char* type) {
        // The values are flat, so the count is of elements, not numbers: 12 floats as VEC3 give 4.
        int v = view(values.data(), values.size() * sizeof(T));
        doc["accessors"].push_back({{"bufferView", v},
                                    {"componentType", component},
                                    {"count", values.size() / comps},
                                    {"type", type}});
        return int(doc["accessors"].size() - 1);
    }
};

}  // namespace

Parts skinned_quad() {
    Writer w;
    w.doc["asset"] = {{"version", "2.0"}};
    w.doc["scene"] = 0;
    w.doc["scenes"] = {{{"nodes", {0}}}};
    w.doc["nodes"] = {
        {{"name", "Armature"}, {"children", {1, 3}}},
        {{"name", "BoneA"}, {"children", {2}}},
        {{"name", "BoneB"}, {"translation", {0.0, 1.0, 0.0}}},
        {{"name", "Quad"}, {"mesh", 0}, {"skin", 0}},
    };
    std::vector<float> pos = {-0.5f, 0, 0, 0.5f, 0, 0, -0.5f, 2, 0, 0.5f, 2, 0};
    std::vector<float> nrm = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
    std::vector<float> uv = {0, 1, 1, 1, 0, 0, 1, 0};
    // These index the skin's joints list {1, 2}, not the nodes: 0 is BoneA, for the two lower
    // corners, and 1 is BoneB.
    std::vector<uint8_t> joints = {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    std::vector<float> weights = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    std::vector<uint16_t> idx = {0, 1, 2, 2, 1, 3};
    // Braced lists are evaluated left to right, so these become accessors 0 to 4 and the indices
    // 5.
    nlohmann::json attributes = {
        {"POSITION", w.accessor(pos, 3, FLOAT, "VEC3")},
        {"NORMAL", w.accessor(nrm, 3, FLOAT, "VEC3")},
        {"TEXCOORD_0", w.accessor(uv, 2, FLOAT, "VEC2")},
        {"JOINTS_0", w.accessor(joints, 4, UBYTE, "VEC4")},
        {"WEIGHTS_0", w.accessor(weights, 4, FLOAT, "VEC4")},
    };
    int indices = w.accessor(idx, 1, USHORT, "SCALAR");
    w.doc["meshes"] = {
        {{"primitives", {{{"attributes", attributes}, {"indices", indices}, {"material", 0}}}}}};

    engine::Image texture(2, 2, engine::Color(1.0f, 0.5f, 0.25f, 1.0f));
    std::vector<uint8_t> png = engine::io::encode_png(texture);
    // The image takes buffer view 6 without an accessor, so the numbers part from here: the bind
    // matrices are accessor 6 on view 7.
    w.doc["images"] = {{{"bufferView", w.view(png.data(), png.size())}, {"mimeType", "image/png"}}};
    w.doc["textures"] = {{{"source", 0}}};
    w.doc["materials"] = {{{"pbrMetallicRoughness",
                            {{"baseColorFactor", {1.0, 1.0, 1.0, 1.0}},
                             {"baseColorTexture", {{"index", 0}}},
                             {"metallicFactor", 0.0}}}}};

    // BoneB's bind place is y = 1.
    std::vector<float> ibm = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0,  0, 1,
                              1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1, 0, 1};
    // The matrices are stored by columns, with the translation in the last four numbers of each
    // 16. The -1 cancels BoneB's y = 1 at rest.
    w.doc["skins"] = {
        {{"joints", {1, 2}}, {"inverseBindMatrices", w.accessor(ibm, 16, FLOAT, "MAT4")}}};

    std::vector<float> times = {0.0f, 1.0f};
    // The keys are BoneB's whole local translation, not offsets from rest. BoneA's turn carries
    // BoneB along: at 1 s the corner (0.5, 2) is lifted to (0.5, 3) and turned to (-3, 0.5).
    std::vector<float> lift = {0, 1, 0, 0, 2, 0};
    std::vector<float> turn_times = {0.0f, 0.5f};
    const float s = std::sqrt(0.5f);
    // Quaternions as x, y, z, w. The sine and cosine of 45 degrees are both s, which gives 90
    // degrees about z.
    std::vector<float> turns = {0, 0, 0, 1, 0, 0, s, s};
    int t_in = w.accessor(times, 1, FLOAT, "SCALAR"), t_out = w.accessor(lift, 3, FLOAT, "VEC3");
    int r_in = w.accessor(turn_times, 1, FLOAT, "SCALAR"),
        r_out = w.accessor(turns, 4, FLOAT, "VEC4");
    w.doc["animations"] = {{{"name", "Lift"},
                            {"samplers",
                             {{{"input", t_in}, {"output", t_out}},
                              {{"input", r_in}, {"output", r_out}, {"interpolation", "STEP"}}}},
                            {"channels",
                             {{{"sampler", 0}, {"target", {{"node", 2}, {"path", "translation"}}}},
                              {{"sampler", 1}, {"target", {{"node", 1}, {"path", "rotation"}}}}}}}};
    while (w.bin.size() % 4) w.bin.push_back(0);
    // Set last, since each view() call makes the buffer longer.
    w.doc["buffers"] = {{{"byteLength", w.bin.size()}}};
    return {w.doc, w.bin};
}

std::vector<uint8_t> pack_raw(const std::string& json_in, const std::vector<uint8_t>& bin) {
    // The JSON is padded with spaces, which a parser skips. The binary chunk goes out at its given
    // size, so padding it is left to pack().
    std::string json = json_in;
    while (json.size() % 4) json += ' ';
    std::vector<uint8_t> out;
    // Writes the low byte first, whatever the host's byte order.
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
    };
    // 12 bytes of header, then 8 before each chunk: 5 bytes of JSON padded to 8 and 4 of binary
    // make 12 + 8 + 8 + 8 + 4 = 40.
    size_t total = 12 + 8 + json.size() + (bin.empty() ? 0 : 8 + bin.size());
    u32(0x46546C67);
    u32(2);
    u32(uint32_t(total));
    u32(uint32_t(json.size()));
    u32(0x4E4F534A);
    out.insert(out.end(), json.begin(), json.end());
    if (!bin.empty()) {
        u32(uint32_t(bin.size()));
        u32(0x004E4942);
        out.insert(out.end(), bin.begin(), bin.end());
    }
    return out;
}

std::vector<uint8_t> pack(const nlohmann::json& doc, const std::vector<uint8_t>& bin) {
    std::vector<uint8_t> padded = bin;
    while (padded.size() % 4) padded.push_back(0);
    return pack_raw(doc.dump(), padded);
}

}  // namespace test_glb
