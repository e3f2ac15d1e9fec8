#pragma once
#include <glm/vec2.hpp>
#include <vector>

#include "engine/core/color.h"
#include "engine/ui/geometry.h"

namespace engine {

class Canvas;

/// One number for each side of a rectangle.
struct Sides {
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;

    static Sides all(float v) { return {v, v, v, v}; }
    bool operator==(const Sides&) const = default;
};

/// One radius for each corner of a rectangle.
struct Corners {
    float top_left = 0.0f, top_right = 0.0f, bottom_right = 0.0f, bottom_left = 0.0f;

    static Corners all(float v) { return {v, v, v, v}; }
    bool operator==(const Corners&) const = default;
};

/// A flat box drawn behind a control: a fill, a border, rounded corners and a soft shadow,
/// with margins that keep the control's content inside. Plain data: a control keeps its own
/// copy, so change it and set it again.
struct StyleBoxFlat {
    Color bg_color{0.6f, 0.6f, 0.6f, 1.0f};
    bool draw_center = true;  ///< false: border (and shadow) only
    Sides border_width;       ///< px
    Color border_color{0.8f, 0.8f, 0.8f, 1.0f};
    Corners corner_radius;  ///< px; shrunk to fit when they add up to more than a side
    int corner_detail = 8;  ///< segments of each rounded corner
    /// Room kept inside for the content (px); a negative side uses that side's border width.
    Sides content_margin = Sides::all(-1.0f);
    /// Drawn this much beyond the control's rectangle (px); layout and picking ignore it.
    Sides expand_margin;
    Color shadow_color{0.0f, 0.0f, 0.0f, 0.6f};
    float shadow_size = 0.0f;  ///< px of the shadow's soft edge; 0 draws no shadow
    glm::vec2 shadow_offset{0.0f};
    bool anti_aliased = true;  ///< a one-pixel soft rim on the outer edge

    static StyleBoxFlat filled(Color bg, float radius = 0.0f);

    void set_border_width_all(float w) { border_width = Sides::all(w); }
    void set_corner_radius_all(float r) { corner_radius = Corners::all(r); }
    void set_content_margin_all(float m) { content_margin = Sides::all(m); }
    void set_expand_margin_all(float m) { expand_margin = Sides::all(m); }

    /// The content margins with the borders standing in for negative ones.
    Sides margins() const;
    /// The smallest size that holds the margins.
    glm::vec2 minimum_size() const {
        return {margins().left + margins().right, margins().top + margins().bottom};
    }
    /// `rect` less the content margins.
    Rect2 content_rect(const Rect2& rect) const;
    /// Draws the box over `rect` (grown by the expand margins).
    void draw(Canvas& canvas, const Rect2& rect) const;
    bool operator==(const StyleBoxFlat&) const = default;
};

/// The outline of a rounded rectangle, clockwise on screen from the top-left corner's left end,
/// `detail` + 1 points a corner (repeated points where a radius is 0).
std::vector<glm::vec2> rounded_rect_points(const Rect2& rect, Corners radii, int detail);

}  // namespace engine
