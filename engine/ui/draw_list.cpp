/*
 * Collects triangles into one vertex array and one index array, cut into batches that share a
 * texture and a scissor. Triangles enter through add, which extends the last batch or opens a new
 * one. Appending another list moves, tints and clips it batch by batch, then hands each piece to
 * add, so the same skipping and joining rules apply.
 */
#include "engine/ui/draw_list.h"

#include <algorithm>

namespace engine {
namespace {

bool same_clip(const DrawBatch& b, const Rect2* scissor) {
    if (!scissor) return !b.clipped;
    return b.clipped && b.scissor == *scissor;
}

}  // namespace

void DrawList::clear() {
    // Leaves target_size as it was.
    vertices.clear();
    indices.clear();
    batches.clear();
}

void DrawList::add(const BatchTexture& texture, const Rect2* scissor,
                   std::span<const CanvasVertex> verts, std::span<const std::uint32_t> tri) {
    if (tri.empty()) return;
    if (scissor && scissor->empty()) return;
    // Alpha blending leaves the screen as it was under a triangle whose corners are all clear
    // (a fade at rest, a control faded out): not worth a pass over its pixels.
    if (std::all_of(verts.begin(), verts.end(),
                    [](const CanvasVertex& v) { return v.color.a <= 0.0f; }))
        return;
    // Only the last batch is compared, which keeps the drawing order: textures A, B, A give three
    // batches, since joining the third run to the first would draw it beneath B.
    if (batches.empty() || !(batches.back().texture == texture) ||
        !same_clip(batches.back(), scissor)) {
        DrawBatch b;
        b.texture = texture;
        b.clipped = scissor != nullptr;
        if (scissor) b.scissor = *scissor;
        b.index_start = static_cast<std::uint32_t>(indices.size());
        batches.push_back(std::move(b));
    }
    auto base = static_cast<std::uint32_t>(vertices.size());
    vertices.insert(vertices.end(), verts.begin(), verts.end());
    // With 100 vertices already stored, index 2 of verts becomes 102.
    for (std::uint32_t i : tri) indices.push_back(base + i);
    batches.back().index_count += static_cast<std::uint32_t>(tri.size());
}

void DrawList::append(const DrawList& other, const Transform2D& xform, Color modulate,
                      const Rect2* clip) {
    std::vector<CanvasVertex> moved;
    for (const DrawBatch& b : other.batches) {
        Rect2 scissor;
        const Rect2* use = nullptr;
        if (b.clipped) {
            // Under a rotation this is the bounding box of the turned scissor, so it can let
            // through more than the turned rectangle would.
            scissor = xform.xform_rect(b.scissor);
            if (clip) scissor = scissor.intersection(*clip);
            use = &scissor;
        } else if (clip) {
            scissor = *clip;
            use = &scissor;
        }
        if (use && use->empty()) continue;
        // Copy the vertices this batch uses, renumbered from 0.
        std::uint32_t lo = UINT32_MAX, hi = 0;
        for (std::uint32_t i = 0; i < b.index_count; ++i) {
            std::uint32_t v = other.indices[b.index_start + i];
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        // The starting values survive only when the batch has no indices.
        if (lo > hi) continue;
        moved.clear();
        for (std::uint32_t v = lo; v <= hi; ++v) {
            CanvasVertex cv = other.vertices[v];
            cv.position = xform.xform(cv.position);
            cv.color = cv.color * modulate;
            moved.push_back(cv);
        }
        std::vector<std::uint32_t> tri(other.indices.begin() + b.index_start,
                                       other.indices.begin() + b.index_start + b.index_count);
        // Indices 7, 9, 8 become 0, 2, 1, matching the copied range 7 to 9.
        for (std::uint32_t& i : tri) i -= lo;
        add(b.texture, use, moved, tri);
    }
}

}  // namespace engine
