// The fox as a binary glTF 2.0 file: one JSON chunk, one BIN chunk holding every array, the
// texture and the clips' keys.
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <nlohmann/json.hpp>

#include "engine/io/image_codec.h"
#include "engine/scene/noise.h"
#include "fox_model.h"

namespace fox {

namespace {

using Json = nlohmann::ordered_json;

// Component and target codes as glTF defines them; they go into the JSON as plain numbers.
constexpr int FLOAT = 5126, UBYTE = 5121, USHORT = 5123, UINT = 5125;
constexpr int ARRAY_BUFFER = 34962, ELEMENT_BUFFER = 34963;
// Nodes 0, 1 and 2 are the fox, its armature and its mesh, so bone i is node 3 + i. Children
// lists, skin joints and animation targets all use this sum, so a new node before the bones must
// raise it.
constexpr int BONE_NODE = 3;  // node index of the first bone

// Grows the JSON and the binary data together. The indices it hands out are positions in
// "bufferViews" and "accessors", so entries may only be appended: removing or reordering one would
// break references already written.
class Writer {
  public:
    Json doc;
    std::vector<uint8_t> bin;

    // Adds bytes as a buffer view; returns its index.
    int view(const void* data, size_t bytes, int target = 0) {
        while (bin.size() % 4) bin.push_back(0);
        // Taken after the padding, so each view starts on a multiple of four, as float data needs.
        // A 6-byte view at 0 is followed by two zero bytes and the next one starts at 8;
        // byteLength stays 6.
        size_t at = bin.size();
        bin.resize(at + bytes);
        std::memcpy(bin.data() + at, data, bytes);
        Json v = {{"buffer", 0}, {"byteOffset", at}, {"byteLength", bytes}};
        if (target) v["target"] = target;
        // The first push_back turns the still missing (null) entry into an array.
        doc["bufferViews"].push_back(v);
        return int(doc["bufferViews"].size() - 1);
    }
    // The elements are copied as they lie in memory and no stride is written, so T must be tightly
    // packed and match component and type: vec3 with FLOAT and "VEC3", for instance. The keys of
    // extra, such as min and max, are added to the accessor.
    template <class T>
    int accessor(const std::vector<T>& data, int component, const char* type, int target = 0,
                 bool normalized = false, Json extra = Json::object()) {
        int v = view(data.data(), data.size() * sizeof(T), target);
        Json a = {{"bufferView", v},
                  {"componentType", component},
                  {"count", data.size()},
                  {"type", type}};
        if (normalized) a["normalized"] = true;
        for (auto& [k, val] : extra.items()) a[k] = val;
        doc["accessors"].push_back(a);
        return int(doc["accessors"].size() - 1);
    }
};

}  // namespace

std::vector<uint8_t> fur_png() {
    // The fixed settings and seed keep the texture the same on every run.
    engine::Noise noise;
    noise.type = engine::Noise::Type::SimplexSmooth;
    noise.seed = 11;
    noise.frequency = 0.09f;
    noise.octaves = 3;
    const int size = 64;
    std::vector<float> v = noise.seamless_values(size, size);
    engine::Image image(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // A noise value of 0.5 gives g = 0.9, stored as 0.9, 0.873, 0.846: a slightly warm
            // grey.
            float g = 0.8f + 0.2f * v[size_t(y * size + x)];
            image.set_pixel(x, y, engine::Color(g, g * 0.97f, g * 0.94f, 1.0f));
        }
    return engine::io::encode_png(image);
}

std::vector<uint8_t> write_glb() {
    Writer w;
    w.doc["asset"] = {{"version", "2.0"}, {"generator", "grivvy tools/fox_model"}};
    w.doc["scene"] = 0;
    w.doc["scenes"] = Json::array({{{"name", "Fox"}, {"nodes", {0}}}});

    // Nodes: the fox, its armature and mesh, then one node per bone.
    const auto& bs = bones();
    Json nodes = Json::array();
    nodes.push_back({{"name", "Fox"}, {"children", {1, 2}}});
    // Only bone 0 hangs from the armature, so it has to be the one bone without a parent; another
    // root would be in no node's children.
    nodes.push_back({{"name", "Armature"}, {"children", {BONE_NODE}}});
    nodes.push_back({{"name", "FoxMesh"}, {"mesh", 0}, {"skin", 0}});
    for (size_t i = 0; i < bs.size(); ++i) {
        Json n = {{"name", bs[i].name}};
        // Plain subtraction is enough because no bone is turned at rest. A head at (0, 0.5, 0.1)
        // under a parent at (0, 0.4, 0) gives the step (0, 0.1, 0.1).
        glm::vec3 t = bs[i].parent >= 0 ? bs[i].head - bs[size_t(bs[i].parent)].head : bs[i].head;
        // A node without a translation stands at zero by default, so a zero step can be left out.
        if (t != glm::vec3(0.0f)) n["translation"] = {t.x, t.y, t.z};
        Json children = Json::array();
        for (size_t c = 0; c < bs.size(); ++c)
            if (bs[c].parent == int(i)) children.push_back(BONE_NODE + int(c));
        // glTF does not allow an empty children array, so a leaf bone gets none.
        if (!children.empty()) n["children"] = children;
        nodes.push_back(n);
    }
    w.doc["nodes"] = nodes;

    // The mesh.
    const Mesh m = build_mesh();
    // Starts inside out, so the first vertex sets both corners. glTF requires min and max on
    // POSITION.
    glm::vec3 lo(1e9f), hi(-1e9f);
    for (const glm::vec3& p : m.positions) lo = glm::min(lo, p), hi = glm::max(hi, p);
    Json attributes;
    attributes["POSITION"] = w.accessor(m.positions, FLOAT, "VEC3", ARRAY_BUFFER, false,
                                        {{"min", {lo.x, lo.y, lo.z}}, {"max", {hi.x, hi.y, hi.z}}});
    attributes["NORMAL"] = w.accessor(m.normals, FLOAT, "VEC3", ARRAY_BUFFER);
    attributes["TEXCOORD_0"] = w.accessor(m.uvs, FLOAT, "VEC2", ARRAY_BUFFER);
    attributes["COLOR_0"] = w.accessor(m.colors, FLOAT, "VEC4", ARRAY_BUFFER);
    attributes["JOINTS_0"] = w.accessor(m.joints, UBYTE, "VEC4", ARRAY_BUFFER);
    attributes["WEIGHTS_0"] = w.accessor(m.weights, FLOAT, "VEC4", ARRAY_BUFFER);
    int indices = 0;
    // With 65535 vertices the highest index is 65534, which still fits 16 bits and stays clear of
    // 65535, the value glTF keeps out of index data.
    if (m.positions.size() <= 65535) {
        std::vector<uint16_t> shorts(m.indices.begin(), m.indices.end());
        indices = w.accessor(shorts, USHORT, "SCALAR", ELEMENT_BUFFER);
    } else {
        indices = w.accessor(m.indices, UINT, "SCALAR", ELEMENT_BUFFER);
    }
    w.doc["meshes"] = Json::array(
        {{{"name", "Fox"},
          {"primitives",
           Json::array({{{"attributes", attributes}, {"indices", indices}, {"material", 0}}})}}});

    // Fur: the texture times the vertex colours.
    std::vector<uint8_t> png = fur_png();
    // The PNG goes into the same binary data, but its view has no target, since it holds neither
    // vertices nor indices.
    w.doc["images"] = Json::array({{{"name", "fur"},
                                    {"mimeType", "image/png"},
                                    {"bufferView", w.view(png.data(), png.size())}}});
    w.doc["samplers"] = Json::array(
        {{{"magFilter", 9729}, {"minFilter", 9987}, {"wrapS", 10497}, {"wrapT", 10497}}});
    w.doc["textures"] = Json::array({{{"source", 0}, {"sampler", 0}}});
    w.doc["materials"] = Json::array({{{"name", "Fur"},
                                       {"pbrMetallicRoughness",
                                        {{"baseColorFactor", {1.0, 1.0, 1.0, 1.0}},
                                         {"baseColorTexture", {{"index", 0}}},
                                         {"metallicFactor", 0.0},
                                         {"roughnessFactor", 0.9}}}}});

    // The skin: each bone's inverse bind matrix undoes its rest place (rest turns are zero).
    std::vector<glm::mat4> ibm;
    Json joints = Json::array();
    for (size_t i = 0; i < bs.size(); ++i) {
        // Matrix i and joint i must describe the same bone, because a vertex's joint number picks
        // from both lists. A head at (0, 0.4, 0) gives a shift of (0, -0.4, 0).
        ibm.push_back(glm::translate(glm::mat4(1.0f), -bs[i].head));
        joints.push_back(BONE_NODE + int(i));
    }
    w.doc["skins"] = Json::array({{{"name", "FoxSkin"},
                                   {"inverseBindMatrices", w.accessor(ibm, FLOAT, "MAT4")},
                                   {"joints", joints},
                                   {"skeleton", BONE_NODE}}});

    // The clips.
    Json animations = Json::array();
    for (const Clip& clip : build_clips()) {
        Json samplers = Json::array(), channels = Json::array();
        for (const Track& t : clip.tracks) {
            const bool rotation = t.path == Track::Path::Rotation;
            // Each track needs at least one key, and its times must ascend, because the first and
            // last are written as the accessor's min and max.
            int input = w.accessor(t.times, FLOAT, "SCALAR", 0, false,
                                   {{"min", {t.times.front()}}, {"max", {t.times.back()}}});
            int output = 0;
            if (rotation) {
                output = w.accessor(t.values, FLOAT, "VEC4");
            } else {
                std::vector<glm::vec3> v3;
                // Translation keys drop their unused w, as glTF expects three numbers there;
                // rotations keep all four in x y z w order.
                for (const glm::vec4& v : t.values) v3.emplace_back(v);
                output = w.accessor(v3, FLOAT, "VEC3");
            }
            samplers.push_back({{"input", input},
                                {"output", output},
                                {"interpolation", t.step ? "STEP" : "LINEAR"}});
            // Sampler numbers count within one animation, and this track's sampler was pushed just
            // before, so it is the last.
            channels.push_back({{"sampler", samplers.size() - 1},
                                {"target",
                                 {{"node", BONE_NODE + t.bone},
                                  {"path", rotation ? "rotation" : "translation"}}}});
        }
        animations.push_back({{"name", clip.name}, {"samplers", samplers}, {"channels", channels}});
    }
    w.doc["animations"] = animations;

    while (w.bin.size() % 4) w.bin.push_back(0);
    // Read after the padding, so this length equals that of the BIN chunk below. It must also be
    // set before the JSON is dumped.
    w.doc["buffers"] = Json::array({{{"byteLength", w.bin.size()}}});

    // The container: header, JSON chunk (padded with blanks), BIN chunk.
    std::string json = w.doc.dump();
    while (json.size() % 4) json += ' ';
    std::vector<uint8_t> out;
    // Writes the lowest byte first, whatever the machine's own order: 2 becomes 02 00 00 00.
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
    };
    // 12 bytes of header and 8 before each chunk's data: 1000 bytes of JSON and 5000 of binary
    // make 6028. Both sizes already include their padding.
    const uint32_t total = uint32_t(12 + 8 + json.size() + 8 + w.bin.size());
    u32(0x46546C67);
    u32(2);
    u32(total);
    u32(uint32_t(json.size()));
    u32(0x4E4F534A);
    out.insert(out.end(), json.begin(), json.end());
    u32(uint32_t(w.bin.size()));
    u32(0x004E4942);
    out.insert(out.end(), w.bin.begin(), w.bin.end());
    return out;
}

}  // namespace fox
