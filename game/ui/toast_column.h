#pragma once
#include <string>
#include <vector>

#include "engine/core/color.h"
#include "engine/ui/containers.h"

namespace engine {
class Label;
}

namespace grivvy {

/// The HUD's column of toasts at the top centre, newest on top: at most a few at once, each
/// fading out at the end of its life; the same text again soon after merges into the live toast
/// and counts up ("x2").
class ToastColumn : public engine::VBoxContainer {
  public:
    static constexpr int TOAST_MAX = 3;        ///< toasts on screen at once
    static constexpr double TOAST_LIFE = 3.0;  ///< s after the last (re)show
    static constexpr double TOAST_FADE = 0.6;  ///< s of fading at the end of the life
    /// A repeat merges into a live toast younger than this (s).
    static constexpr double TOAST_MERGE = 2.0;
    static constexpr float WIDTH = 900.0f;  ///< px
    static constexpr int FONT_SIZE = 24;    ///< px

    ToastColumn();

    /// Shows a (translated) text in `color`, or merges it into a young live toast of that text.
    void add(const std::string& text, engine::Color color);
    /// Ages every toast by `dt` (s): fading, then gone.
    void age(double dt);
    /// Removes every toast at once.
    void clear();
    /// Toasts on screen now.
    int count() const { return static_cast<int>(toasts_.size()); }
    /// The label text of toast `i` (0 is the newest); empty past the end.
    std::string text(int i) const;

  private:
    struct Toast {
        engine::Ref<engine::Label> label;
        std::string text;
        int count = 1;
        double age = 0.0;
    };
    void remove(size_t index);

    std::vector<Toast> toasts_;  // newest first, in the column's order
};

}  // namespace grivvy
