#pragma once
#include <string>
#include <string_view>

#include "engine/core/color.h"

namespace engine {
class Button;
class CheckButton;
class Control;
class HBoxContainer;
class HSlider;
class Label;
}  // namespace engine

/// The pieces the pause window is built from: a row that begins with an icon badge, its
/// buttons, toggles and sliders, and the language chips.
namespace grivvy::menu_rows {

inline constexpr float ROW_GAP = 16.0f;  ///< px between the items of a row
inline constexpr float BADGE = 54.0f;    ///< px, the row's icon
inline constexpr float BUTTON_W = 380.0f, BUTTON_H = 54.0f;
inline constexpr int BUTTON_TEXT = 28;
inline constexpr float LABEL_W = 150.0f, SLIDER_W = 230.0f;
inline constexpr int LABEL_TEXT = 26;
inline constexpr double SLIDER_STEP = 0.05;
inline constexpr float CHIP_W = 184.0f, CHIP_H = 54.0f, CHIP_GAP = 12.0f;
inline constexpr int CHIP_TEXT = 24;

/// A row under `column` that begins with a badge of `icon` in `tint`.
engine::HBoxContainer* row(engine::Control& column, std::string_view icon, engine::Color tint);
/// A 380 x 54 button with 28 px text.
engine::Button* button(engine::Control& parent, std::string text);
/// A 380 x 54 toggle with 28 px text.
engine::CheckButton* toggle(engine::Control& parent, std::string text);
struct Slider {
    engine::Label* label;
    engine::HSlider* slider;
};
/// A 150 px wide white label of 26 px, then a 230 x 54 slider from 0 to 1 in steps of 0.05.
Slider slider(engine::Control& row);
/// A 184 x 54 toggle chip with its flag badge at its left and its text on the right.
engine::Button* language_chip(engine::Control& parent, std::string text, std::string_view flag);

}  // namespace grivvy::menu_rows
