#pragma once
#include <glm/vec2.hpp>
#include <string>

#include "engine/core/color.h"
#include "engine/core/node.h"
#include "engine/ui/draw_list.h"
#include "engine/ui/geometry.h"

namespace engine {

class Canvas;
class CanvasLayer;
class UiServer;

enum class Side { Left, Top, Right, Bottom };

/// What a control does with the mouse (and touches) over it.
enum class MouseFilter {
    Stop,    ///< takes the event: it goes no further, also when the control ignores it
    Pass,    ///< sees the event; what it does not accept goes on to its parent controls
    Ignore,  ///< invisible to the pointer (its children are not)
};

/// Which ways a control takes the keyboard focus.
enum class FocusMode { None, Click, All };

/// Where a control grows when its minimum size is larger than its anchored rectangle.
enum class GrowDirection { Begin, End, Both };

/// Anchor placements (anchors and, with `set_anchors_and_offsets_preset`, offsets).
enum class LayoutPreset {
    TopLeft,
    TopRight,
    BottomLeft,
    BottomRight,
    CenterLeft,
    CenterTop,
    CenterRight,
    CenterBottom,
    Center,
    LeftWide,
    TopWide,
    RightWide,
    BottomWide,
    VCenterWide,
    HCenterWide,
    FullRect,
};

/// How a container sizes a child along one axis (bits; 0 is "shrink to the start").
namespace size_flags {
inline constexpr unsigned SHRINK_BEGIN = 0;
inline constexpr unsigned FILL = 1;    ///< take the whole cell
inline constexpr unsigned EXPAND = 2;  ///< share the spare room (by stretch ratio)
inline constexpr unsigned EXPAND_FILL = FILL | EXPAND;
inline constexpr unsigned SHRINK_CENTER = 4;  ///< minimum size, centred in the cell
inline constexpr unsigned SHRINK_END = 8;     ///< minimum size, at the cell's end
}  // namespace size_flags

/// A rectangle of the 2D interface: placed by four anchors (fractions of the parent control's
/// size, or of the screen for a control whose parent is no control) and four offsets (px), at
/// least its minimum size; drawn from a cached vector drawing (`draw`), shown in its canvas
/// layer in tree order, and given mouse and keyboard events by the tree's `UiServer`. All sizes
/// are virtual pixels of the window's content (see `UiServer` content scale).
///
/// Containers place their children themselves at the layout pass (every frame, and on demand
/// when a size or position is read after a change).
class Control : public Node {
  public:
    explicit Control(std::string name = "Control");
    ~Control() override;

    // ---- anchors, offsets, rectangle ----
    float anchor(Side side) const { return anchors_[static_cast<int>(side)]; }
    /// Sets one anchor; the offsets stay (so the edge moves).
    void set_anchor(Side side, float value);
    void set_anchors(float left, float top, float right, float bottom);
    float offset(Side side) const { return offsets_[static_cast<int>(side)]; }
    void set_offset(Side side, float value);
    void set_offsets(float left, float top, float right, float bottom);
    /// Anchors only.
    void set_anchors_preset(LayoutPreset preset);
    /// Anchors, and offsets that put the control at its minimum size at that place, `margin`
    /// px in from the parent's edges.
    void set_anchors_and_offsets_preset(LayoutPreset preset, float margin = 0.0f);
    /// Top-left relative to the parent control (the screen for a top control), before pivot,
    /// scale and rotation.
    glm::vec2 position() const;
    /// Moves the rectangle (the offsets follow; the size stays).
    void set_position(glm::vec2 p);
    glm::vec2 size() const;
    /// Sets the size (right and bottom offsets); never below the minimum size.
    void set_size(glm::vec2 s);
    Rect2 rect() const { return {position(), size()}; }
    void set_rect(const Rect2& r);
    /// The size shrinks to the minimum size.
    void reset_size() { set_size({0.0f, 0.0f}); }
    /// From the control's own pixels to its parent's (position, pivot, scale, rotation).
    Transform2D transform() const;
    /// From the control's own pixels to the screen's virtual pixels.
    Transform2D global_transform() const;
    glm::vec2 global_position() const { return global_transform().origin; }
    /// Position and scaled size on the screen (virtual px).
    Rect2 global_rect() const;
    /// A screen point (virtual px) in the control's own pixels.
    glm::vec2 to_local(glm::vec2 screen_point) const;
    /// A raw event's position (window units, as `input` hooks get it) in the control's own
    /// pixels, through the content scale.
    glm::vec2 window_to_local(glm::vec2 window_point) const;
    /// Whether a point of the control's own pixels hits it (its rectangle).
    virtual bool has_point(glm::vec2 local) const;

    // ---- minimum size ----
    glm::vec2 custom_minimum_size() const { return custom_min_; }
    void set_custom_minimum_size(glm::vec2 s);
    /// The larger of the custom minimum size and the content's (text, children, style).
    glm::vec2 combined_minimum_size() const;
    /// Call when what `compute_minimum_size` depends on has changed.
    void update_minimum_size();

    // ---- what containers read ----
    unsigned h_size_flags() const { return h_flags_; }
    void set_h_size_flags(unsigned flags);
    unsigned v_size_flags() const { return v_flags_; }
    void set_v_size_flags(unsigned flags);
    /// Share of the spare room among expanding siblings.
    float stretch_ratio() const { return stretch_ratio_; }
    void set_stretch_ratio(float ratio);
    GrowDirection h_grow_direction() const { return h_grow_; }
    void set_h_grow_direction(GrowDirection d);
    GrowDirection v_grow_direction() const { return v_grow_; }
    void set_v_grow_direction(GrowDirection d);

    // ---- look ----
    bool visible() const { return visible_; }
    void set_visible(bool v);
    void show() { set_visible(true); }
    void hide() { set_visible(false); }
    /// Visible itself, through its parent controls and its canvas layer.
    bool is_visible_in_tree() const;
    /// Colour multiplied into the control and its children.
    Color modulate() const { return modulate_; }
    void set_modulate(Color c) { modulate_ = c; }
    /// Colour multiplied into the control's own drawing only.
    Color self_modulate() const { return self_modulate_; }
    void set_self_modulate(Color c) { self_modulate_ = c; }
    /// The point (own px) that scale and rotation turn about.
    glm::vec2 pivot_offset() const { return pivot_; }
    void set_pivot_offset(glm::vec2 p) { pivot_ = p; }
    glm::vec2 scale() const { return scale_; }
    void set_scale(glm::vec2 s) { scale_ = s; }
    /// Radians, clockwise on screen.
    float rotation() const { return rotation_; }
    void set_rotation(float r) { rotation_ = r; }
    /// Drawing order within the canvas layer, added to the parent control's (higher is on top;
    /// the pointer finds the topmost drawn control first).
    int z_index() const { return z_index_; }
    void set_z_index(int z);
    /// Clips the control's drawing and its children's to its rectangle (also for the pointer).
    bool clip_contents() const { return clip_contents_; }
    void set_clip_contents(bool on);
    /// Draws again (calls `draw`) before the next frame's list; the last drawing is kept until
    /// then. Changing the size, a control's own properties or its state does this by itself.
    void queue_redraw() { redraw_ = true; }

    // ---- input and focus ----
    MouseFilter mouse_filter() const { return mouse_filter_; }
    void set_mouse_filter(MouseFilter f) { mouse_filter_ = f; }
    FocusMode focus_mode() const { return focus_mode_; }
    /// Setting None releases the focus.
    void set_focus_mode(FocusMode mode);
    bool has_focus() const;
    /// Takes the keyboard focus (nothing with focus mode None or outside the tree).
    void grab_focus();
    void release_focus();
    /// The explicit neighbour for ui_left/up/right/down; null falls back to the nearest
    /// focusable control on that side.
    Control* focus_neighbor(Side side) const { return neighbors_[static_cast<int>(side)].get(); }
    void set_focus_neighbor(Side side, Control* c) { neighbors_[static_cast<int>(side)] = c; }
    /// Explicit targets of ui_focus_next / ui_focus_prev; null: the next one in tree order.
    Control* focus_next() const { return focus_next_.get(); }
    void set_focus_next(Control* c) { focus_next_ = c; }
    Control* focus_previous() const { return focus_prev_.get(); }
    void set_focus_previous(Control* c) { focus_prev_ = c; }
    /// Marks the event being delivered as taken (from `gui_input`).
    void accept_event();

    // ---- tree ----
    /// The parent when it is a control; null for a top control.
    Control* parent_control() const;
    /// The nearest canvas layer above, or null (the default layer, drawn at index 0).
    CanvasLayer* canvas_layer() const;
    /// The interface server of the tree, or null outside a tree.
    UiServer* ui() const { return server_; }
    /// Moves the control to the end of its siblings: drawn on top, picked first.
    void move_to_front();

    Signal<> resized;
    Signal<> mouse_entered;
    Signal<> mouse_exited;
    Signal<> focus_entered;
    Signal<> focus_exited;
    Signal<> visibility_changed;
    /// Every event the control receives, in its own pixels, before `gui_input`.
    Signal<const InputEvent&> gui_input_event;

  protected:
    /// Records the control's picture in its own pixels. Called when a redraw is due.
    virtual void draw(Canvas& canvas) {}
    /// The minimum size the content needs (text, children, style margins).
    virtual glm::vec2 compute_minimum_size() const { return {0.0f, 0.0f}; }
    /// A mouse, touch, key, text or action event for this control (positions in its own
    /// pixels). Call `accept_event` to keep it.
    virtual void gui_input(const InputEvent& event) {}
    /// After the size changed (the redraw is already queued).
    virtual void size_changed() {}
    /// The pointer entered (true) or left (false).
    virtual void hover_changed(bool hovered) {}
    /// The focus came (true) or went (false).
    virtual void focus_changed(bool focused) {}
    /// Containers place their children here (layout pass).
    virtual void sort_children() {}
    virtual bool is_container() const { return false; }
    /// The size the parent gives this control to anchor against.
    glm::vec2 parent_size() const;
    /// The size from the last placement, without laying anything out (for minimum sizes that
    /// depend on the width, such as wrapped text).
    glm::vec2 placed_size() const { return size_; }

  private:
    friend class UiServer;
    friend class Container;
    void entered();
    void exiting();
    void apply_anchors(glm::vec2 parent_size);
    void set_derived(glm::vec2 pos, glm::vec2 size);
    void ensure_layout() const;
    void layout_changed();

    float anchors_[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float offsets_[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    glm::vec2 pos_{0.0f}, size_{0.0f};
    glm::vec2 custom_min_{0.0f};
    mutable glm::vec2 min_cache_{0.0f};
    mutable bool min_dirty_ = true;
    unsigned h_flags_ = size_flags::FILL, v_flags_ = size_flags::FILL;
    float stretch_ratio_ = 1.0f;
    GrowDirection h_grow_ = GrowDirection::End, v_grow_ = GrowDirection::End;
    bool visible_ = true;
    Color modulate_ = colors::WHITE, self_modulate_ = colors::WHITE;
    glm::vec2 pivot_{0.0f}, scale_{1.0f};
    float rotation_ = 0.0f;
    int z_index_ = 0;
    bool clip_contents_ = false;
    MouseFilter mouse_filter_ = MouseFilter::Stop;
    FocusMode focus_mode_ = FocusMode::None;
    Ref<Control> neighbors_[4];
    Ref<Control> focus_next_, focus_prev_;
    DrawList drawing_;
    bool redraw_ = true;
    UiServer* server_ = nullptr;
    int draw_z_ = 0;  // z with the parents', set when the server orders the controls
};

}  // namespace engine
