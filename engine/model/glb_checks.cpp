// The checks a .glb file passes before the glTF reader parses it: the container's sizes, the
// JSON part's nesting, and every buffer, buffer view and image kept inside the file (the
// reader hands image bytes over by their view without checking it).
#include <cstring>
#include <nlohmann/json.hpp>

#include "engine/io/format.h"
#include "engine/model/internal/model_data.h"

namespace engine::model_detail {

namespace {

constexpr uint32_t GLB_MAGIC = 0x46546C67;  // "glTF"
constexpr uint32_t GLB_VERSION = 2;
constexpr uint32_t CHUNK_JSON = 0x4E4F534A;
constexpr uint32_t CHUNK_BIN = 0x004E4942;
constexpr size_t HEADER = 12, CHUNK_HEADER = 8;

uint32_t u32(std::span<const uint8_t> b, size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;  // the file is little-endian, as is every machine the game runs on
}

bool fail(std::string& error, std::string why) {
    error = std::move(why);
    return false;
}

// The deepest nesting of arrays and objects in a JSON text (strings skipped), and about how
// many values it holds (at least one per comma and per array or object).
struct JsonShape {
    int depth = 0;
    size_t values = 1;
};
JsonShape json_shape(std::span<const uint8_t> text) {
    int depth = 0, deepest = 0;
    size_t values = 1;
    bool in_string = false, escaped = false;
    for (uint8_t c : text) {
        if (in_string) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                in_string = false;
            continue;
        }
        if (c == '"')
            in_string = true;
        else if (c == '[' || c == '{')
            deepest = std::max(deepest, ++depth), ++values;
        else if (c == ']' || c == '}')
            --depth;
        else if (c == ',')
            ++values;
    }
    return {deepest, values};
}

// A whole number field of `o`, or `fallback` when absent; false when it is there but not a
// whole number within 0..max.
bool index_field(const nlohmann::json& o, const char* key, uint64_t max, int64_t& out,
                 int64_t fallback) {
    out = fallback;
    auto it = o.find(key);
    if (it == o.end()) return true;
    if (!it->is_number_integer() && !it->is_number_unsigned()) return false;
    if (it->is_number_integer() && it->get<int64_t>() < 0) return false;
    uint64_t v = it->get<uint64_t>();
    if (v > max) return false;
    out = int64_t(v);
    return true;
}

const nlohmann::json& list(const nlohmann::json& doc, const char* key) {
    static const nlohmann::json empty = nlohmann::json::array();
    auto it = doc.find(key);
    return it != doc.end() && it->is_array() ? *it : empty;
}

}  // namespace

bool split_glb(std::span<const uint8_t> bytes, const ModelLimits& limits, GlbParts& parts,
               std::string& error) {
    if (bytes.size() > limits.max_bytes)
        return fail(error, format("the file is over %d bytes", {limits.max_bytes}));
    if (bytes.size() < HEADER + CHUNK_HEADER)
        return fail(error, "the file is too short for a .glb");
    if (u32(bytes, 0) != GLB_MAGIC) return fail(error, "not a .glb file (no glTF header)");
    if (u32(bytes, 4) != GLB_VERSION)
        return fail(error, format("glTF binary version %d, not 2", {u32(bytes, 4)}));
    const uint64_t length = u32(bytes, 8);
    if (length > bytes.size())
        return fail(error,
                    format("the header says %d bytes, the file has %d", {length, bytes.size()}));
    const uint64_t json_len = u32(bytes, 12);
    if (u32(bytes, 16) != CHUNK_JSON) return fail(error, "the first chunk is not JSON");
    const uint64_t json_end = HEADER + CHUNK_HEADER + json_len;
    if (json_len == 0 || json_end > length)
        return fail(error, "the JSON chunk runs past the end of the file");
    parts.json = bytes.subspan(HEADER + CHUNK_HEADER, size_t(json_len));
    parts.bin = {};
    // The BIN chunk follows the JSON on a 4-byte boundary (a file may leave it out).
    const uint64_t bin_at = (json_end + 3) & ~uint64_t(3);
    if (bin_at + CHUNK_HEADER <= length) {
        const uint64_t bin_len = u32(bytes, size_t(bin_at));
        if (u32(bytes, size_t(bin_at + 4)) != CHUNK_BIN)
            return fail(error, "the second chunk is not BIN");
        if (bin_at + CHUNK_HEADER + bin_len > length)
            return fail(error, "the BIN chunk runs past the end of the file");
        parts.bin = bytes.subspan(size_t(bin_at + CHUNK_HEADER), size_t(bin_len));
    }
    return true;
}

bool check_json(std::span<const uint8_t> json, size_t bin_size, const ModelLimits& limits,
                std::string& error) {
    // Before anything parses it: every value costs the reader a hundred bytes or more.
    const JsonShape shape = json_shape(json);
    if (shape.depth > limits.max_json_depth)
        return fail(error, format("the JSON nests %d deep (at most %d)",
                                  {shape.depth, limits.max_json_depth}));
    if (shape.values > limits.max_json_values)
        return fail(error, format("the JSON holds over %d values", {limits.max_json_values}));
    nlohmann::json doc = nlohmann::json::parse(json.begin(), json.end(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return fail(error, "the JSON part does not parse");

    // Buffers: the first may be the BIN chunk; others must be data URIs (no outside files).
    const nlohmann::json& buffers = list(doc, "buffers");
    std::vector<uint64_t> buffer_size;
    for (size_t i = 0; i < buffers.size(); ++i) {
        const nlohmann::json& b = buffers[i];
        int64_t len = 0;
        if (!b.is_object() || !index_field(b, "byteLength", UINT32_MAX, len, -1) || len < 0)
            return fail(error, format("buffer %d has no valid byteLength", {i}));
        auto uri = b.find("uri");
        if (uri == b.end()) {
            if (i != 0) return fail(error, format("buffer %d has no data", {i}));
            if (uint64_t(len) > bin_size)
                return fail(error, format("buffer 0 wants %d bytes, the BIN chunk has %d",
                                          {len, bin_size}));
        } else if (!uri->is_string() || uri->get<std::string>().rfind("data:", 0) != 0) {
            return fail(error, format("buffer %d names an outside file", {i}));
        }
        buffer_size.push_back(uint64_t(len));
    }

    // Buffer views stay inside their buffers.
    const nlohmann::json& views = list(doc, "bufferViews");
    for (size_t i = 0; i < views.size(); ++i) {
        const nlohmann::json& v = views[i];
        int64_t buffer = 0, offset = 0, len = 0;
        if (!v.is_object() || !index_field(v, "buffer", UINT32_MAX, buffer, -1) || buffer < 0 ||
            size_t(buffer) >= buffer_size.size())
            return fail(error, format("buffer view %d names a missing buffer", {i}));
        if (!index_field(v, "byteOffset", UINT32_MAX, offset, 0) ||
            !index_field(v, "byteLength", UINT32_MAX, len, -1) || len < 0 ||
            uint64_t(offset) + uint64_t(len) > buffer_size[size_t(buffer)])
            return fail(error, format("buffer view %d runs past its buffer", {i}));
    }

    // Images read from a view name one that exists.
    const nlohmann::json& images = list(doc, "images");
    for (size_t i = 0; i < images.size(); ++i) {
        int64_t view = 0;
        if (!images[i].is_object() || !index_field(images[i], "bufferView", UINT32_MAX, view, -1))
            return fail(error, format("image %d has a bad buffer view", {i}));
        if (view >= 0 && size_t(view) >= views.size())
            return fail(error, format("image %d names a missing buffer view", {i}));
        auto uri = images[i].find("uri");
        if (view < 0 && (uri == images[i].end() || !uri->is_string() ||
                         uri->get<std::string>().rfind("data:", 0) != 0))
            return fail(error, format("image %d names an outside file", {i}));
    }

    // What this reader cannot do.
    for (const auto& ext : list(doc, "extensionsRequired"))
        if (ext.is_string())
            return fail(error, "the file needs the extension " + ext.get<std::string>());
    return true;
}

}  // namespace engine::model_detail
