#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/image.h"

/// Image files and their text form: PNG and JPEG encoding, PNG decoding, base64. Failures are
/// reported by the result, never thrown.
namespace engine::io {

/// PNG bytes of an image (RGBA); empty for an empty image.
std::vector<uint8_t> encode_png(const Image& image);
/// Writes the PNG through `write_file_atomic`; false when encoding or writing fails.
bool save_png(const std::filesystem::path& path, const Image& image);
/// JPEG bytes at `quality` 1..100 (clamped); alpha is dropped. Empty for an empty image.
std::vector<uint8_t> encode_jpeg(const Image& image, int quality);
/// The image in a PNG file's bytes as RGBA; none when the bytes are not a readable PNG (other
/// image formats included), or it is wider or taller than `max_side` pixels (at most
/// `Image::MAX_SIZE`), refused from its header before anything is decoded.
std::optional<Image> decode_png(std::span<const uint8_t> bytes, int max_side = Image::MAX_SIZE);

/// Standard base64 (RFC 4648 alphabet, '=' padding).
std::string base64_encode(std::span<const uint8_t> bytes);
/// Decodes standard base64; white space and missing padding are accepted. None on any other
/// character or a truncated group.
std::optional<std::vector<uint8_t>> base64_decode(std::string_view text);

}  // namespace engine::io
