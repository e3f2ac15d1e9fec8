/*
 * Keeps a number within limits and on steps, and shows it as a bar or a draggable slider. Values
 * pass through one snapping function before they are stored, and set_value emits the signal when
 * the stored number changes. The two controls draw from ratio(), so they need not know the limits.
 * The slider turns mouse positions and key actions back into set_ratio and set_value calls, which
 * closes the loop from input to value to redraw.
 */
#include "engine/ui/range.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/text/font.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_server.h"

namespace engine {

// ---- Range ----

Range::Range(std::string name) : Control(std::move(name)) {}

// Steps are counted from the minimum and the clamp comes last, so the maximum can be reached even
// when it lies off the grid: with 0..10 and step 4, 9 becomes 8, while 10 rounds to 12 and is
// clamped to 10. A maximum below the minimum yields the minimum, as std::clamp needs ordered
// bounds.
double Range::snapped(double v) const {
    if (!std::isfinite(v)) v = min_;
    if (step_ > 0.0) v = std::round((v - min_) / step_) * step_ + min_;
    return std::clamp(v, min_, std::max(min_, max_));
}

// A non-finite limit is ignored. The value is fitted to the new limit at once but value_changed is
// not emitted; the same holds for set_max and set_step.
void Range::set_min(double v) {
    if (!std::isfinite(v)) return;
    min_ = v;
    value_ = snapped(value_);
    queue_redraw();
}

void Range::set_max(double v) {
    if (!std::isfinite(v)) return;
    max_ = v;
    value_ = snapped(value_);
    queue_redraw();
}

void Range::set_step(double v) {
    step_ = std::isfinite(v) ? std::max(v, 0.0) : 0.0;
    value_ = snapped(value_);
    queue_redraw();
}

void Range::set_value(double v) {
    double s = snapped(v);
    // Compares after snapping, so a drag that stays within one step emits nothing, and a handler
    // that sets the same value again does not recurse.
    if (s == value_) return;
    // Stored before the signal, so that handlers calling value() read the new number.
    value_ = s;
    queue_redraw();
    value_changed.emit(value_);
}

void Range::set_value_no_signal(double v) {
    value_ = snapped(v);
    queue_redraw();
}

double Range::ratio() const {
    // An empty or reversed range counts as 0 and avoids dividing by zero.
    if (max_ <= min_) return 0.0;
    return std::clamp((value_ - min_) / (max_ - min_), 0.0, 1.0);
}

void Range::set_ratio(double r) { set_value(min_ + std::clamp(r, 0.0, 1.0) * (max_ - min_)); }

// ---- ProgressBar ----

ProgressBar::ProgressBar(std::string name) : Range(std::move(name)) {
    background_ = StyleBoxFlat::filled({0.08f, 0.08f, 0.1f, 0.7f}, 3.0f);
    fill_ = StyleBoxFlat::filled({0.35f, 0.75f, 0.45f, 1.0f}, 3.0f);
    set_max(1.0);
}

void ProgressBar::set_background_style(const StyleBoxFlat& box) {
    background_ = box;
    update_minimum_size();
    queue_redraw();
}

void ProgressBar::set_fill_style(const StyleBoxFlat& box) {
    if (box == fill_) return;
    fill_ = box;
    update_minimum_size();
    queue_redraw();
}

void ProgressBar::set_show_percentage(bool on) {
    show_percentage_ = on;
    update_minimum_size();
    queue_redraw();
}

void ProgressBar::set_font_size(int px) {
    font_size_ = std::clamp(px, FontLibrary::MIN_SIZE, FontLibrary::MAX_SIZE);
    update_minimum_size();
    queue_redraw();
}

void ProgressBar::set_font_color(Color c) {
    font_color_ = c;
    queue_redraw();
}

glm::vec2 ProgressBar::compute_minimum_size() const {
    glm::vec2 m = glm::max(background_.minimum_size(), fill_.minimum_size());
    if (show_percentage_) {
        // Measures the longest text rather than the current one, so the minimum size does not
        // shift as the value changes.
        TextSize t = FontLibrary::shared().measure("100%", Font::Regular, font_size_);
        m = glm::max(m, glm::vec2(std::ceil(t.width), std::ceil(t.height)));
    }
    return m;
}

void ProgressBar::draw(Canvas& canvas) {
    glm::vec2 s = placed_size();
    background_.draw(canvas, Rect2(glm::vec2(0.0f), s));
    float r = static_cast<float>(ratio());
    if (r > 0.0f) {
        // Never narrower than the fill's own margins: at 1% of 200 px the ratio gives 2 px, but a
        // fill with 4 px margins on both sides is drawn 8 px wide.
        float w = std::max(r * s.x, fill_.minimum_size().x);
        fill_.draw(canvas, Rect2(0.0f, 0.0f, w, s.y));
    }
    if (show_percentage_) {
        // Rounded down, so a ratio of 0.996 still reads 99%.
        std::string text = std::to_string(static_cast<int>(std::floor(r * 100.0f))) + "%";
        FontLibrary& lib = FontLibrary::shared();
        FontMetrics m = lib.metrics(Font::Regular, font_size_);
        float top = std::floor((s.y - m.line_height) * 0.5f);
        canvas.draw_string(Font::Regular, {0.0f, top + m.ascent}, text, font_size_, font_color_,
                           HAlign::Center, s.x);
    }
}

// ---- HSlider ----

HSlider::HSlider(std::string name) : Range(std::move(name)) {
    set_focus_mode(FocusMode::All);
    track_ = StyleBoxFlat::filled({0.12f, 0.12f, 0.15f, 0.9f}, 3.0f);
    area_ = StyleBoxFlat::filled({0.45f, 0.65f, 0.95f, 1.0f}, 3.0f);
    set_step(1.0);
}

void HSlider::set_track_style(const StyleBoxFlat& box) {
    track_ = box;
    queue_redraw();
}

void HSlider::set_grabber_area_style(const StyleBoxFlat& box) {
    area_ = box;
    queue_redraw();
}

void HSlider::set_track_height(float px) {
    track_height_ = std::max(px, 1.0f);
    update_minimum_size();
    queue_redraw();
}

void HSlider::set_grabber_radius(float px) {
    grabber_radius_ = std::max(px, 1.0f);
    update_minimum_size();
    queue_redraw();
}

void HSlider::set_grabber_color(Color normal, Color highlight) {
    grabber_ = normal;
    grabber_highlight_ = highlight;
    queue_redraw();
}

glm::vec2 HSlider::compute_minimum_size() const {
    return {grabber_radius_ * 4.0f, std::max(grabber_radius_ * 2.0f, track_height_)};
}

// The inverse of the grabber position in draw. The centre travels between one radius from each
// end: with width 218 and radius 9 there are 200 usable px, and x = 59 gives ratio 0.25. With no
// room to travel the value stays as it is.
void HSlider::value_from(float x) {
    float usable = placed_size().x - 2.0f * grabber_radius_;
    if (usable <= 0.0f) return;
    set_ratio((x - grabber_radius_) / usable);
}

void HSlider::gui_input(const InputEvent& event) {
    if (event.type == InputType::MouseButton && event.button == 1) {
        // A press starts the drag and jumps to the point; the release ends it without moving the
        // value.
        dragging_ = event.pressed;
        if (event.pressed) value_from(event.position.x);
        queue_redraw();
        accept_event();
        return;
    }
    if (event.type == InputType::MouseMotion && dragging_) {
        value_from(event.position.x);
        accept_event();
        return;
    }
    UiServer* server = ui();
    if (!server) return;
    // Without a step a key press moves a sixteenth of the range, 6.25 for 0..100.
    double by = step() > 0.0 ? step() : (max_value() - min_value()) / 16.0;
    if (server->is_action_pressed(event, "ui_left", true)) {
        set_value(value() - by);
        accept_event();
    } else if (server->is_action_pressed(event, "ui_right", true)) {
        set_value(value() + by);
        accept_event();
    }
}

void HSlider::hover_changed(bool hovered) {
    hovering_ = hovered;
    queue_redraw();
}

void HSlider::draw(Canvas& canvas) {
    glm::vec2 s = placed_size();
    float r = grabber_radius_;
    float cy = s.y * 0.5f;
    float top = std::floor(cy - track_height_ * 0.5f);
    track_.draw(canvas, Rect2(0.0f, top, s.x, track_height_));
    float gx = r + (s.x - 2.0f * r) * static_cast<float>(ratio());
    if (gx > 0.0f) area_.draw(canvas, Rect2(0.0f, top, gx, track_height_));
    bool lit = hovering_ || dragging_ || has_focus();
    // The focus halo goes first so that the grabber covers its middle.
    if (has_focus())
        canvas.draw_circle({gx, cy}, r + 3.0f, grabber_highlight_.with_alpha(0.45f), true, 1.0f,
                           true);
    canvas.draw_circle({gx, cy}, r, lit ? grabber_highlight_ : grabber_, true, 1.0f, true);
}

}  // namespace engine
