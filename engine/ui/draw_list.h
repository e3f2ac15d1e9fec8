#pragma once
#include <cstdint>
#include <glm/vec2.hpp>
#include <memory>
#include <span>
#include <vector>

#include "engine/core/color.h"
#include "engine/ui/geometry.h"
#include "engine/ui/texture.h"

namespace engine {

/// One vertex of the interface's triangles.
struct CanvasVertex {
    glm::vec2 position{0.0f};  ///< window units in a frame's list (local units in a control's)
    glm::vec2 uv{0.0f};        ///< 0..1 across the batch's texture; unused without one
    Color color;               ///< straight (not premultiplied) RGBA
};

/// What a batch samples.
enum class TextureKind : std::uint8_t {
    None,   ///< plain colour
    Atlas,  ///< a page of `FontLibrary::shared().atlas()`: coverage in one channel, times colour
    Image,  ///< `image`: RGBA times colour
};

struct BatchTexture {
    TextureKind kind = TextureKind::None;
    int atlas_page = -1;
    std::shared_ptr<const CanvasTexture> image;

    static BatchTexture none() { return {}; }
    static BatchTexture atlas(int page) { return {TextureKind::Atlas, page, nullptr}; }
    static BatchTexture of(std::shared_ptr<const CanvasTexture> image) {
        return {TextureKind::Image, -1, std::move(image)};
    }
    bool operator==(const BatchTexture& o) const {
        return kind == o.kind && atlas_page == o.atlas_page && image == o.image;
    }
};

/// A run of indexed triangles drawn with one texture and one scissor rectangle.
struct DrawBatch {
    BatchTexture texture;
    bool clipped = false;  ///< whether `scissor` applies
    Rect2 scissor;         ///< same units as the vertices
    std::uint32_t index_start = 0;
    std::uint32_t index_count = 0;
};

/// Triangles ready to upload: one vertex array, one index array (three per triangle) and the
/// batches that cut the indices into draw calls, in drawing order. Consecutive triangles with
/// the same texture and scissor share a batch. The frame's list (from `UiServer::draw_list`)
/// is in window units, y down, with (0, 0) at the window's top-left; blend with alpha and
/// draw without face culling (mirrored drawings turn their triangles over).
class DrawList {
  public:
    std::vector<CanvasVertex> vertices;
    std::vector<std::uint32_t> indices;
    std::vector<DrawBatch> batches;
    /// The window's size (units of the vertices) the frame's list was made for.
    glm::vec2 target_size{0.0f};

    void clear();
    bool empty() const { return indices.empty(); }
    /// Appends triangles (`tri` indexes `verts`) to the batch of this texture and scissor.
    void add(const BatchTexture& texture, const Rect2* scissor, std::span<const CanvasVertex> verts,
             std::span<const std::uint32_t> tri);
    /// Appends another list moved by `xform`, its colours times `modulate`, every batch cut to
    /// `clip` when given (its own scissors are moved too and cut further).
    void append(const DrawList& other, const Transform2D& xform, Color modulate, const Rect2* clip);
};

}  // namespace engine
