#include "engine/io/image_codec.h"

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string_view>

#include "engine/io/files.h"

namespace engine::io {
namespace {

// A decoded image may not claim more pixels than this (a hostile header must not make us
// allocate gigabytes).
constexpr uint64_t MAX_DECODED_PIXELS = 16384ull * 16384ull;
// Every PNG file begins with these bytes. The decoder library also reads other formats, some
// of which have no signature at all: a 53-byte "TGA" header could make it spend seconds
// filling a 400 MB image from nothing.
constexpr uint8_t PNG_SIGNATURE[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
// Deflate never expands data more than this many times (zlib's own figure).
constexpr uint64_t MAX_DEFLATE_RATIO = 1032;

void append_bytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    const auto* bytes = static_cast<const uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

uint32_t be32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// Whether a PNG's chunks, up to its end chunk, fit in its bytes and its compressed data could
// hold the pixels its header claims. The decoder reserves memory from those numbers before it
// reads the data, so a file of a hundred bytes could otherwise make it allocate gigabytes. (It
// decodes nothing without an end chunk either.)
bool png_sizes_plausible(std::span<const uint8_t> bytes) {
    constexpr size_t CHUNK_FRAME = 12;  // length, type, checksum
    uint64_t pixel_bits = 0, compressed = 0;
    bool header = false;
    for (size_t at = sizeof PNG_SIGNATURE; bytes.size() - at >= CHUNK_FRAME;) {
        const uint32_t length = be32(&bytes[at]);
        if (length > bytes.size() - at - CHUNK_FRAME) return false;
        const std::string_view type(reinterpret_cast<const char*>(&bytes[at + 4]), 4);
        const uint8_t* body = &bytes[at + 8];
        if (type == "IHDR" && length >= 13 && !header) {
            const uint64_t pixels = uint64_t{be32(body)} * be32(body + 4);
            if (pixels > MAX_DECODED_PIXELS) return false;
            const uint8_t depth = body[8], colour = body[9];
            const int samples = colour == 2 ? 3 : colour == 4 ? 2 : colour == 6 ? 4 : 1;
            pixel_bits = pixels * samples * depth;
            header = true;
        } else if (type == "IDAT") {
            compressed += length;
        } else if (type == "IEND") {
            return header && pixel_bits / 8 <= compressed * MAX_DEFLATE_RATIO;
        }
        at += CHUNK_FRAME + length;
    }
    return false;
}

}  // namespace

std::vector<uint8_t> encode_png(const Image& image) {
    std::vector<uint8_t> out;
    if (image.empty()) return out;
    int ok =
        stbi_write_png_to_func(append_bytes, &out, image.width(), image.height(), Image::CHANNELS,
                               image.pixels().data(), image.width() * Image::CHANNELS);
    if (!ok) out.clear();
    return out;
}

bool save_png(const std::filesystem::path& path, const Image& image) {
    std::vector<uint8_t> png = encode_png(image);
    if (png.empty()) return false;
    return write_file_atomic(
        path, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
}

std::vector<uint8_t> encode_jpeg(const Image& image, int quality) {
    std::vector<uint8_t> out;
    if (image.empty()) return out;
    int ok =
        stbi_write_jpg_to_func(append_bytes, &out, image.width(), image.height(), Image::CHANNELS,
                               image.pixels().data(), std::clamp(quality, 1, 100));
    if (!ok) out.clear();
    return out;
}

std::optional<Image> decode_png(std::span<const uint8_t> bytes, int max_side) {
    if (bytes.size() < sizeof PNG_SIGNATURE || bytes.size() > 0x7fffffffu ||
        !std::equal(std::begin(PNG_SIGNATURE), std::end(PNG_SIGNATURE), bytes.begin()) ||
        !png_sizes_plausible(bytes))
        return std::nullopt;
    int len = static_cast<int>(bytes.size());
    int w = 0, h = 0, comp = 0;
    if (!stbi_info_from_memory(bytes.data(), len, &w, &h, &comp)) return std::nullopt;
    // A hostile header must not make us allocate more than the largest image.
    const int side = std::min(max_side, Image::MAX_SIZE);
    if (w <= 0 || h <= 0 || w > side || h > side) return std::nullopt;
    stbi_uc* data = stbi_load_from_memory(bytes.data(), len, &w, &h, &comp, Image::CHANNELS);
    if (!data) return std::nullopt;
    Image img(w, h);
    std::memcpy(img.pixels().data(), data, img.pixels().size());
    stbi_image_free(data);
    return img;
}

std::string base64_encode(std::span<const uint8_t> bytes) {
    static const char* ALPHABET =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        out += ALPHABET[(v >> 18) & 63];
        out += ALPHABET[(v >> 12) & 63];
        out += ALPHABET[(v >> 6) & 63];
        out += ALPHABET[v & 63];
    }
    size_t rest = bytes.size() - i;
    if (rest > 0) {
        uint32_t v = bytes[i] << 16;
        if (rest == 2) v |= bytes[i + 1] << 8;
        out += ALPHABET[(v >> 18) & 63];
        out += ALPHABET[(v >> 12) & 63];
        out += rest == 2 ? ALPHABET[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::optional<std::vector<uint8_t>> base64_decode(std::string_view text) {
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    std::vector<uint8_t> out;
    out.reserve(text.size() / 4 * 3);
    uint32_t acc = 0;
    int held = 0;     // sextets in `acc`
    int padding = 0;  // '=' seen; only more padding and white space may follow
    for (char c : text) {
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
        if (c == '=') {
            ++padding;
            continue;
        }
        int v = value(c);
        if (v < 0 || padding > 0) return std::nullopt;
        acc = (acc << 6) | static_cast<uint32_t>(v);
        if (++held == 4) {
            out.push_back(static_cast<uint8_t>(acc >> 16));
            out.push_back(static_cast<uint8_t>(acc >> 8));
            out.push_back(static_cast<uint8_t>(acc));
            acc = 0;
            held = 0;
        }
    }
    // A last group of one sextet holds no whole byte; padding must complete the group.
    if (held == 1) return std::nullopt;
    if (padding > 0 && held + padding != 4) return std::nullopt;
    if (held == 2) {
        out.push_back(static_cast<uint8_t>(acc >> 4));
    } else if (held == 3) {
        out.push_back(static_cast<uint8_t>(acc >> 10));
        out.push_back(static_cast<uint8_t>(acc >> 2));
    }
    return out;
}

}  // namespace engine::io
