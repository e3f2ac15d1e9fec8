/*
 * Arranges visible child controls in rows, columns, grids, margins, centred or inside a styled
 * panel. Each container works in two halves: `compute_minimum_size` adds up what the children
 * need, and `sort_children` divides the actual `size()` among them. Both halves must count the
 * same gaps and margins, or children given their minimum would not fit. Most placement ends in
 * `fit_child_in_rect`, which applies the child's size flags within its cell.
 */
#include "engine/ui/containers.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/canvas.h"

namespace engine {

StyleBoxFlat default_panel_style() {
    StyleBoxFlat box = StyleBoxFlat::filled({0.1f, 0.1f, 0.12f, 0.85f}, 6.0f);
    box.set_content_margin_all(8.0f);
    return box;
}

// ---- Container ----

Container::Container(std::string name) : Control(std::move(name)) {
    set_mouse_filter(MouseFilter::Pass);
}

// On an axis with FILL the child takes the whole cell; otherwise it gets its minimum size and the
// shrink flags choose the place, with the start as default. Centring a minimum of 31 in a cell of
// 100 gives an offset of 34, floored to avoid half pixels.
void Container::fit_child_in_rect(Control* child, const Rect2& rect) {
    if (!child) return;
    glm::vec2 min = child->combined_minimum_size();
    Rect2 r = rect;
    unsigned h = child->h_size_flags(), v = child->v_size_flags();
    if (!(h & size_flags::FILL)) {
        r.size.x = min.x;
        if (h & size_flags::SHRINK_END)
            r.position.x += rect.size.x - min.x;
        else if (h & size_flags::SHRINK_CENTER)
            r.position.x += std::floor((rect.size.x - min.x) * 0.5f);
    }
    if (!(v & size_flags::FILL)) {
        r.size.y = min.y;
        if (v & size_flags::SHRINK_END)
            r.position.y += rect.size.y - min.y;
        else if (v & size_flags::SHRINK_CENTER)
            r.position.y += std::floor((rect.size.y - min.y) * 0.5f);
    }
    child->set_rect(r);
}

// Hidden controls and nodes that are not controls are left out, so they take neither room nor a
// gap. The order is that of the children.
std::vector<Control*> Container::visible_children() const {
    std::vector<Control*> out;
    for (const auto& n : children())
        if (auto* c = dynamic_cast<Control*>(n.get()); c && c->visible()) out.push_back(c);
    return out;
}

void Container::layout_changed_here() { update_minimum_size(); }

// ---- BoxContainer ----

BoxContainer::BoxContainer(bool vertical, std::string name)
    : Container(std::move(name)), vertical_(vertical) {}

void BoxContainer::set_separation(float px) {
    separation_ = px;
    layout_changed_here();
}

void BoxContainer::set_alignment(Alignment a) {
    alignment_ = a;
    layout_changed_here();
}

// Minimums add up along the box and the largest counts across it. Three children of 20, 30 and 10
// with a separation of 4 need 68.
glm::vec2 BoxContainer::compute_minimum_size() const {
    glm::vec2 total(0.0f);
    int n = 0;
    for (Control* c : visible_children()) {
        glm::vec2 m = c->combined_minimum_size();
        if (vertical_) {
            total.y += m.y;
            total.x = std::max(total.x, m.x);
        } else {
            total.x += m.x;
            total.y = std::max(total.y, m.y);
        }
        ++n;
    }
    if (n > 1) (vertical_ ? total.y : total.x) += separation_ * static_cast<float>(n - 1);
    return total;
}

// Gives each child its minimum along the box, lets the expanding ones share what is left, then
// places them one after another. Across the box each cell has the full size.
void BoxContainer::sort_children() {
    struct Item {
        Control* c;
        float min;
        bool stretch;
        float final;
    };
    std::vector<Item> items;
    float total_min = 0.0f, stretch_avail = 0.0f, ratio_total = 0.0f;
    for (Control* c : visible_children()) {
        glm::vec2 m = c->combined_minimum_size();
        float along = vertical_ ? m.y : m.x;
        bool expand =
            ((vertical_ ? c->v_size_flags() : c->h_size_flags()) & size_flags::EXPAND) != 0;
        items.push_back({c, along, expand, along});
        total_min += along;
        if (expand) {
            // The minimums of expanding children go into the pool, so the ratios divide their
            // total size and not just the spare room.
            stretch_avail += along;
            ratio_total += c->stretch_ratio();
        }
    }
    if (items.empty()) return;
    glm::vec2 size = this->size();
    float length =
        (vertical_ ? size.y : size.x) - separation_ * static_cast<float>(items.size() - 1);
    // If the box is too short there is no spare room, and children run past the end instead of
    // shrinking.
    float diff = std::max(length - total_min, 0.0f);
    stretch_avail += diff;
    // Remembered now because the loop lowers `ratio_total`.
    bool stretched = ratio_total > 0.0f;
    // Share the room by ratio; a child whose share is under its minimum keeps its minimum and
    // leaves the share to the others.
    while (ratio_total > 0.0f) {
        // Fixing one child changes the pool and the ratio sum, so the shares already handed out
        // are stale and the pass starts again. With a length of 100, no gaps, equal ratios and
        // minimums 70 and 10, the first share is 50; the first child is fixed at 70 and the second
        // then gets 30. Each repeat fixes one child, so the loop ends.
        bool fits = true;
        for (Item& it : items) {
            if (!it.stretch) continue;
            float want = stretch_avail * it.c->stretch_ratio() / ratio_total;
            if (it.min >= want) {
                it.stretch = false;
                it.final = it.min;
                ratio_total -= it.c->stretch_ratio();
                stretch_avail -= it.min;
                fits = false;
                break;
            }
            it.final = want;
        }
        if (fits) break;
    }
    float ofs = 0.0f;
    // Alignment matters only when no child stretched, since stretching uses up the spare room.
    if (!stretched) {
        if (alignment_ == Alignment::Center) ofs = std::floor(diff * 0.5f);
        if (alignment_ == Alignment::End) ofs = diff;
    }
    bool first = true;
    for (Item& it : items) {
        if (!first) ofs += separation_;
        first = false;
        Rect2 r =
            vertical_ ? Rect2(0.0f, ofs, size.x, it.final) : Rect2(ofs, 0.0f, it.final, size.y);
        fit_child_in_rect(it.c, r);
        ofs += it.final;
    }
}

// ---- GridContainer ----

GridContainer::GridContainer(std::string name) : Container(std::move(name)) {}

void GridContainer::set_columns(int n) {
    // `measure` divides by this, so it must be at least 1.
    columns_ = std::max(n, 1);
    layout_changed_here();
}

void GridContainer::set_h_separation(float px) {
    h_sep_ = px;
    layout_changed_here();
}

void GridContainer::set_v_separation(float px) {
    v_sep_ = px;
    layout_changed_here();
}

GridContainer::Grid GridContainer::measure(const std::vector<Control*>& kids) const {
    Grid g;
    int n = static_cast<int>(kids.size());
    // With fewer children than columns, only the used columns exist, so empty ones add no gaps.
    // Rows round up: 7 children in 3 columns make 3 rows.
    int cols = std::min(n, columns_);
    int rows = (n + columns_ - 1) / columns_;
    g.col_min.assign(cols, 0.0f);
    g.row_min.assign(rows, 0.0f);
    g.col_expand.assign(cols, false);
    g.row_expand.assign(rows, false);
    for (int i = 0; i < n; ++i) {
        int row = i / columns_, col = i % columns_;
        glm::vec2 m = kids[i]->combined_minimum_size();
        g.col_min[col] = std::max(g.col_min[col], m.x);
        g.row_min[row] = std::max(g.row_min[row], m.y);
        // One expanding child makes its whole column expand, and likewise its row below.
        if (kids[i]->h_size_flags() & size_flags::EXPAND) g.col_expand[col] = true;
        if (kids[i]->v_size_flags() & size_flags::EXPAND) g.row_expand[row] = true;
    }
    return g;
}

glm::vec2 GridContainer::compute_minimum_size() const {
    Grid g = measure(visible_children());
    glm::vec2 s(0.0f);
    for (float w : g.col_min) s.x += w;
    for (float h : g.row_min) s.y += h;
    if (g.col_min.size() > 1) s.x += h_sep_ * static_cast<float>(g.col_min.size() - 1);
    if (g.row_min.size() > 1) s.y += v_sep_ * static_cast<float>(g.row_min.size() - 1);
    return s;
}

namespace {

// Sizes of the cells along one axis: expanding lines share the room left by the others,
// dropping (largest minimum first) any line whose share would be under its minimum.
std::vector<float> share(const std::vector<float>& mins, std::vector<bool> expand, float room) {
    // `room` comes in without the gaps; taking off the fixed lines leaves what the expanding ones
    // share equally, whatever their stretch ratios. `expand` is a copy, so its flags can be
    // cleared here.
    for (size_t i = 0; i < mins.size(); ++i)
        if (!expand[i]) room -= mins[i];
    for (;;) {
        int count = 0;
        int largest = -1;
        bool fits = true;
        for (size_t i = 0; i < mins.size(); ++i) {
            if (!expand[i]) continue;
            ++count;
            if (largest < 0 || mins[i] > mins[largest]) largest = static_cast<int>(i);
        }
        if (count == 0) break;
        for (size_t i = 0; i < mins.size(); ++i)
            if (expand[i] && room / count < mins[i]) fits = false;
        if (fits) break;
        // The dropped line keeps its minimum and the rest share again. With room 100 and expanding
        // minimums 60, 10 and 10, the share of 33 is too small for 60; that line is fixed and the
        // other two get 20 each.
        expand[largest] = false;
        room -= mins[largest];
    }
    int count = static_cast<int>(std::count(expand.begin(), expand.end(), true));
    std::vector<float> out(mins);
    for (size_t i = 0; i < mins.size(); ++i)
        if (expand[i]) out[i] = room / count;
    return out;
}

}  // namespace

void GridContainer::sort_children() {
    std::vector<Control*> kids = visible_children();
    if (kids.empty()) return;
    Grid g = measure(kids);
    // The `max` keeps the unsigned subtraction from wrapping below zero.
    float room_x =
        size().x - h_sep_ * static_cast<float>(std::max<size_t>(g.col_min.size(), 1) - 1);
    float room_y =
        size().y - v_sep_ * static_cast<float>(std::max<size_t>(g.row_min.size(), 1) - 1);
    std::vector<float> widths = share(g.col_min, g.col_expand, room_x);
    std::vector<float> heights = share(g.row_min, g.row_expand, room_y);
    float y = 0.0f;
    for (size_t row = 0, i = 0; row < heights.size(); ++row) {
        float x = 0.0f;
        // The last row may be short, so the children can run out before the columns do.
        for (size_t col = 0; col < widths.size() && i < kids.size(); ++col, ++i) {
            fit_child_in_rect(kids[i], Rect2(x, y, widths[col], heights[row]));
            x += widths[col] + h_sep_;
        }
        y += heights[row] + v_sep_;
    }
}

// ---- MarginContainer ----

MarginContainer::MarginContainer(std::string name) : Container(std::move(name)) {}

void MarginContainer::set_margins(const Sides& m) {
    margins_ = m;
    layout_changed_here();
}

void MarginContainer::set_margin(Side side, float px) {
    switch (side) {
        case Side::Left:
            margins_.left = px;
            break;
        case Side::Top:
            margins_.top = px;
            break;
        case Side::Right:
            margins_.right = px;
            break;
        case Side::Bottom:
            margins_.bottom = px;
            break;
    }
    layout_changed_here();
}

glm::vec2 MarginContainer::compute_minimum_size() const {
    glm::vec2 m(0.0f);
    // The children lie on top of each other in the same area, so the largest on each axis counts,
    // not the sum.
    for (Control* c : visible_children()) m = glm::max(m, c->combined_minimum_size());
    return m + glm::vec2(margins_.left + margins_.right, margins_.top + margins_.bottom);
}

void MarginContainer::sort_children() {
    Rect2 inner = Rect2(glm::vec2(0.0f), size())
                      .grown(-margins_.left, -margins_.top, -margins_.right, -margins_.bottom);
    // Margins wider than the container would leave a negative size.
    inner.size = glm::max(inner.size, glm::vec2(0.0f));
    for (Control* c : visible_children()) fit_child_in_rect(c, inner);
}

// ---- CenterContainer ----

glm::vec2 CenterContainer::compute_minimum_size() const {
    glm::vec2 m(0.0f);
    for (Control* c : visible_children()) m = glm::max(m, c->combined_minimum_size());
    return m;
}

void CenterContainer::sort_children() {
    for (Control* c : visible_children()) {
        glm::vec2 m = c->combined_minimum_size();
        // The child gets exactly its minimum and its size flags are not consulted. One that is too
        // large sticks out on both sides: 71 in 50 starts at -11.
        c->set_rect(Rect2(glm::floor((size() - m) * 0.5f), m));
    }
}

// ---- PanelContainer ----

PanelContainer::PanelContainer(std::string name)
    : Container(std::move(name)), style_(default_panel_style()) {
    // Runs after the `Container` constructor and so replaces its Pass filter.
    set_mouse_filter(MouseFilter::Stop);
}

void PanelContainer::set_style(std::optional<StyleBoxFlat> style) {
    style_ = std::move(style);
    // The style's margins count in the minimum size and its box is drawn, so both have to be
    // refreshed.
    update_minimum_size();
    queue_redraw();
}

glm::vec2 PanelContainer::compute_minimum_size() const {
    glm::vec2 m(0.0f);
    for (Control* c : visible_children()) m = glm::max(m, c->combined_minimum_size());
    return m + (style_ ? style_->minimum_size() : glm::vec2(0.0f));
}

void PanelContainer::sort_children() {
    Rect2 all(glm::vec2(0.0f), size());
    // Without a style the children get the whole area, matching the zero margin in the minimum
    // size.
    Rect2 inner = style_ ? style_->content_rect(all) : all;
    for (Control* c : visible_children()) fit_child_in_rect(c, inner);
}

void PanelContainer::draw(Canvas& canvas) {
    if (style_) style_->draw(canvas, Rect2(glm::vec2(0.0f), size()));
}

}  // namespace engine
