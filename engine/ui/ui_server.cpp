/*
 * Keeps draw order, layout, focus, hover and input routing for the controls of one scene tree.
 * Window points are mapped to a virtual screen, in which controls are laid out and hit-tested.
 * add_node and remove_node maintain counts that limit the tree walk; the walk yields a tree order
 * for layout and focus moves, and a sorted draw order that drawing reads forwards and picking
 * backwards. Both orders and the layout are rebuilt lazily behind dirty flags. input_event records
 * the button and Shift state that dispatch relies on, so an event has to pass through input_event
 * first.
 */
#include "engine/ui/ui_server.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "engine/core/guard.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_layer.h"

namespace engine {
namespace {

// Pad buttons of SDL's game controller layout.
constexpr int PAD_A = 0, PAD_B = 1, PAD_UP = 11, PAD_DOWN = 12, PAD_LEFT = 13, PAD_RIGHT = 14;

glm::vec2 side_direction(Side side) {
    switch (side) {
        case Side::Left:
            return {-1.0f, 0.0f};
        case Side::Top:
            return {0.0f, -1.0f};
        case Side::Right:
            return {1.0f, 0.0f};
        case Side::Bottom:
            return {0.0f, 1.0f};
    }
    return {0.0f, 0.0f};
}

// Measures the gap edge to edge; an axis on which the rectangles overlap adds 0. With a ending at
// (10, 10) and b starting at (13, 14), the gaps are 3 and 4 and the distance is 5.
float rect_distance(const Rect2& a, const Rect2& b) {
    float dx = std::max({0.0f, b.position.x - a.end().x, a.position.x - b.end().x});
    float dy = std::max({0.0f, b.position.y - a.end().y, a.position.y - b.end().y});
    return std::sqrt(dx * dx + dy * dy);
}

// The smallest and largest extent of a rectangle along a direction.
void extent_along(const Rect2& r, glm::vec2 dir, float& lo, float& hi) {
    // Spanning x 0..100, a rectangle has the extent -100..0 along (-1, 0). Such signed ranges let
    // find_neighbor use one comparison whichever side it searches.
    glm::vec2 corners[4] = {
        r.position, {r.end().x, r.position.y}, r.end(), {r.position.x, r.end().y}};
    lo = std::numeric_limits<float>::max();
    hi = -lo;
    for (glm::vec2 c : corners) {
        float d = dir.x * c.x + dir.y * c.y;
        lo = std::min(lo, d);
        hi = std::max(hi, d);
    }
}

}  // namespace

// The lambda keeps a raw this, so the tree must not run the stage once the server is gone.
UiServer::UiServer(SceneTree& tree) : tree_(tree) {
    refresh_screen();
    tree.set_gui_input_stage([this](const InputEvent& e) { return dispatch(e); });
}

// The tree drops the stage it holds before its servers, so there is nothing to undo here.
UiServer::~UiServer() = default;

// ---- screen ----

void UiServer::set_window_size(glm::vec2 size) {
    // At least 1 x 1, so refresh_screen never gets a zero scale to invert.
    window_size_ = glm::max(size, glm::vec2(1.0f));
    refresh_screen();
}

void UiServer::set_content_scale_size(glm::vec2 base) {
    // A zero on either axis turns base scaling off in refresh_screen.
    base_size_ = glm::max(base, glm::vec2(0.0f));
    refresh_screen();
}

void UiServer::set_content_stretch(ContentStretch stretch) {
    stretch_ = stretch;
    refresh_screen();
}

void UiServer::set_content_scale_factor(float factor) {
    // NaN and infinity fall back to 1, and small or negative factors are raised to 0.1, because
    // refresh_screen divides by this value.
    factor_ = std::isfinite(factor) ? std::max(factor, 0.1f) : 1.0f;
    refresh_screen();
}

void UiServer::refresh_screen() {
    glm::vec2 w = window_size_;
    float s = factor_;
    glm::vec2 offset(0.0f);
    glm::vec2 virt = w / s;
    bool based = base_size_.x > 0.0f && base_size_.y > 0.0f;
    if (based && stretch_ != ContentStretch::Disabled) {
        // The smaller ratio lets the whole base fit. A 1920 x 1080 window with a 640 x 480 base
        // and factor 1 gives min(3, 2.25) = 2.25.
        float k = std::min(w.x / base_size_.x, w.y / base_size_.y);
        s = k * factor_;
        if (stretch_ == ContentStretch::Keep) {
            virt = base_size_ / factor_;
            // Centres the base: in that example 640 * 2.25 = 1440, which leaves 240 pixels free at
            // the left and at the right.
            offset = (w - virt * s) * 0.5f;
        } else {
            // Spare room becomes extra virtual space instead: 1920 / 2.25 is about 853 units
            // across, and the height stays 480.
            virt = w / s;
        }
    }
    screen_ = Transform2D::translation(offset) * Transform2D::scaling({s, s});
    screen_inverse_ = screen_.affine_inverse();
    // A new offset or scale alone needs no layout, since controls are placed in virtual units.
    if (virt != virtual_size_) {
        virtual_size_ = virt;
        layout_dirty_ = true;
    }
}

glm::vec2 UiServer::window_to_virtual(glm::vec2 window_point) const {
    return screen_inverse_.xform(window_point);
}

// ---- actions ----

ActionEdge UiServer::default_action_test(const InputEvent& e, std::string_view a) const {
    auto edge = [&](bool match) {
        if (!match) return ActionEdge::None;
        return e.pressed ? ActionEdge::Pressed : ActionEdge::Released;
    };
    // Tab's direction depends on Shift, whose state comes from earlier input_event calls and not
    // from the event itself.
    bool shift = shift_left_ || shift_right_;
    switch (e.type) {
        case InputType::Action:
            return edge(e.action == a);
        case InputType::Key: {
            int k = e.key;
            if (a == "ui_accept")
                return edge(k == ui_keys::RETURN || k == ui_keys::KP_ENTER || k == ui_keys::SPACE);
            if (a == "ui_cancel") return edge(k == ui_keys::ESCAPE);
            if (a == "ui_up") return edge(k == ui_keys::UP);
            if (a == "ui_down") return edge(k == ui_keys::DOWN);
            if (a == "ui_left") return edge(k == ui_keys::LEFT);
            if (a == "ui_right") return edge(k == ui_keys::RIGHT);
            if (a == "ui_focus_next") return edge(k == ui_keys::TAB && !shift);
            if (a == "ui_focus_prev") return edge(k == ui_keys::TAB && shift);
            return ActionEdge::None;
        }
        case InputType::JoypadButton: {
            int b = e.button;
            if (a == "ui_accept") return edge(b == PAD_A);
            if (a == "ui_cancel") return edge(b == PAD_B);
            if (a == "ui_up") return edge(b == PAD_UP);
            if (a == "ui_down") return edge(b == PAD_DOWN);
            if (a == "ui_left") return edge(b == PAD_LEFT);
            if (a == "ui_right") return edge(b == PAD_RIGHT);
            return ActionEdge::None;
        }
        default:
            return ActionEdge::None;
    }
}

// A custom action_test_ replaces the built-in mapping entirely; its None does not fall back to the
// defaults.
ActionEdge UiServer::action_edge(const InputEvent& event, std::string_view action) const {
    return action_test_ ? action_test_(event, action) : default_action_test(event, action);
}

bool UiServer::is_action_pressed(const InputEvent& event, std::string_view action,
                                 bool allow_echo) const {
    return action_edge(event, action) == ActionEdge::Pressed && (allow_echo || !event.echo);
}

bool UiServer::is_action_released(const InputEvent& event, std::string_view action) const {
    return action_edge(event, action) == ActionEdge::Released;
}

bool UiServer::is_mouse_button_pressed(int button) const {
    return button >= 0 && button < 32 && (mouse_buttons_ & (1u << button)) != 0;
}

// ---- bookkeeping ----

void UiServer::add_node(Node* node) {
    // carriers_ counts the registered nodes at or below each node, so visit can skip branches that
    // have none. A control with two ancestors adds 1 to three entries.
    for (const Node* a = node; a; a = a->parent()) ++carriers_[a];
    order_dirty_ = true;
    layout_dirty_ = true;
}

void UiServer::remove_node(Node* node) {
    // Follows the same parent chain as add_node, so it must run while the node is still attached;
    // otherwise its former ancestors would keep a count too many.
    for (const Node* a = node; a; a = a->parent()) {
        auto it = carriers_.find(a);
        if (it == carriers_.end()) continue;
        if (--it->second <= 0) carriers_.erase(it);
    }
    order_dirty_ = true;
    layout_dirty_ = true;
    if (auto* c = dynamic_cast<Control*>(node)) {
        // Stale entries must never be used, even before the next rebuild.
        std::erase_if(tree_order_, [&](const Entry& e) { return e.control == c; });
        std::erase(draw_order_, c);
    }
}

// Focus and hover go through their setters, so the exit signals are sent; captures are dropped
// silently.
void UiServer::control_exiting(Control* control) {
    if (focus_.get() == control) set_focus(nullptr);
    if (hovered_.get() == control) set_hovered(nullptr);
    if (mouse_capture_.get() == control) mouse_capture_.reset();
    std::erase_if(touch_capture_, [&](auto& kv) { return kv.second.get() == control; });
}

void UiServer::visibility_lost(Control*) { validate_state(); }

// Focus is not tested for can_process(): a control that stops processing keeps the focus, and
// dispatch sends it nothing meanwhile.
void UiServer::validate_state() {
    if (Control* f = focus_.get(); f && (!f->is_inside_tree() || !f->is_visible_in_tree()))
        set_focus(nullptr);
    if (Control* h = hovered_.get();
        h && (!h->is_inside_tree() || !h->is_visible_in_tree() || !h->can_process()))
        set_hovered(nullptr);
    if (Control* m = mouse_capture_.get(); m && !m->is_visible_in_tree()) mouse_capture_.reset();
}

void UiServer::ensure_order() {
    if (!order_dirty_) return;
    order_dirty_ = false;
    tree_order_.clear();
    if (Node* root = tree_.root(); root && carriers_.count(root)) visit(root, nullptr);

    // Layers in tree order; controls outside any layer draw first at index 0.
    std::vector<CanvasLayer*> layers;
    for (const Entry& e : tree_order_)
        if (e.layer && std::find(layers.begin(), layers.end(), e.layer) == layers.end())
            layers.push_back(e.layer);
    struct Key {
        int layer, layer_seq, z, seq;
    };
    std::vector<std::pair<Key, Control*>> keyed;
    keyed.reserve(tree_order_.size());
    for (size_t i = 0; i < tree_order_.size(); ++i) {
        const Entry& e = tree_order_[i];
        // Outside a layer, the sequence -1 sorts ahead of a CanvasLayer that also has index 0,
        // while layers with a negative index come before both.
        Key k{0, -1, e.control->draw_z_, static_cast<int>(i)};
        if (e.layer) {
            k.layer = e.layer->layer();
            k.layer_seq =
                static_cast<int>(std::find(layers.begin(), layers.end(), e.layer) - layers.begin());
        }
        keyed.push_back({k, e.control});
    }
    // The last key, the tree position, is unique, so controls with equal z keep tree order even
    // though std::sort is not stable.
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        const Key &x = a.first, &y = b.first;
        if (x.layer != y.layer) return x.layer < y.layer;
        if (x.layer_seq != y.layer_seq) return x.layer_seq < y.layer_seq;
        if (x.z != y.z) return x.z < y.z;
        return x.seq < y.seq;
    });
    draw_order_.clear();
    for (auto& [k, c] : keyed) draw_order_.push_back(c);
}

void UiServer::visit(Node* node, CanvasLayer* layer) {
    // A nested CanvasLayer replaces the outer one for its whole subtree.
    if (auto* l = dynamic_cast<CanvasLayer*>(node)) layer = l;
    if (auto* c = dynamic_cast<Control*>(node)) {
        Control* p = c->parent_control();
        // z adds up down the tree: a z_index_ of 2 under a parent at 3 draws at 5. The parent is
        // visited first, so its draw_z_ is already current.
        c->draw_z_ = c->z_index_ + (p ? p->draw_z_ : 0);
        tree_order_.push_back({c, layer});
    }
    const auto& kids = node->children();
    for (size_t i = 0; i < kids.size(); ++i)
        if (carriers_.count(kids[i].get())) visit(kids[i].get(), layer);
}

// ---- layout ----

void UiServer::update_layout() {
    // A call made from within a layout pass returns at once instead of recursing.
    if (in_layout_) return;
    ensure_order();
    in_layout_ = true;
    // A wrapped text's height follows the width it was given, so a pass can change minimum
    // sizes; a few passes settle it.
    for (int pass = 0; pass < 4 && layout_dirty_; ++pass) {
        // Cleared before the work, so a size change that marks the layout dirty during this pass
        // earns another one.
        layout_dirty_ = false;
        // Gathered as Refs beforehand, because laying out may run code that removes controls and
        // so edits tree_order_.
        std::vector<Ref<Control>> tops;
        for (const Entry& e : tree_order_)
            if (!e.control->parent_control()) tops.emplace_back(e.control);
        for (Ref<Control>& top : tops) {
            if (Control* c = top.get()) {
                c->apply_anchors(virtual_size_);
                layout_subtree(c);
            }
        }
    }
    // A layout still changing after four passes is left as it is until something marks it dirty
    // again, as pre_frame does.
    layout_dirty_ = false;
    in_layout_ = false;
}

void UiServer::layout_subtree(Control* control) {
    // A container places its children itself; under other controls each child resolves its anchors
    // against this control's size. Either way the children are sized before the descent, because
    // their own children depend on it.
    if (control->is_container()) {
        guarded(control, "sort_children", [&] { control->sort_children(); });
    } else {
        for (size_t i = 0; i < control->children().size(); ++i)
            if (auto* c = dynamic_cast<Control*>(control->children()[i].get()))
                c->apply_anchors(control->size_);
    }
    for (size_t i = 0; i < control->children().size(); ++i)
        if (auto* c = dynamic_cast<Control*>(control->children()[i].get())) layout_subtree(c);
}

// ---- drawing ----

Rect2 UiServer::clip_of(const Control* c) const {
    // Intersects the window-space boxes of c and those ancestors that clip. A negative size stands
    // for no clip, which draw_list tells apart from a clip of zero width.
    std::optional<Rect2> clip;
    for (const Control* a = c; a; a = a->parent_control()) {
        if (!a->clip_contents_) continue;
        Rect2 r = (screen_ * a->global_transform()).xform_rect(Rect2(glm::vec2(0.0f), a->size_));
        clip = clip ? clip->intersection(r) : r;
    }
    return clip ? *clip : Rect2(-1.0f, -1.0f, -1.0f, -1.0f);
}

const DrawList& UiServer::draw_list() {
    order_dirty_ = true;  // once a frame: catches moves made since the last one
    update_layout();
    ensure_order();
    frame_.clear();
    frame_.target_size = window_size_;
    // A copy made of Refs, because draw() may remove controls and thereby edit draw_order_ during
    // the loop.
    std::vector<Ref<Control>> order(draw_order_.begin(), draw_order_.end());
    for (Ref<Control>& ref : order) {
        Control* c = ref.get();
        if (!c || !c->is_visible_in_tree()) continue;
        Color mod = c->modulate_;
        // modulate_ multiplies down the tree, so alpha 0.5 under 0.5 gives 0.25. self_modulate_ is
        // applied only at the append and does not reach children.
        for (Control* p = c->parent_control(); p; p = p->parent_control()) mod = mod * p->modulate_;
        // Skipping ahead of the redraw step leaves a pending redraw_ set until the control shows
        // again.
        if (mod.a <= 0.0f) continue;
        if (c->redraw_) {
            // Cleared first, so a redraw_ set during draw() survives to the next frame.
            c->redraw_ = false;
            c->drawing_.clear();
            Canvas canvas(c->drawing_);
            guarded(c, "draw", [&] { c->draw(canvas); });
            if (!ref) continue;
        }
        if (c->drawing_.empty()) continue;
        // Drawings are kept in local units and transformed here, so a control that only moves
        // needs no redraw.
        Transform2D xf = screen_ * c->global_transform();
        // Unturned drawings sit on whole pixels, so text stays sharp.
        if (xf.x.y == 0.0f && xf.y.x == 0.0f) xf.origin = glm::round(xf.origin);
        Rect2 clip = clip_of(c);
        bool clipped = clip.size.x >= 0.0f;
        frame_.append(c->drawing_, xf, mod * c->self_modulate_, clipped ? &clip : nullptr);
    }
    return frame_;
}

// ---- input ----

void UiServer::input_event(const InputEvent& event) {
    // Only records state; nothing is delivered from here. mouse_ is kept in virtual units.
    switch (event.type) {
        case InputType::Key:
            if (event.key == ui_keys::LEFT_SHIFT) shift_left_ = event.pressed;
            if (event.key == ui_keys::RIGHT_SHIFT) shift_right_ = event.pressed;
            break;
        case InputType::MouseButton:
            mouse_ = window_to_virtual(event.position);
            if (event.button >= 0 && event.button < 32) {
                if (event.pressed)
                    mouse_buttons_ |= 1u << event.button;
                else
                    mouse_buttons_ &= ~(1u << event.button);
            }
            break;
        case InputType::MouseMotion:
            mouse_ = window_to_virtual(event.position);
            break;
        default:
            break;
    }
}

void UiServer::pre_frame(double) {
    // Cheap to redo, and it catches moves (move_child) that tell the interface nothing.
    order_dirty_ = true;
    layout_dirty_ = true;
    validate_state();
}

Control* UiServer::control_at(glm::vec2 point) { return pick(point); }

Control* UiServer::pick(glm::vec2 point) {
    update_layout();
    ensure_order();
    // Going backwards makes the topmost control win. A control that is passed over lets the point
    // reach what lies behind it.
    for (auto it = draw_order_.rbegin(); it != draw_order_.rend(); ++it) {
        Control* c = *it;
        if (c->mouse_filter_ == MouseFilter::Ignore || !c->can_process() ||
            !c->is_visible_in_tree())
            continue;
        if (!c->has_point(c->to_local(point))) continue;
        bool clipped = false;
        // A part of c that sticks out of a clipping ancestor is not drawn, so it must not be hit
        // either.
        for (const Control* a = c; a && !clipped; a = a->parent_control())
            if (a->clip_contents_ &&
                !Rect2(glm::vec2(0.0f), a->size_).has_point(a->to_local(point)))
                clipped = true;
        if (!clipped) return c;
    }
    return nullptr;
}

bool UiServer::deliver(Control* target, const InputEvent& event, bool pointer) {
    // Offers the event to the target, then to its parents, until one takes it. The chain is fixed
    // up front as Refs, so a handler may free or move controls during the walk.
    std::vector<Ref<Control>> chain;
    for (Control* c = target; c; c = c->parent_control()) chain.emplace_back(c);
    for (Ref<Control>& ref : chain) {
        Control* c = ref.get();
        if (!c || !c->is_inside_tree()) break;
        bool skip = (pointer && c->mouse_filter_ == MouseFilter::Ignore) || !c->can_process() ||
                    !c->is_visible_in_tree();
        if (skip) continue;
        InputEvent local = event;
        if (pointer) {
            // Each control gets the pointer in its own space: (120, 60) over an unscaled control
            // at (100, 50) becomes (20, 10). relative is a distance, so only the basis applies.
            Transform2D to_local = c->global_transform().affine_inverse();
            local.position = to_local.xform(event.position);
            local.relative = to_local.basis_xform(event.relative);
        }
        // Saved and restored: a handler may push another event through the tree meanwhile.
        bool outer = accepted_;
        accepted_ = false;
        guarded(c, "gui_input", [&] {
            c->gui_input_event.emit(local);
            // A listener of the signal may have freed the control, hence the second look at the
            // Ref.
            if (ref) c->gui_input(local);
        });
        bool took = accepted_;
        accepted_ = outer;
        if (took) return true;
        // A control freed by its own handler counts as having taken the event. The test must come
        // before c is read again below.
        if (!ref) return true;
        // Stop ends a pointer event even if it was not accepted; other events disregard the filter
        // and go on to the parents.
        if (pointer && c->mouse_filter_ == MouseFilter::Stop) return true;
    }
    return false;
}

void UiServer::set_hovered(Control* control) {
    Ref<Control> old = hovered_;
    if (old.get() == control) return;
    // Stored before the callbacks, so they already see the new hovered control, and a nested call
    // with the same one returns early.
    hovered_ = control;
    if (Control* o = old.get()) {
        guarded(o, "hover", [&] {
            o->hover_changed(false);
            if (old) o->mouse_exited.emit();
        });
    }
    if (control) {
        Ref<Control> now(control);
        guarded(control, "hover", [&] {
            control->hover_changed(true);
            if (now) control->mouse_entered.emit();
        });
    }
}

void UiServer::set_focus(Control* control) {
    Ref<Control> old = focus_;
    if (old.get() == control) return;
    // As with hover, the field changes before the signals. The old control hears of its loss
    // before the new one hears of its gain.
    focus_ = control;
    if (Control* o = old.get()) {
        o->queue_redraw();
        guarded(o, "focus", [&] {
            o->focus_changed(false);
            if (old) o->focus_exited.emit();
        });
    }
    if (control) {
        Ref<Control> now(control);
        control->queue_redraw();
        guarded(control, "focus", [&] {
            control->focus_changed(true);
            if (now) control->focus_entered.emit();
        });
    }
}

bool UiServer::focusable(const Control* c, bool by_keyboard) const {
    if (!c || !c->is_inside_tree() || !c->is_visible_in_tree() || !c->can_process()) return false;
    // Moves by key or pad need FocusMode::All; otherwise a mode other than None is enough.
    return by_keyboard ? c->focus_mode_ == FocusMode::All : c->focus_mode_ != FocusMode::None;
}

Control* UiServer::find_neighbor(Control* from, Side side, int depth) {
    // The depth limit ends a chain of unfocusable neighbours that name each other in a circle.
    if (!from || depth > 64) return nullptr;
    if (Control* named = from->neighbors_[static_cast<int>(side)].get()) {
        // A hidden or unfocusable neighbour hands on to its own neighbour on that side.
        if (focusable(named, true)) return named;
        // If that neighbour names none of its own on this side, the search by position starts from
        // its rectangle.
        return find_neighbor(named, side, depth + 1);
    }
    glm::vec2 dir = side_direction(side);
    // Swapping x and y gives the sideways axis; its sign is irrelevant because off is an absolute
    // value.
    glm::vec2 across(dir.y, dir.x);
    Rect2 me = from->global_transform().xform_rect(Rect2(glm::vec2(0.0f), from->size_));
    float my_lo, my_hi;
    extent_along(me, dir, my_lo, my_hi);
    Control* best = nullptr;
    float best_d = std::numeric_limits<float>::max(), best_off = best_d;
    for (const Entry& e : tree_order_) {
        Control* c = e.control;
        if (c == from || !focusable(c, true)) continue;
        Rect2 r = c->global_transform().xform_rect(Rect2(glm::vec2(0.0f), c->size_));
        float lo, hi;
        // The 0.01 slack admits controls that touch: beside one spanning 0..100, a start at 100
        // passes and a start at 99 does not.
        extent_along(r, dir, lo, hi);
        // Only controls wholly beyond this one on that side.
        if (lo < my_hi - 0.01f) continue;
        float d = rect_distance(me, r);
        glm::vec2 dc = r.center() - me.center();
        float off = std::abs(across.x * dc.x + across.y * dc.y);
        // The smallest gap wins. Gaps within 0.001 of each other are decided by the sideways
        // offset between centres, and a full tie keeps the control found first.
        if (d < best_d - 1e-3f || (std::abs(d - best_d) <= 1e-3f && off < best_off)) {
            best = c;
            best_d = d;
            best_off = off;
        }
    }
    return best;
}

Control* UiServer::find_next(Control* from, bool forward) {
    // A usable explicit link wins; otherwise the search goes once round the tree order, wrapping
    // at its ends and leaving out from itself.
    Control* named = forward ? from->focus_next_.get() : from->focus_prev_.get();
    if (focusable(named, true)) return named;
    size_t n = tree_order_.size();
    size_t at = n;
    for (size_t i = 0; i < n; ++i)
        if (tree_order_[i].control == from) at = i;
    if (at == n) return nullptr;
    for (size_t step = 1; step < n; ++step) {
        // n is added before subtracting because size_t cannot go below zero: from 0 of 5, the
        // previous index is (0 + 5 - 1) % 5 = 4.
        size_t i = forward ? (at + step) % n : (at + n - step) % n;
        if (focusable(tree_order_[i].control, true)) return tree_order_[i].control;
    }
    return nullptr;
}

bool UiServer::dispatch(const InputEvent& event) {
    // Refreshed before routing, so picking uses current positions and a hidden control no longer
    // holds the focus. The result tells whether the interface used the event.
    update_layout();
    validate_state();
    switch (event.type) {
        case InputType::MouseButton: {
            InputEvent e = event;
            e.position = window_to_virtual(event.position);
            bool wheel = event.button >= 4;
            Control* target = nullptr;
            if (event.pressed) {
                // While a capture lasts, further presses go to the captured control. Wheel steps
                // go to whatever is under the pointer and neither capture nor focus. A press on no
                // control leaves the focus alone.
                target = (mouse_capture_ && !wheel) ? mouse_capture_.get() : pick(e.position);
                if (!target) return false;
                if (!wheel) {
                    mouse_capture_ = target;
                    if (target->focus_mode_ != FocusMode::None && !target->has_focus())
                        target->grab_focus();
                }
            } else {
                // A release belongs to the control that took the press; one that went down
                // on no control stays out of the interface.
                target = wheel ? pick(e.position) : mouse_capture_.get();
                // 0xE covers buttons 1 to 3, so the capture lasts until all three are up.
                // input_event must already have cleared this button's bit. target was read
                // earlier, so the last release still arrives.
                if (!wheel && (mouse_buttons_ & 0xEu) == 0) mouse_capture_.reset();
                if (!target) return false;
            }
            return deliver(target, e, true);
        }
        case InputType::MouseMotion: {
            InputEvent e = event;
            e.position = window_to_virtual(event.position);
            // basis_xform leaves out the screen offset: at a scale of 2, a move of 10 pixels is 5
            // units.
            e.relative = screen_inverse_.basis_xform(event.relative);
            Control* over = pick(e.position);
            // Hover follows the pointer even during a capture, while the motion goes to the
            // captured control, so a drag can continue outside its bounds.
            set_hovered(over);
            Control* target = mouse_capture_ ? mouse_capture_.get() : over;
            if (!target) return false;
            return deliver(target, e, true);
        }
        case InputType::Touch:
        case InputType::Drag: {
            InputEvent e = event;
            e.position = window_to_virtual(event.position);
            e.relative = screen_inverse_.basis_xform(event.relative);
            Control* target = nullptr;
            auto held = touch_capture_.find(event.finger);
            if (event.type == InputType::Touch && event.pressed) {
                target = pick(e.position);
                // Captures are kept per finger, so several controls can be held at once.
                if (target) touch_capture_[event.finger] = target;
            } else {
                // Like the mouse: a finger's drags and lift go to the control it landed on.
                if (held == touch_capture_.end()) return false;
                target = held->second.get();
                // Only the lift ends the capture; drags keep it.
                if (event.type == InputType::Touch) touch_capture_.erase(held);
            }
            if (!target) return false;
            return deliver(target, e, true);
        }
        default:
            break;
    }
    // Keys, text, pad and actions: the focused control first, then focus moves.
    Ref<Control> focus = focus_;
    Control* f = focus.get();
    if (!f || !f->can_process()) return false;
    // The focused control and its parents come before focus moves, so a control that accepts an
    // arrow key keeps the focus where it is.
    if (deliver(f, event, false)) return true;
    // A parent's handler may have freed the focused control without accepting the event.
    if (!focus) return false;
    Control* next = nullptr;
    // Echoes are allowed, so holding a key keeps moving the focus. A release matches none of these
    // and is reported as unused.
    if (is_action_pressed(event, "ui_focus_next", true))
        next = find_next(f, true);
    else if (is_action_pressed(event, "ui_focus_prev", true))
        next = find_next(f, false);
    else if (is_action_pressed(event, "ui_up", true))
        next = find_neighbor(f, Side::Top);
    else if (is_action_pressed(event, "ui_down", true))
        next = find_neighbor(f, Side::Bottom);
    else if (is_action_pressed(event, "ui_left", true))
        next = find_neighbor(f, Side::Left);
    else if (is_action_pressed(event, "ui_right", true))
        next = find_neighbor(f, Side::Right);
    if (!next || next == f) return false;
    next->grab_focus();
    return true;
}

}  // namespace engine
