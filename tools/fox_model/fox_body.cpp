// The fox's skeleton and its skinned mesh: tubes (body, neck, snout, ears, legs, tail) and
// ellipsoids (head, eyes, paws), each ring of a tube moved by one or two bones.
#include <algorithm>
#include <cmath>
#include <functional>
#include <glm/geometric.hpp>
#include <numbers>

#include "fox_model.h"

namespace fox {

namespace {

using glm::vec3;

constexpr float PI = std::numbers::pi_v<float>;
// A ring stores one vertex more than this, because its first point is repeated at the end for the
// texture seam.
constexpr int SIDES = 14;  // vertices round a ring

// Colours (sRGB; written linear).
constexpr vec3 ORANGE{0.86f, 0.44f, 0.14f};
constexpr vec3 CREAM{0.96f, 0.93f, 0.87f};
constexpr vec3 SOOT{0.13f, 0.10f, 0.09f};

// The standard sRGB decoding, with a straight segment near black and a power curve above it.
// Orange's red of 0.86 becomes about 0.71. Alpha is 1.
glm::vec4 linear(vec3 c) {
    auto f = [](float v) {
        return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
    };
    return {f(c.r), f(c.g), f(c.b), 1.0f};
}

// Up to two bones and their shares.
struct Influence {
    // Indices into bones(). They are narrowed to bytes when a vertex is added, so the skeleton has
    // to stay below 256 bones.
    int a = 0, b = 0;
    float wb = 0.0f;  // share of b; a takes the rest
};
// Names the same bone twice with a second share of 0, so the weights still add up to 1. The name
// must exist in bones(), as the -1 for an unknown one would turn into joint 255.
Influence only(const char* name) { return {bone(name), bone(name), 0.0f}; }
// Clamping keeps both shares between 0 and 1: a t of 0.25 gives 0.75 to a and 0.25 to b.
Influence mix(const char* a, const char* b, float t) {
    return {bone(a), bone(b), std::clamp(t, 0.0f, 1.0f)};
}

// A cross-section of a tube. On a tube running along z, rx is the half width and ry the half
// height; on an upright one, ry is the half depth. The tube needs at least two rings, neighbouring
// centres that differ and a direction that isn't along x, or its normalizing divides by zero.
struct Ring {
    vec3 centre;
    float rx, ry;
    Influence w;
};
using Paint = std::function<vec3(vec3 position, float along)>;

// A closed tube through the rings, capped at both ends, added to `m`.
void tube(Mesh& m, const std::vector<Ring>& rings, const Paint& paint) {
    // The mesh may already hold other parts, so this tube's indices are offset by the vertices
    // before it.
    const uint32_t first = uint32_t(m.positions.size());
    const size_t n = rings.size();
    // Pushes once to every vertex array, which keeps them the same length and lets one index serve
    // all. Normals start at zero because the face normals are summed into them later.
    auto add = [&](vec3 p, float u, float along, const Influence& w) {
        m.positions.push_back(p);
        m.normals.emplace_back(0.0f);
        m.uvs.emplace_back(u, along * 4.0f);
        m.colors.push_back(linear(paint(p, along)));
        m.joints.emplace_back(uint8_t(w.a), uint8_t(w.b), 0, 0);
        m.weights.emplace_back(1.0f - w.wb, w.wb, 0.0f, 0.0f);
    };
    for (size_t i = 0; i < n; ++i) {
        const Ring& r = rings[i];
        // The direction runs from the previous ring to the next, which smooths bends; the two end
        // rings use their single neighbour.
        vec3 d =
            glm::normalize(rings[std::min(i + 1, n - 1)].centre - rings[i > 0 ? i - 1 : 0].centre);
        // World x with its part along the tube removed. Taking the same reference for each ring
        // keeps the rings from twisting against one another.
        vec3 x = glm::normalize(vec3(1, 0, 0) - d * glm::dot(vec3(1, 0, 0), d));
        vec3 y = glm::cross(d, x);
        float along = float(i) / float(n - 1);
        // The loop includes SIDES itself: the last vertex lies on the first, but has u = 1 instead
        // of 0, so the texture doesn't run backwards across the final strip.
        for (int s = 0; s <= SIDES; ++s) {
            float a = 2.0f * PI * float(s) / SIDES;
            add(r.centre + x * (std::cos(a) * r.rx) + y * (std::sin(a) * r.ry), float(s) / SIDES,
                along, r.w);
        }
    }
    const uint32_t stride = SIDES + 1;
    for (uint32_t i = 0; i + 1 < n; ++i)
        for (uint32_t s = 0; s < SIDES; ++s) {
            // Two triangles for each quad between neighbouring rings. With first, i and s at 0, a
            // is 0, b is 1, c is 15 and d is 16, giving 0, 15, 1 and 1, 15, 16.
            uint32_t a = first + i * stride + s, b = a + 1, c = a + stride, d = c + 1;
            m.indices.insert(m.indices.end(), {a, c, b, b, c, d});
        }
    // Caps: a fan round each end's centre.
    for (int end = 0; end < 2; ++end) {
        const Ring& r = rings[end ? n - 1 : 0];
        uint32_t centre = uint32_t(m.positions.size());
        // Only the centre is a new vertex. The fan reuses the ring's own vertices, so normals
        // blend round the rim, and the opposite orders at the two ends match the winding of the
        // sides.
        add(r.centre, 0.5f, end ? 1.0f : 0.0f, r.w);
        uint32_t ring = first + (end ? uint32_t(n - 1) * stride : 0);
        for (uint32_t s = 0; s < SIDES; ++s)
            if (end)
                m.indices.insert(m.indices.end(), {centre, ring + s + 1, ring + s});
            else
                m.indices.insert(m.indices.end(), {centre, ring + s, ring + s + 1});
    }
    // Face the triangles outward (a positive volume), then smooth normals, shared across
    // each ring's seam.
    double volume = 0.0;
    // Measuring from the middle of the tube keeps the products small. The sum is six times the
    // signed volume, and for a closed surface its sign doesn't depend on the point chosen.
    vec3 mid(0.0f);
    for (const Ring& r : rings) mid += r.centre / float(n);
    // Counts back over the indices just added: six per quad and three per cap triangle. The body's
    // 13 rings give 12 * 84 + 84 = 1092. This has to change along with the loops above, or the
    // steps below would work on the wrong triangles.
    size_t idx_first = m.indices.size() - (size_t(n - 1) * SIDES * 6 + 2 * SIDES * 3);
    for (size_t t = idx_first; t < m.indices.size(); t += 3) {
        vec3 a = m.positions[m.indices[t]] - mid, b = m.positions[m.indices[t + 1]] - mid,
             c = m.positions[m.indices[t + 2]] - mid;
        volume += glm::dot(a, glm::cross(b, c));
    }
    // The winding is consistent over the tube, so one test decides for all its triangles, and
    // swapping two corners reverses each.
    if (volume < 0.0)
        for (size_t t = idx_first; t < m.indices.size(); t += 3)
            std::swap(m.indices[t + 1], m.indices[t + 2]);
    for (size_t t = idx_first; t < m.indices.size(); t += 3) {
        uint32_t a = m.indices[t], b = m.indices[t + 1], c = m.indices[t + 2];
        // The cross product is left unnormalized: its length is twice the triangle's area, so
        // large faces weigh more in the smoothed normal.
        vec3 face = glm::cross(m.positions[b] - m.positions[a], m.positions[c] - m.positions[a]);
        m.normals[a] += face;
        m.normals[b] += face;
        m.normals[c] += face;
    }
    for (size_t i = 0; i < n; ++i) {
        // The two seam vertices share a position but each collected only the faces on its own
        // side. Giving both the sum, before normalizing, hides the seam in the shading.
        uint32_t a = first + uint32_t(i) * stride, b = a + SIDES;
        vec3 sum = m.normals[a] + m.normals[b];
        m.normals[a] = m.normals[b] = sum;
    }
    for (size_t v = first; v < m.positions.size(); ++v) {
        float len = glm::length(m.normals[v]);
        // A vertex whose faces cancel out or have no area gets an upward normal instead of a
        // division by zero.
        m.normals[v] = len > 1e-12f ? m.normals[v] / len : vec3(0, 1, 0);
    }
}

// An ellipsoid about `centre` with radii `r`, as a tube from its bottom to its top.
void ellipsoid(Mesh& m, vec3 centre, vec3 r, Influence w, const Paint& paint) {
    std::vector<Ring> rings;
    const int bands = 8;
    for (int i = 0; i <= bands; ++i) {
        // The angle stops 4% short of each pole, so the end rings keep about an eighth of the full
        // radius and their triangles don't collapse. The caps then close the small openings.
        float phi = PI * (0.04f + 0.92f * float(i) / bands);
        float s = std::sin(phi);
        // The rings are stacked along y, which turns the tube's second axis to z; that is why r.z
        // takes the place of ry.
        rings.push_back({centre + vec3(0, -std::cos(phi) * r.y, 0), r.x * s, r.z * s, w});
    }
    tube(m, rings, paint);
}

// A smooth blend of radius from `a` to `b` along t.
float ease(float a, float b, float t) { return a + (b - a) * (0.5f - 0.5f * std::cos(PI * t)); }

void body(Mesh& m) {
    std::vector<Ring> rings;
    const int steps = 12;
    for (int i = 0; i <= steps; ++i) {
        float t = float(i) / steps;
        float z = -0.31f + 0.62f * t;
        float y = 0.42f + 0.025f * t;
        // Round ends, a narrower waist, a deep chest.
        float end = std::sqrt(std::max(0.0f, 1.0f - std::pow(2.0f * t - 1.0f, 8.0f)));
        // The eighth power leaves most of the length at full size and rounds only the ends: one
        // ring in from the tip, the factor is already about 0.88. The floor of 0.18 keeps the end
        // rings from shrinking to a point. The depth grows from 0.095 at t = 0.4 towards 0.12 at
        // the chest.
        float ry = (0.095f + 0.025f * std::max(0.0f, t - 0.4f) / 0.6f) * std::max(end, 0.18f);
        float rx = (0.08f + 0.01f * std::sin(PI * t)) * std::max(end, 0.18f);
        // The limits are the z positions of the Hips, Spine and Chest heads, and each blend begins
        // where the last one ended, so the skin has no jump. At z = -0.155 the Spine's share is
        // 0.045 / 0.2 = 0.225. Moving those bones means changing these numbers too.
        Influence w = z < -0.2f   ? only("Hips")
                      : z < 0.0f  ? mix("Hips", "Spine", (z + 0.2f) / 0.2f)
                      : z < 0.18f ? mix("Spine", "Chest", z / 0.18f)
                                  : only("Chest");
        rings.push_back({{0, y, z}, rx, ry, w});
    }
    // The rings run from rump to chest, so an along above 0.75 is the front quarter, where the
    // cream reaches higher.
    tube(m, rings, [](vec3 p, float along) {
        // A cream belly and chest.
        bool belly = p.y < 0.42f - 0.05f || (along > 0.75f && p.y < 0.45f);
        return belly ? CREAM : ORANGE;
    });
}

void head(Mesh& m) {
    std::vector<Ring> neck;
    for (int i = 0; i <= 5; ++i) {
        float t = float(i) / 5;
        // The neck starts inside the body and ends inside the head. Parts share no vertices; the
        // overlap hides the joins, so it has to survive changes of size.
        vec3 c = glm::mix(vec3(0, 0.455f, 0.22f), vec3(0, 0.585f, 0.34f), t);
        Influence w =
            t < 0.5f ? mix("Chest", "Neck", t * 2.0f) : mix("Neck", "Head", (t - 0.5f) * 2.0f);
        neck.push_back({c, ease(0.07f, 0.055f, t), ease(0.08f, 0.06f, t), w});
    }
    tube(m, neck, [](vec3 p, float) { return p.z > 0.25f && p.y < 0.5f ? CREAM : ORANGE; });
    ellipsoid(m, {0, 0.6f, 0.36f}, {0.072f, 0.066f, 0.078f}, only("Head"),
              [](vec3 p, float) { return p.y < 0.585f && p.z > 0.37f ? CREAM : ORANGE; });
    // A long snout with a black nose.
    std::vector<Ring> snout;
    for (int i = 0; i <= 5; ++i) {
        float t = float(i) / 5;
        vec3 c = glm::mix(vec3(0, 0.59f, 0.39f), vec3(0, 0.572f, 0.5f), t);
        snout.push_back({c, ease(0.042f, 0.012f, t), ease(0.036f, 0.011f, t), only("Head")});
    }
    // Colours are set per vertex, and with six rings only the last one passes 0.85, so the black
    // fades in over the final fifth.
    tube(m, snout, [](vec3 p, float along) {
        if (along > 0.85f) return SOOT;
        return p.y < 0.58f ? CREAM : ORANGE;
    });
    // Positive x is the fox's left, matching the side of EarL in the skeleton.
    for (float s : {1.0f, -1.0f}) {
        ellipsoid(m, {0.036f * s, 0.622f, 0.418f}, {0.013f, 0.015f, 0.01f}, only("Head"),
                  [](vec3, float) { return SOOT; });
        // Tall pointed ears with black tips.
        const char* ear = s > 0 ? "EarL" : "EarR";
        std::vector<Ring> rings;
        for (int i = 0; i <= 4; ++i) {
            float t = float(i) / 4;
            vec3 c = glm::mix(vec3(0.04f * s, 0.635f, 0.345f), vec3(0.058f * s, 0.75f, 0.335f), t);
            rings.push_back({c, ease(0.03f, 0.004f, t), ease(0.014f, 0.003f, t), only(ear)});
        }
        tube(m, rings, [](vec3, float along) { return along > 0.6f ? SOOT : ORANGE; });
    }
}

// A leg down its three bones: upper (thick), lower, paw.
void leg(Mesh& m, const char* upper, const char* lower, const char* paw, float top_radius) {
    // The leg's points come from the skeleton, so moving a bone reshapes the leg as well. The top
    // is raised 0.04 above the joint to sink into the body.
    const vec3 a = bones()[size_t(bone(upper))].head + vec3(0, 0.04f, 0);
    const vec3 b = bones()[size_t(bone(lower))].head;
    const vec3 c = bones()[size_t(bone(paw))].head;
    std::vector<Ring> rings;
    const int steps = 8;
    for (int i = 0; i <= steps; ++i) {
        float t = float(i) / steps;
        vec3 p = t < 0.5f ? glm::mix(a, b, t * 2.0f) : glm::mix(b, c, (t - 0.5f) * 2.0f);
        float r = ease(top_radius, 0.022f, t);
        // The joint bends smoothly: the rings next to it share both bones.
        Influence w = t < 0.375f   ? only(upper)
                      : t < 0.625f ? mix(upper, lower, (t - 0.375f) / 0.25f)
                      : t < 0.95f  ? only(lower)
                                   : mix(lower, paw, 0.5f);
        // Ring 4 sits on the joint and gets (0.5 - 0.375) / 0.25, half of each bone. The last ring
        // is split between lower leg and paw so the ankle follows both.
        rings.push_back({p, r, r, w});
    }
    tube(m, rings, [](vec3 p, float) { return p.y < 0.16f ? SOOT : ORANGE; });
    // The paw is set a little forward. With its bone at y = 0.05 the centre is at 0.028, and the
    // sole ends just above the ground at y = 0.
    ellipsoid(m, c + vec3(0, -0.022f, 0.018f), {0.028f, 0.02f, 0.04f}, only(paw),
              [](vec3, float) { return SOOT; });
}

void tail(Mesh& m) {
    // The tip p3 belongs to no bone; it only gives the third bone's stretch an end.
    const vec3 p0 = bones()[size_t(bone("Tail1"))].head, p1 = bones()[size_t(bone("Tail2"))].head,
               p2 = bones()[size_t(bone("Tail3"))].head, p3{0, 0.29f, -0.78f};
    std::vector<Ring> rings;
    const int steps = 12;
    for (int i = 0; i <= steps; ++i) {
        float t = float(i) / steps;
        // The whole part picks the stretch between two points and the rest the place within it. At
        // t = 1 this is 3, which falls to the last branch and lands on p3.
        float seg = t * 3.0f;
        vec3 c = seg < 1   ? glm::mix(p0, p1, seg)
                 : seg < 2 ? glm::mix(p1, p2, seg - 1)
                           : glm::mix(p2, p3, seg - 2);
        // Bushy in the middle, a narrow root and a pointed tip.
        float r = 0.012f + 0.058f * std::sin(PI * std::pow(t, 0.8f)) * (t < 0.95f ? 1.0f : 0.4f);
        // Each blend is centred on a joint, at 1 and 2. Rings are 0.25 apart on this scale, so the
        // ring on the joint gets half of each bone and its neighbours follow one bone.
        Influence w = seg < 0.8f   ? only("Tail1")
                      : seg < 1.2f ? mix("Tail1", "Tail2", (seg - 0.8f) / 0.4f)
                      : seg < 1.8f ? only("Tail2")
                      : seg < 2.2f ? mix("Tail2", "Tail3", (seg - 1.8f) / 0.4f)
                                   : only("Tail3");
        // The radius never falls below 0.012, even at the root and tip where the sine is zero, so
        // the end rings keep a size.
        rings.push_back({c, r, r * 0.9f, w});
    }
    tube(m, rings, [](vec3, float along) { return along > 0.8f ? CREAM : ORANGE; });
}

}  // namespace

// Built on first use and then shared by reference. A bone's place in the list is its joint number
// in the mesh, and the second value is the parent's place, so inserting a bone in the middle means
// renumbering the parents after it. Parents come before their children. Heads are positions in
// model space, not offsets from the parent.
const std::vector<Bone>& bones() {
    static const std::vector<Bone> list = {
        {"Root", -1, {0, 0, 0}},
        {"Hips", 0, {0, 0.42f, -0.2f}},
        {"Spine", 1, {0, 0.43f, 0.0f}},
        {"Chest", 2, {0, 0.44f, 0.18f}},
        {"Neck", 3, {0, 0.48f, 0.27f}},
        {"Head", 4, {0, 0.58f, 0.34f}},
        {"EarL", 5, {0.045f, 0.64f, 0.34f}},
        {"EarR", 5, {-0.045f, 0.64f, 0.34f}},
        {"Tail1", 1, {0, 0.45f, -0.29f}},
        {"Tail2", 8, {0, 0.42f, -0.45f}},
        {"Tail3", 9, {0, 0.36f, -0.6f}},
        {"UpperArmL", 3, {0.075f, 0.4f, 0.2f}},
        {"ForearmL", 11, {0.075f, 0.22f, 0.23f}},
        {"FrontPawL", 12, {0.075f, 0.05f, 0.22f}},
        {"UpperArmR", 3, {-0.075f, 0.4f, 0.2f}},
        {"ForearmR", 14, {-0.075f, 0.22f, 0.23f}},
        {"FrontPawR", 15, {-0.075f, 0.05f, 0.22f}},
        {"ThighL", 1, {0.08f, 0.4f, -0.2f}},
        {"ShinL", 17, {0.08f, 0.22f, -0.25f}},
        {"BackPawL", 18, {0.08f, 0.05f, -0.2f}},
        {"ThighR", 1, {-0.08f, 0.4f, -0.2f}},
        {"ShinR", 20, {-0.08f, 0.22f, -0.25f}},
        {"BackPawR", 21, {-0.08f, 0.05f, -0.2f}},
    };
    return list;
}

// A linear search giving the bone's joint number, or -1 for an unknown name. Callers here use the
// result as an index without checking it.
int bone(std::string_view name) {
    const auto& list = bones();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].name == name) return int(i);
    return -1;
}

// Each part is appended to the same mesh as a closed surface of its own. Hind legs start thicker
// than front legs, 0.055 against 0.04.
Mesh build_mesh() {
    Mesh m;
    body(m);
    head(m);
    leg(m, "UpperArmL", "ForearmL", "FrontPawL", 0.04f);
    leg(m, "UpperArmR", "ForearmR", "FrontPawR", 0.04f);
    leg(m, "ThighL", "ShinL", "BackPawL", 0.055f);
    leg(m, "ThighR", "ShinR", "BackPawR", 0.055f);
    tail(m);
    return m;
}

}  // namespace fox
