// The image decoder: the bytes as an image file. A decoded image is valid RGBA, and encoded
// as PNG it decodes back to the same pixels.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/io/image_codec.h"
#include "fuzz/support/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::optional<engine::Image> image = engine::io::decode_png(std::span(data, size));
    if (!image) return 0;
    fuzz::require(
        !image->empty() && image->pixels().size() ==
                               size_t(image->width()) * image->height() * engine::Image::CHANNELS,
        "a decoded image is whole RGBA");
    std::vector<uint8_t> png = engine::io::encode_png(*image);
    fuzz::require(!png.empty(), "a decoded image encodes");
    std::optional<engine::Image> back = engine::io::decode_png(png);
    fuzz::require(
        back && back->width() == image->width() && back->height() == image->height() &&
            std::equal(back->pixels().begin(), back->pixels().end(), image->pixels().begin()),
        "the encoded image decodes to the same pixels");
    return 0;
}
