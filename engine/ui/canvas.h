#pragma once
#include <cstdint>
#include <glm/vec2.hpp>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "engine/core/color.h"
#include "engine/text/text_types.h"
#include "engine/ui/draw_list.h"
#include "engine/ui/geometry.h"
#include "engine/ui/style_box.h"

namespace engine {

/// The vector drawing a control records in its `draw` hook: lines, arcs, circles, boxes,
/// polygons, text and textures, in the control's own pixels (y down) moved by the current
/// transform. Everything becomes triangles in a `DrawList`; nothing here touches the GPU.
/// Point counts are points along the curve (an arc of n points has n - 1 segments).
class Canvas {
  public:
    explicit Canvas(DrawList& target) : out_(target) {}

    // ---- transform and clipping ----
    /// Later drawing is moved by `xform` (relative to the control, not added to the last one).
    void set_transform(const Transform2D& xform) { xform_ = xform; }
    const Transform2D& transform() const { return xform_; }
    /// set_transform(translation(position) * rotation(rotation) * scaling(scale)); a negative
    /// scale mirrors.
    void draw_set_transform(glm::vec2 position, float rotation = 0.0f,
                            glm::vec2 scale = {1.0f, 1.0f});
    /// Clips later drawing to `rect` (in the current transform; its bounding box when turned),
    /// inside any clip already pushed.
    void push_clip_rect(const Rect2& rect);
    void pop_clip();

    // ---- lines ----
    void draw_line(glm::vec2 from, glm::vec2 to, Color color, float width = 1.0f,
                   bool antialiased = false);
    /// Connected segments; a last point equal to the first closes the line with a mitred join.
    void draw_polyline(std::span<const glm::vec2> points, Color color, float width = 1.0f,
                       bool antialiased = false);
    /// An arc from `start_angle` to `end_angle` (radians, clockwise on screen, 0 pointing
    /// right) through `point_count` points; a full turn closes.
    void draw_arc(glm::vec2 center, float radius, float start_angle, float end_angle,
                  int point_count, Color color, float width = 1.0f, bool antialiased = false);

    // ---- shapes ----
    /// A disc, or with `filled` false a ring of `width`; `point_count` 0 picks one by radius.
    void draw_circle(glm::vec2 center, float radius, Color color, bool filled = true,
                     float width = 1.0f, bool antialiased = false, int point_count = 0);
    /// A box, or its outline of `width` centred on the edges.
    void draw_rect(const Rect2& rect, Color color, bool filled = true, float width = 1.0f);
    /// A filled polygon, convex or concave (either winding); nothing when it cannot be
    /// triangulated (fewer than 3 points, no area, crossing itself).
    void draw_polygon(std::span<const glm::vec2> points, Color color);
    /// The same with a colour per point (blended across the triangles); a single colour is used
    /// for every point, too few colours draw nothing.
    void draw_polygon(std::span<const glm::vec2> points, std::span<const Color> colors);
    void draw_style_box(const StyleBoxFlat& box, const Rect2& rect) { box.draw(*this, rect); }

    // ---- text (FontLibrary::shared()) ----
    /// A line of text whose baseline starts at `baseline` (its left end, or the box's when
    /// `width` > 0 with `align`).
    void draw_string(Font font, glm::vec2 baseline, std::string_view text, int font_size,
                     Color color, HAlign align = HAlign::Left, float width = 0.0f);
    /// Only the outline of that text, `outline_size` px thick (draw it before the fill).
    void draw_string_outline(Font font, glm::vec2 baseline, std::string_view text, int font_size,
                             int outline_size, Color color, HAlign align = HAlign::Left,
                             float width = 0.0f);
    /// Quads of a laid-out block with its top-left at `top_left`: the outline quads or the fill
    /// quads.
    void draw_text_layout(const TextLayout& layout, glm::vec2 top_left, Color color,
                          bool outline_quads);

    // ---- textures ----
    void draw_texture(const std::shared_ptr<const CanvasTexture>& texture, glm::vec2 position,
                      Color modulate = colors::WHITE);
    /// The whole texture stretched over `rect`.
    void draw_texture_rect(const std::shared_ptr<const CanvasTexture>& texture, const Rect2& rect,
                           Color modulate = colors::WHITE);
    /// The part `source` (texture pixels) of the texture stretched over `rect`.
    void draw_texture_rect_region(const std::shared_ptr<const CanvasTexture>& texture,
                                  const Rect2& rect, const Rect2& source,
                                  Color modulate = colors::WHITE);

    // ---- raw triangles ----
    /// Triangles in the current transform's space; `tri` indexes `verts`.
    void add_triangles(const BatchTexture& texture, std::span<const CanvasVertex> verts,
                       std::span<const std::uint32_t> tri);

  private:
    void strip(std::span<const glm::vec2> points, Color color, float width, bool antialiased);
    void fan(std::span<const glm::vec2> ring, glm::vec2 center, Color color, bool antialiased);
    float feather() const;

    DrawList& out_;
    Transform2D xform_;
    std::vector<Rect2> clips_;
    std::vector<CanvasVertex> verts_;
    std::vector<std::uint32_t> tri_;
};

}  // namespace engine
