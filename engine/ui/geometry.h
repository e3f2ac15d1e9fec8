#pragma once
#include <glm/common.hpp>
#include <glm/vec2.hpp>
#include <span>
#include <vector>

namespace engine {

/// An axis-aligned rectangle: top-left `position` and `size` (y down, interface pixels).
struct Rect2 {
    glm::vec2 position{0.0f};
    glm::vec2 size{0.0f};

    Rect2() = default;
    Rect2(glm::vec2 position, glm::vec2 size) : position(position), size(size) {}
    Rect2(float x, float y, float w, float h) : position(x, y), size(w, h) {}

    glm::vec2 end() const { return position + size; }
    glm::vec2 center() const { return position + size * 0.5f; }
    bool empty() const { return !(size.x > 0.0f) || !(size.y > 0.0f); }
    /// Whether `p` lies inside (the left and top edges count, the right and bottom do not).
    bool has_point(glm::vec2 p) const;
    /// The common part; an empty rectangle (zero size) when they do not overlap.
    Rect2 intersection(const Rect2& other) const;
    /// The smallest rectangle holding both.
    Rect2 merge(const Rect2& other) const;
    /// Grown by the given amounts on each side (negative shrinks).
    Rect2 grown(float left, float top, float right, float bottom) const;
    Rect2 grown(float by) const { return grown(by, by, by, by); }
    bool operator==(const Rect2&) const = default;
};

/// A 2D affine transform: p' = x * p.x + y * p.y + origin.
struct Transform2D {
    glm::vec2 x{1.0f, 0.0f};
    glm::vec2 y{0.0f, 1.0f};
    glm::vec2 origin{0.0f};

    static Transform2D translation(glm::vec2 offset);
    /// Turned by `angle` radians (clockwise on screen, since y points down).
    static Transform2D rotation(float angle);
    static Transform2D scaling(glm::vec2 scale);
    /// Scale first, then rotation, then the move: translation * rotation * scaling.
    static Transform2D from(glm::vec2 position, float rotation, glm::vec2 scale);

    glm::vec2 xform(glm::vec2 p) const { return x * p.x + y * p.y + origin; }
    glm::vec2 basis_xform(glm::vec2 v) const { return x * v.x + y * v.y; }
    /// This transform applied after `rhs`.
    Transform2D operator*(const Transform2D& rhs) const;
    /// The inverse; identity for a degenerate transform.
    Transform2D affine_inverse() const;
    /// Lengths of the two axes.
    glm::vec2 scale() const;
    /// Whether it only moves (no turn, no scale, no mirror).
    bool is_translation_only() const;
    /// The bounding box of the transformed rectangle.
    Rect2 xform_rect(const Rect2& rect) const;
    bool operator==(const Transform2D&) const = default;
};

/// Polygon helpers for the vector canvas. Polygons are point lists without a repeated last
/// point; either winding is accepted.
namespace geometry2d {

/// Signed area: positive when the points run clockwise on screen (y down).
float signed_area(std::span<const glm::vec2> polygon);
/// Whether the closed segments a-b and c-d share a point.
bool segments_intersect(glm::vec2 a, glm::vec2 b, glm::vec2 c, glm::vec2 d);
/// Whether `p` lies inside the polygon (even-odd rule).
bool is_point_in_polygon(glm::vec2 p, std::span<const glm::vec2> polygon);
/// At least three distinct points, a non-zero area and no edge that touches or crosses another
/// one except its neighbours at their shared corner.
bool is_simple_polygon(std::span<const glm::vec2> polygon);
/// Triangles of a simple polygon (convex or concave) by ear clipping, as indices into
/// `polygon`, three per triangle. Empty when the polygon cannot be triangulated: fewer than
/// three points, no area, or self-crossing.
std::vector<int> triangulate_polygon(std::span<const glm::vec2> polygon);
/// Whether `triangulate_polygon` gives triangles.
bool can_triangulate(std::span<const glm::vec2> polygon);
/// The parts of `a` inside `b`. Both must be simple polygons; an empty list when they do not
/// overlap or either is not simple.
std::vector<std::vector<glm::vec2>> intersect_polygons(std::span<const glm::vec2> a,
                                                       std::span<const glm::vec2> b);
/// The parts of `a` outside `b` ("a clipped by b"). When `b` lies wholly inside `a` the result
/// is `a` followed by `b` reversed, a hole. `a` alone when `b` is not simple.
std::vector<std::vector<glm::vec2>> clip_polygons(std::span<const glm::vec2> a,
                                                  std::span<const glm::vec2> b);

}  // namespace geometry2d

}  // namespace engine
