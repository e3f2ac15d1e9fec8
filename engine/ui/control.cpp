/*
 * Turns anchors, offsets and minimum sizes into a rectangle for each control, and reports changes
 * to the tree's `UiServer`. A placement setter stores its value, places the control at once
 * through `apply_anchors` and marks the layout as due; `position`, `size` and `transform` run a
 * due layout before they answer. Minimum sizes travel upwards: `update_minimum_size` marks the
 * caches of the control and its parent controls, and `combined_minimum_size` refills a cache when
 * asked. `server_` is set in `entered` and cleared in `exiting`, so code here tests it before use.
 */
#include "engine/ui/control.h"

#include <algorithm>
#include <cmath>

#include "engine/core/guard.h"
#include "engine/core/scene_tree.h"
#include "engine/ui/canvas_layer.h"
#include "engine/ui/ui_server.h"

namespace engine {
namespace {

struct PresetAnchors {
    float l, t, r, b;
};

// Equal anchors on an axis make a point, different ones a span; `set_anchors_and_offsets_preset`
// chooses its offsets by that.
PresetAnchors preset_anchors(LayoutPreset p) {
    switch (p) {
        case LayoutPreset::TopLeft:
            return {0, 0, 0, 0};
        case LayoutPreset::TopRight:
            return {1, 0, 1, 0};
        case LayoutPreset::BottomLeft:
            return {0, 1, 0, 1};
        case LayoutPreset::BottomRight:
            return {1, 1, 1, 1};
        case LayoutPreset::CenterLeft:
            return {0, 0.5f, 0, 0.5f};
        case LayoutPreset::CenterTop:
            return {0.5f, 0, 0.5f, 0};
        case LayoutPreset::CenterRight:
            return {1, 0.5f, 1, 0.5f};
        case LayoutPreset::CenterBottom:
            return {0.5f, 1, 0.5f, 1};
        case LayoutPreset::Center:
            return {0.5f, 0.5f, 0.5f, 0.5f};
        case LayoutPreset::LeftWide:
            return {0, 0, 0, 1};
        case LayoutPreset::TopWide:
            return {0, 0, 1, 0};
        case LayoutPreset::RightWide:
            return {1, 0, 1, 1};
        case LayoutPreset::BottomWide:
            return {0, 1, 1, 1};
        // Full width at half the height; HCenterWide is the reverse, full height at half the
        // width.
        case LayoutPreset::VCenterWide:
            return {0, 0.5f, 1, 0.5f};
        case LayoutPreset::HCenterWide:
            return {0.5f, 0, 0.5f, 1};
        case LayoutPreset::FullRect:
            return {0, 0, 1, 1};
    }
    return {0, 0, 0, 0};
}

}  // namespace

// ---- Control ----

Control::Control(std::string name) : Node(std::move(name)) {
    tree_entered.connect([this] { entered(); });
    tree_exiting.connect([this] { exiting(); });
}

Control::~Control() {
    if (server_) server_->remove_node(this);
}

void Control::entered() {
    // Set before the placement below, since `parent_size` asks the server for the screen size when
    // there is no parent control.
    server_ = &UiServer::of(*tree());
    server_->add_node(this);
    min_dirty_ = true;
    if (Control* p = parent_control()) p->update_minimum_size();
    apply_anchors(parent_size());
    redraw_ = true;
}

void Control::exiting() {
    if (!server_) return;
    server_->control_exiting(this);
    if (Control* p = parent_control()) p->update_minimum_size();
    server_->remove_node(this);
    // Cleared last, as the steps above need it; a second call then returns at the top.
    server_ = nullptr;
}

// Reads the stored `size_`, not `size()`, so asking never starts a layout pass. With neither
// parent control nor server it is zero, and the offsets alone give the rectangle.
glm::vec2 Control::parent_size() const {
    if (Control* p = parent_control()) return p->size_;
    return server_ ? server_->virtual_size() : glm::vec2(0.0f);
}

void Control::ensure_layout() const {
    // Within a pass a read gets the placement so far; without the `in_layout_` test it would start
    // a pass inside the pass.
    if (server_ && server_->layout_dirty_ && !server_->in_layout_) server_->update_layout();
}

void Control::layout_changed() {
    // Placing children inside the layout pass is the pass's own work, not a new change.
    if (server_ && !server_->in_layout_) server_->mark_layout();
}

// With a parent 800 wide, both x anchors 0.5 and offsets -50 and 50, the edges are 350 and 450, so
// the width is 100.
void Control::apply_anchors(glm::vec2 ps) {
    glm::vec2 lt(offsets_[0] + anchors_[0] * ps.x, offsets_[1] + anchors_[1] * ps.y);
    glm::vec2 rb(offsets_[2] + anchors_[2] * ps.x, offsets_[3] + anchors_[3] * ps.y);
    glm::vec2 pos = lt, size = rb - lt;
    glm::vec2 min = combined_minimum_size();
    // If that width of 100 meets a minimum of 140, x stays 350 with End, becomes 310 with Begin
    // and 330 with Both.
    if (min.x > size.x) {
        if (h_grow_ == GrowDirection::Begin)
            pos.x += size.x - min.x;
        else if (h_grow_ == GrowDirection::Both)
            pos.x += 0.5f * (size.x - min.x);
        size.x = min.x;
    }
    if (min.y > size.y) {
        if (v_grow_ == GrowDirection::Begin)
            pos.y += size.y - min.y;
        else if (v_grow_ == GrowDirection::Both)
            pos.y += 0.5f * (size.y - min.y);
        size.y = min.y;
    }
    set_derived(pos, size);
}

void Control::set_derived(glm::vec2 pos, glm::vec2 size) {
    pos_ = pos;
    // A mere move ends here: the drawing is in the control's own pixels and stays valid.
    if (size == size_) return;
    size_ = size;
    redraw_ = true;
    // `size_changed` is overridable and may end the control's life, so `self` is tested before the
    // signal is emitted.
    Ref<Control> self(this);
    guarded(this, "resized", [&] {
        size_changed();
        if (self) resized.emit();
    });
}

void Control::set_anchor(Side side, float value) {
    anchors_[static_cast<int>(side)] = value;
    apply_anchors(parent_size());
    layout_changed();
}

// All four are stored before the one placement, so `resized` is not emitted for a half-set
// rectangle.
void Control::set_anchors(float left, float top, float right, float bottom) {
    anchors_[0] = left;
    anchors_[1] = top;
    anchors_[2] = right;
    anchors_[3] = bottom;
    apply_anchors(parent_size());
    layout_changed();
}

void Control::set_offset(Side side, float value) {
    offsets_[static_cast<int>(side)] = value;
    apply_anchors(parent_size());
    layout_changed();
}

void Control::set_offsets(float left, float top, float right, float bottom) {
    offsets_[0] = left;
    offsets_[1] = top;
    offsets_[2] = right;
    offsets_[3] = bottom;
    apply_anchors(parent_size());
    layout_changed();
}

// The offsets stay: 0, 0, 100, 40 under FullRect in an 800 by 600 parent give a control of 900 by
// 640.
void Control::set_anchors_preset(LayoutPreset preset) {
    PresetAnchors a = preset_anchors(preset);
    set_anchors(a.l, a.t, a.r, a.b);
}

void Control::set_anchors_and_offsets_preset(LayoutPreset preset, float margin) {
    PresetAnchors a = preset_anchors(preset);
    glm::vec2 min = combined_minimum_size();
    // Each axis: a wide anchor pair spans the parent less the margins; a point anchor holds
    // the minimum size at the start, the middle or the end.
    auto axis = [&](float lo_anchor, float hi_anchor, float extent, float& lo, float& hi) {
        if (lo_anchor != hi_anchor) {
            lo = margin;
            hi = -margin;
        } else if (lo_anchor == 0.0f) {
            lo = margin;
            hi = margin + extent;
        } else if (lo_anchor == 1.0f) {
            lo = -margin - extent;
            hi = -margin;
        } else {
            // Rounded down to keep the start offset whole: an extent of 101 gives -50 and 51,
            // still 101 wide.
            lo = -std::floor(extent * 0.5f);
            hi = lo + extent;
        }
    };
    float l, t, r, b;
    axis(a.l, a.r, min.x, l, r);
    axis(a.t, a.b, min.y, t, b);
    // Written directly instead of through `set_anchors`, so the control is placed once, by
    // `set_offsets`, with anchors and offsets that match.
    anchors_[0] = a.l;
    anchors_[1] = a.t;
    anchors_[2] = a.r;
    anchors_[3] = a.b;
    set_offsets(l, t, r, b);
}

glm::vec2 Control::position() const {
    ensure_layout();
    return pos_;
}

glm::vec2 Control::size() const {
    ensure_layout();
    return size_;
}

// The reverse of `apply_anchors`, with the anchors kept: in a parent 800 wide with both x anchors
// 1, x 650 and width 100 give offsets -150 and -50. A rectangle below the minimum size still grows
// when placed.
void Control::set_rect(const Rect2& r) {
    glm::vec2 ps = parent_size();
    offsets_[0] = r.position.x - anchors_[0] * ps.x;
    offsets_[1] = r.position.y - anchors_[1] * ps.y;
    offsets_[2] = r.position.x + r.size.x - anchors_[2] * ps.x;
    offsets_[3] = r.position.y + r.size.y - anchors_[3] * ps.y;
    apply_anchors(ps);
    layout_changed();
}

// `size()` runs before `set_rect` starts, so a due layout is done before the parent's size is
// read.
void Control::set_position(glm::vec2 p) { set_rect(Rect2(p, size())); }

void Control::set_size(glm::vec2 s) {
    // Clamped first, so that the offsets hold the size it gets and it stays where it is.
    set_rect(Rect2(position(), glm::max(s, combined_minimum_size())));
}

// The rightmost factor acts first. With position (100, 100), pivot (50, 20) and scale 2, own point
// (0, 0) lands at (50, 80), while the pivot stays at (150, 120) for any scale or rotation.
Transform2D Control::transform() const {
    ensure_layout();
    // Scale and turn about the pivot, then move to the place.
    return Transform2D::translation(pos_ + pivot_) *
           Transform2D::from({0.0f, 0.0f}, rotation_, scale_) * Transform2D::translation(-pivot_);
}

Transform2D Control::global_transform() const {
    Transform2D t = transform();
    for (Control* p = parent_control(); p; p = p->parent_control()) t = p->transform() * t;
    return t;
}

// Rotation shows only in the origin; the size is the scaled one, not the bounds of the turned
// rectangle.
Rect2 Control::global_rect() const {
    Transform2D t = global_transform();
    return Rect2(t.origin, t.scale() * size());
}

glm::vec2 Control::to_local(glm::vec2 screen_point) const {
    return global_transform().affine_inverse().xform(screen_point);
}

glm::vec2 Control::window_to_local(glm::vec2 window_point) const {
    return to_local(server_ ? server_->window_to_virtual(window_point) : window_point);
}

bool Control::has_point(glm::vec2 local) const {
    return Rect2(glm::vec2(0.0f), size_).has_point(local);
}

void Control::set_custom_minimum_size(glm::vec2 s) {
    if (s == custom_min_) return;
    custom_min_ = s;
    update_minimum_size();
}

glm::vec2 Control::combined_minimum_size() const {
    if (min_dirty_) {
        // The larger is taken per axis: custom (100, 20) and content (80, 30) give (100, 30).
        min_cache_ = glm::max(custom_min_, compute_minimum_size());
        min_dirty_ = false;
    }
    return min_cache_;
}

void Control::update_minimum_size() {
    // Goes on past parents already marked, up to the first parent that is no control.
    for (Control* c = this; c; c = c->parent_control()) c->min_dirty_ = true;
    // Also inside the layout pass: a wrapped text's new height needs another pass.
    if (server_) server_->mark_layout();
}

// Flags and ratio do not enter `apply_anchors`, so a new layout is enough here.
void Control::set_h_size_flags(unsigned flags) {
    h_flags_ = flags;
    layout_changed();
}

void Control::set_v_size_flags(unsigned flags) {
    v_flags_ = flags;
    layout_changed();
}

void Control::set_stretch_ratio(float ratio) {
    stretch_ratio_ = ratio;
    layout_changed();
}

void Control::set_h_grow_direction(GrowDirection d) {
    h_grow_ = d;
    apply_anchors(parent_size());
    layout_changed();
}

void Control::set_v_grow_direction(GrowDirection d) {
    v_grow_ = d;
    apply_anchors(parent_size());
    layout_changed();
}

void Control::set_visible(bool v) {
    if (v == visible_) return;
    visible_ = v;
    // Containers count only visible children, so the parent's minimum size may change.
    if (Control* p = parent_control()) p->update_minimum_size();
    layout_changed();
    if (!v && server_) server_->visibility_lost(this);
    visibility_changed.emit();
}

bool Control::is_visible_in_tree() const {
    const Control* c = this;
    for (;;) {
        if (!c->visible_) return false;
        Control* p = c->parent_control();
        if (!p) break;
        c = p;
    }
    // `c` is now the topmost control of the chain; its layer decides the rest, and without a layer
    // nothing more can hide it.
    CanvasLayer* layer = c->canvas_layer();
    return !layer || layer->visible();
}

void Control::set_z_index(int z) {
    if (z == z_index_) return;
    z_index_ = z;
    if (server_) server_->mark_order();
}

void Control::set_clip_contents(bool on) { clip_contents_ = on; }

void Control::set_focus_mode(FocusMode mode) {
    // Stored before the release, so a `grab_focus` called while the focus goes is already refused.
    focus_mode_ = mode;
    if (mode == FocusMode::None) release_focus();
}

bool Control::has_focus() const { return server_ && server_->focus_owner() == this; }

void Control::grab_focus() {
    if (!server_ || focus_mode_ == FocusMode::None) return;
    server_->set_focus(this);
}

void Control::release_focus() {
    if (has_focus()) server_->set_focus(nullptr);
}

void Control::accept_event() {
    // The flag belongs to the server, not to this control.
    if (server_) server_->accepted_ = true;
}

// A plain node in between breaks the chain: a control below it counts as a top control and anchors
// to the screen.
Control* Control::parent_control() const { return dynamic_cast<Control*>(parent()); }

CanvasLayer* Control::canvas_layer() const {
    // Unlike `parent_control`, this looks past nodes of any kind.
    for (Node* n = parent(); n; n = n->parent())
        if (auto* layer = dynamic_cast<CanvasLayer*>(n)) return layer;
    return nullptr;
}

void Control::move_to_front() {
    if (!parent()) return;
    parent()->move_child(this, -1);
    if (server_) {
        // Sibling order decides both what is drawn on top and where a container puts its children,
        // so both are marked.
        server_->mark_order();
        server_->mark_layout();
    }
}

}  // namespace engine
