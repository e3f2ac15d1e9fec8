/*
 * Keeps toasts_ and the child labels in the same order, newest first. add refreshes a matching
 * young toast or puts a new one in front and trims the end; age fades the old and drops the
 * expired. Each removal goes through remove, so a label and its entry leave together.
 */
#include "game/ui/toast_column.h"

#include <algorithm>

#include "engine/io/format.h"
#include "engine/ui/label.h"
#include "game/ui/hud_widget.h"

namespace grivvy {

namespace {

constexpr float GAP = 2.0f;  // px between toasts

}  // namespace

ToastColumn::ToastColumn() : engine::VBoxContainer("Toasts") {
    set_separation(GAP);
    set_mouse_filter(engine::MouseFilter::Ignore);
}

void ToastColumn::add(const std::string& text, engine::Color color) {
    // A repeat of a young live toast merges into it and moves to the top.
    for (size_t i = 0; i < toasts_.size(); ++i) {
        Toast& t = toasts_[i];
        // Compares the plain text, not the label's, so a toast already showing "x2" still matches
        // and goes on to "x3".
        if (t.text != text || t.age >= TOAST_MERGE) continue;
        t.count += 1;
        t.age = 0.0;
        if (engine::Label* label = t.label.get()) {
            label->set_text(engine::format("%s  x%d", {text, t.count}));
            label->set_modulate(engine::colors::WHITE);
            move_child(label, 0);
        }
        // Moves entry i to the front and keeps the others in order, as move_child did for the
        // label: with i = 2, A B C becomes C A B.
        std::rotate(toasts_.begin(), toasts_.begin() + long(i), toasts_.begin() + long(i) + 1);
        return;
    }
    // Otherwise a new toast on top; the oldest goes while there are too many.
    engine::Label* label = HudHost::_label(*this, FONT_SIZE, color);
    label->set_text(text);
    label->set_autowrap(true);
    label->set_horizontal_alignment(engine::HAlign::Center);
    label->set_custom_minimum_size({WIDTH, 0.0f});
    move_child(label, 0);
    toasts_.insert(toasts_.begin(), Toast{label, text, 1, 0.0});
    while (static_cast<int>(toasts_.size()) > TOAST_MAX) remove(toasts_.size() - 1);
}

void ToastColumn::age(double dt) {
    // Backwards, so erasing an entry does not shift those still to be visited.
    for (size_t i = toasts_.size(); i-- > 0;) {
        Toast& t = toasts_[i];
        t.age += dt;
        if (t.age >= TOAST_LIFE) {
            remove(i);
            continue;
        }
        // Fading starts at an age of 2.4 s; at 2.7 s the alpha is 0.3 / 0.6 = 0.5.
        if (t.age > TOAST_LIFE - TOAST_FADE)
            if (engine::Label* label = t.label.get())
                label->set_modulate({1.0f, 1.0f, 1.0f, float((TOAST_LIFE - t.age) / TOAST_FADE)});
    }
}

void ToastColumn::clear() {
    while (!toasts_.empty()) remove(toasts_.size() - 1);
}

std::string ToastColumn::text(int i) const {
    if (i < 0 || i >= count()) return "";
    const engine::Label* label = toasts_[size_t(i)].label.get();
    return label ? label->text() : "";
}

void ToastColumn::remove(size_t index) {
    if (engine::Label* label = toasts_[index].label.get()) remove_child(label);
    toasts_.erase(toasts_.begin() + long(index));
}

}  // namespace grivvy
