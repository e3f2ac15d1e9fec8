#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <glm/geometric.hpp>
#include <optional>
#include <string>

#include "engine/core/color.h"
#include "engine/ui/draw_list.h"

// What a drawing shows at one point: the colour of the topmost triangle covering it, taken
// where the triangle is solid (the see-through fringe of antialiased edges does not count).
// Scissored batches only count inside their scissor.
inline std::optional<engine::Color> colour_at(const engine::DrawList& list, glm::vec2 p) {
    std::optional<engine::Color> top;
    for (const engine::DrawBatch& b : list.batches) {
        if (b.clipped && !b.scissor.has_point(p)) continue;
        for (std::uint32_t i = b.index_start; i + 2 < b.index_start + b.index_count; i += 3) {
            const engine::CanvasVertex& v0 = list.vertices[list.indices[i]];
            const engine::CanvasVertex& v1 = list.vertices[list.indices[i + 1]];
            const engine::CanvasVertex& v2 = list.vertices[list.indices[i + 2]];
            glm::vec2 a = v0.position, e1 = v1.position - a, e2 = v2.position - a, d = p - a;
            float det = e1.x * e2.y - e1.y * e2.x;
            if (std::abs(det) < 1e-6f) continue;
            float u = (d.x * e2.y - d.y * e2.x) / det, w = (e1.x * d.y - e1.y * d.x) / det;
            const float eps = 1e-4f;
            if (u < -eps || w < -eps || u + w > 1.0f + eps) continue;
            float alpha = v0.color.a * (1 - u - w) + v1.color.a * u + v2.color.a * w;
            const engine::CanvasVertex* solid = &v0;
            for (const engine::CanvasVertex* v : {&v1, &v2})
                if (v->color.a > solid->color.a) solid = v;
            if (solid->color.a > 0.0f && alpha >= 0.5f * solid->color.a) top = solid->color;
        }
    }
    return top;
}

inline bool same_colour(engine::Color a, engine::Color b) {
    return std::abs(a.r - b.r) < 2e-3f && std::abs(a.g - b.g) < 2e-3f &&
           std::abs(a.b - b.b) < 2e-3f && std::abs(a.a - b.a) < 2e-3f;
}

inline std::string describe(std::optional<engine::Color> c) {
    return c ? c->to_hex() : std::string("nothing");
}

// Expects `expected` (or nothing at all) to show at `p`.
inline void expect_colour(const engine::DrawList& list, glm::vec2 p,
                          std::optional<engine::Color> expected, const std::string& where) {
    std::optional<engine::Color> got = colour_at(list, p);
    bool ok = expected ? got && same_colour(*got, *expected) : !got;
    EXPECT_TRUE(ok) << where << " at (" << p.x << ", " << p.y << "): " << describe(got)
                    << ", wanted " << describe(expected);
}
