#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include "engine/io/files.h"
#include "engine/io/image_codec.h"
#include "engine/io/paths.h"
#include "support/temp_dir.h"

using namespace engine;

namespace {
Image gradient(int w, int h) {
    Image img(w, h);
    std::span<uint8_t> px = img.pixels();
    for (size_t i = 0; i < px.size(); ++i)
        px[i] = static_cast<uint8_t>((i / 4 % w * 31 + i / 4 / w * 17 + i % 4 * 64) & 255);
    return img;
}
std::span<const uint8_t> bytes_of(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}
// A PNG as another program may write it: `channels` bytes a pixel.
std::vector<uint8_t> foreign_png(int w, int h, int channels) {
    std::vector<uint8_t> pixels(size_t(w) * h * channels);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7);
    std::vector<uint8_t> out;
    stbi_write_png_to_func(
        [](void* ctx, void* data, int size) {
            auto* o = static_cast<std::vector<uint8_t>*>(ctx);
            o->insert(o->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
        },
        &out, w, h, channels, pixels.data(), w * channels);
    return out;
}
}  // namespace

TEST(ImageCodec, PngRoundTrip) {
    Image rgba = gradient(13, 7);
    auto png = io::encode_png(rgba);
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png[1], 'P');
    auto back = io::decode_png(png);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->width(), 13);
    EXPECT_EQ(back->height(), 7);
    EXPECT_TRUE(*back == rgba);

    // An RGB file decodes with opaque alpha added.
    back = io::decode_png(foreign_png(5, 3, 3));
    ASSERT_TRUE(back.has_value());
    ASSERT_EQ(back->pixels().size(), 5u * 3u * 4u);
    for (size_t p = 0; p < 15; ++p) {
        for (size_t c = 0; c < 3; ++c)
            EXPECT_EQ(back->pixels()[p * 4 + c], static_cast<uint8_t>((p * 3 + c) * 7));
        EXPECT_EQ(back->pixels()[p * 4 + 3], 255);
    }

    TempDir tmp;
    ASSERT_TRUE(io::save_png(tmp / "shots/a.png", rgba));
    auto file = io::read_file(tmp / "shots/a.png");
    ASSERT_TRUE(file.has_value());
    back = io::decode_png(bytes_of(*file));
    ASSERT_TRUE(back.has_value());
    EXPECT_TRUE(*back == rgba);
}

TEST(ImageCodec, BadImagesAndBytesFail) {
    EXPECT_TRUE(io::encode_png(Image{}).empty());
    EXPECT_TRUE(io::encode_jpeg(Image(0, 4), 60).empty());
    TempDir tmp;
    EXPECT_FALSE(io::save_png(tmp / "x.png", Image{}));
    EXPECT_FALSE(io::exists(tmp / "x.png"));

    EXPECT_FALSE(io::decode_png({}).has_value());
    EXPECT_FALSE(io::decode_png(bytes_of("not an image at all")).has_value());
    auto png = io::encode_png(gradient(8, 8));
    png.resize(png.size() / 2);  // truncated file
    EXPECT_FALSE(io::decode_png(png).has_value());
    // Wider than the largest image: refused before decoding.
    EXPECT_TRUE(io::decode_png(foreign_png(Image::MAX_SIZE, 1, 1)).has_value());
    EXPECT_FALSE(io::decode_png(foreign_png(Image::MAX_SIZE + 1, 1, 1)).has_value());
    // A caller's own limit, on either side; it never raises the largest image.
    EXPECT_TRUE(io::decode_png(foreign_png(4096, 2, 1), 4096).has_value());
    EXPECT_FALSE(io::decode_png(foreign_png(4097, 2, 1), 4096).has_value());
    EXPECT_FALSE(io::decode_png(foreign_png(2, 4097, 1), 4096).has_value());
    EXPECT_FALSE(io::decode_png(foreign_png(Image::MAX_SIZE + 1, 1, 1), 1 << 20).has_value());
}

// Only PNG files are decoded, and only when their sizes add up: the library behind it reads
// other formats too (a 53-byte TGA header of the fuzzer's made it fill a 400 MB image for
// seconds), and it reserves what a PNG's header and chunks claim before reading the data (124
// bytes made it ask for 2 GiB).
TEST(ImageCodec, DecodesOnlyPngsWhoseSizesAddUp) {
    auto fixture = [](const char* name) {
        auto bytes = io::read_file(io::game_path(std::string("tests/fixtures/fuzz/png/") + name));
        EXPECT_TRUE(bytes.has_value()) << name;
        return bytes.value_or("");
    };
    const std::string tga = fixture("tga_header_huge_image.png");
    const std::string huge_chunk = fixture("idat_claims_2gb.png");
    const std::string huge_last_chunk = fixture("last_chunk_claims_2gb.png");
    const std::vector<uint8_t> jpeg = io::encode_jpeg(gradient(8, 8), 80);
    ASSERT_FALSE(jpeg.empty());
    std::vector<uint8_t> png = io::encode_png(gradient(8, 8));
    png[1] = 'Q';  // a PNG whose signature is damaged
    const uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    const std::vector<std::pair<const char*, std::span<const uint8_t>>> cases = {
        {"TGA header", bytes_of(tga)},
        {"chunk longer than the file", bytes_of(huge_chunk)},
        {"last chunk longer than the file", bytes_of(huge_last_chunk)},
        {"JPEG", jpeg},
        {"damaged signature", png},
        {"signature alone", signature},
    };
    for (const auto& [name, bytes] : cases) EXPECT_FALSE(io::decode_png(bytes)) << name;
}

// Real PNGs of every colour type, bit depth and interlacing still pass those checks (the fuzz
// seeds, 4 x 3 pixels but the interlaced 1 x 1).
TEST(ImageCodec, DecodesEveryKindOfPng) {
    for (const char* name : {"rgba", "rgb", "grey", "grey_alpha", "palette_trns", "rgb16",
                             "grey1bit", "interlaced_1x1"}) {
        auto bytes = io::read_file(io::game_path(std::string("fuzz/corpus/png/") + name + ".png"));
        ASSERT_TRUE(bytes.has_value()) << name;
        auto image = io::decode_png(bytes_of(*bytes));
        ASSERT_TRUE(image.has_value()) << name;
        const bool one = std::string_view(name) == "interlaced_1x1";
        EXPECT_EQ(image->width(), one ? 1 : 4) << name;
        EXPECT_EQ(image->height(), one ? 1 : 3) << name;
        EXPECT_FALSE(image->empty()) << name;
    }
}

TEST(ImageCodec, JpegQuality) {
    Image img = gradient(64, 48);
    auto low = io::encode_jpeg(img, 10);
    auto high = io::encode_jpeg(img, 95);
    ASSERT_GT(low.size(), 2u);
    EXPECT_EQ(low[0], 0xFF);
    EXPECT_EQ(low[1], 0xD8);
    EXPECT_LT(low.size(), high.size());
    EXPECT_FALSE(io::encode_jpeg(gradient(8, 8), 500).empty());  // alpha dropped, quality clamped
}

TEST(Base64, KnownVectorsAndRoundTrip) {
    const std::pair<const char*, const char*> vectors[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (auto [plain, coded] : vectors) {
        std::string p = plain;
        EXPECT_EQ(io::base64_encode(bytes_of(p)), coded);
        auto back = io::base64_decode(coded);
        ASSERT_TRUE(back.has_value()) << coded;
        EXPECT_EQ(std::string(back->begin(), back->end()), p);
    }
    std::vector<uint8_t> all(256);
    for (int i = 0; i < 256; ++i) all[i] = static_cast<uint8_t>(i);
    EXPECT_EQ(io::base64_decode(io::base64_encode(all)), all);
    EXPECT_EQ(io::base64_decode("Zm9v\nYmE"), (std::vector<uint8_t>{'f', 'o', 'o', 'b', 'a'}));

    for (const char* bad : {"Zm9v!", "Z", "Zg=a", "Zg===", "Zm9vY", "=Zg"})
        EXPECT_FALSE(io::base64_decode(bad).has_value()) << bad;
}
