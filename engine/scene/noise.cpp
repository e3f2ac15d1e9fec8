#include "engine/scene/noise.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

#include "engine/core/math.h"

namespace engine {

namespace {

uint32_t hash32(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

// Simplex noise in four dimensions (after Stefan Gustavson's public description), in about
// -1..1, with a permutation table shuffled by the seed.
class Simplex4 {
  public:
    explicit Simplex4(uint32_t seed) {
        std::array<uint8_t, 256> p;
        std::iota(p.begin(), p.end(), 0);
        uint32_t state = hash32(seed ^ 0x9e3779b9U);
        for (int i = 255; i > 0; --i) {
            state = hash32(state + i);
            std::swap(p[i], p[state % (i + 1)]);
        }
        for (int i = 0; i < 512; ++i) perm_[i] = p[i & 255];
    }

    float operator()(float x, float y, float z, float w) const {
        static const float F4 = (std::sqrt(5.0f) - 1.0f) / 4.0f;
        static const float G4 = (5.0f - std::sqrt(5.0f)) / 20.0f;
        float s = (x + y + z + w) * F4;
        int i = fast_floor(x + s), j = fast_floor(y + s), k = fast_floor(z + s),
            l = fast_floor(w + s);
        float t = (i + j + k + l) * G4;
        float d0[4] = {x - (i - t), y - (j - t), z - (k - t), w - (l - t)};
        // Rank the coordinates to find which simplex of the hypercube holds the point.
        int rank[4] = {0, 0, 0, 0};
        for (int a = 0; a < 4; ++a)
            for (int b = a + 1; b < 4; ++b) ++rank[d0[a] > d0[b] ? a : b];
        int ii = i & 255, jj = j & 255, kk = k & 255, ll = l & 255;
        float total = 0.0f;
        for (int corner = 0; corner < 5; ++corner) {
            // Corner c steps by 1 along the axes whose rank is at least 4 - c.
            int o[4];
            for (int a = 0; a < 4; ++a) o[a] = corner == 0 ? 0 : (rank[a] >= 4 - corner ? 1 : 0);
            float d[4];
            for (int a = 0; a < 4; ++a) d[a] = d0[a] - o[a] + corner * G4;
            float falloff = 0.6f - (d[0] * d[0] + d[1] * d[1] + d[2] * d[2] + d[3] * d[3]);
            if (falloff <= 0) continue;
            int g = perm_[ii + o[0] + perm_[jj + o[1] + perm_[kk + o[2] + perm_[ll + o[3]]]]] % 32;
            falloff *= falloff;
            total += falloff * falloff * gradient_dot(g, d);
        }
        return 27.0f * total;
    }

  private:
    static int fast_floor(float v) { return static_cast<int>(std::floor(v)); }
    // The 32 gradients are the midpoints of the edges of a 4D hypercube: one coordinate 0,
    // the others +-1.
    static float gradient_dot(int g, const float d[4]) {
        int zero = g >> 3;  // which coordinate is 0
        float sum = 0.0f;
        int bit = 2;
        for (int a = 0; a < 4; ++a) {
            if (a == zero) continue;
            sum += ((g >> bit) & 1) ? -d[a] : d[a];
            --bit;
        }
        return sum;
    }
    std::array<int, 512> perm_{};
};

// Cellular noise in four dimensions: the distance to the nearest feature point, one point
// scattered in every unit cell.
class Cellular4 {
  public:
    explicit Cellular4(uint32_t seed) : seed_(hash32(seed + 0x632be5abU)) {}

    float operator()(float x, float y, float z, float w) const {
        float p[4] = {x, y, z, w};
        int c[4];
        float frac[4];
        for (int a = 0; a < 4; ++a) {
            c[a] = static_cast<int>(std::floor(p[a]));
            frac[a] = p[a] - c[a];
        }
        // Own cell first (index 40 of the 3^4 block), then the neighbours whose nearest
        // corner could still hold a nearer point.
        float best = feature_distance(c, p, 0, 0, 0, 0);
        for (int n = 0; n < 81; ++n) {
            if (n == 40) continue;
            int o[4] = {n % 3 - 1, n / 3 % 3 - 1, n / 9 % 3 - 1, n / 27 - 1};
            float bound = 0.0f;
            for (int a = 0; a < 4; ++a) {
                float gap = o[a] < 0 ? frac[a] : o[a] > 0 ? 1.0f - frac[a] : 0.0f;
                bound += gap * gap;
            }
            if (bound < best) best = std::min(best, feature_distance(c, p, o[0], o[1], o[2], o[3]));
        }
        return std::sqrt(best);
    }

  private:
    // The squared distance from p to the feature point of the cell at c + offset.
    float feature_distance(const int c[4], const float p[4], int ox, int oy, int oz, int ow) const {
        int cell[4] = {c[0] + ox, c[1] + oy, c[2] + oz, c[3] + ow};
        uint32_t h = seed_;
        for (int a = 0; a < 4; ++a)
            h = hash32(h ^ (static_cast<uint32_t>(cell[a]) * 0x27d4eb2dU + a));
        float dist = 0.0f;
        for (int a = 0; a < 4; ++a) {
            h = hash32(h + 0x165667b1U);
            float d = cell[a] + (h & 0xffffff) / float(0x1000000) - p[a];
            dist += d * d;
        }
        return dist;
    }

    uint32_t seed_;
};

}  // namespace

std::vector<float> Noise::seamless_values(int width, int height) const {
    width = std::clamp(width, 0, Image::MAX_SIZE);
    height = std::clamp(height, 0, Image::MAX_SIZE);
    std::vector<float> out(size_t(width) * height, 0.0f);
    if (out.empty()) return out;
    int layers = std::clamp(octaves, 1, 12);
    uint32_t s = static_cast<uint32_t>(seed);
    Simplex4 simplex(s);
    Cellular4 cellular(s);
    // Each axis of the image walks once round a circle whose circumference is the image's
    // size times the frequency, so one pixel is one step of `frequency` in noise space.
    float fx = std::isfinite(frequency) ? frequency : 0.0f;
    float rx = width * fx / math::TAU, ry = height * fx / math::TAU;
    for (int y = 0; y < height; ++y) {
        float b = math::TAU * y / height;
        float cb = std::cos(b), sb = std::sin(b);
        for (int x = 0; x < width; ++x) {
            float a = math::TAU * x / width;
            float ca = std::cos(a), sa = std::sin(a);
            float sum = 0.0f, amp = 1.0f, scale = 1.0f;
            for (int o = 0; o < layers; ++o) {
                // Each octave is offset so that the layers do not line up at the origin.
                float off = o * 17.31f;
                float px = ca * rx * scale + off, py = sa * rx * scale - off;
                float pz = cb * ry * scale + off, pw = sb * ry * scale - off;
                float v =
                    type == Type::Cellular ? cellular(px, py, pz, pw) : simplex(px, py, pz, pw);
                sum += v * amp;
                amp *= gain;
                scale *= lacunarity;
            }
            out[size_t(y) * width + x] = sum;
        }
    }
    auto [lo, hi] = std::minmax_element(out.begin(), out.end());
    float min = *lo, range = *hi - *lo;
    for (float& v : out) v = range > 1e-12f && std::isfinite(range) ? (v - min) / range : 0.0f;
    return out;
}

Image Noise::seamless_image(int width, int height) const {
    std::vector<float> values = seamless_values(width, height);
    Image img(width, height);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            float v = values[size_t(y) * img.width() + x];
            img.set_pixel(x, y, {v, v, v, 1.0f});
        }
    return img;
}

}  // namespace engine
