#pragma once
#include <glm/vec2.hpp>
#include <string>

#include "engine/core/color.h"

namespace engine {
class Button;
class Control;
}  // namespace engine

namespace grivvy {

/// What one button or chip of the title looks like.
struct TitleButtonLook {
    std::string text;
    engine::Color color;
    /// The icon badge's kind (see `Icon`).
    std::string icon;
    glm::vec2 min_size{0.0f};  ///< px
    int text_size = 32;        ///< px
    /// A toggle chip: darker at rest, lighter and ringed while pressed.
    bool chip = false;
};

/// Makes a title button under `parent`: rounded boxes per state in its colour, white bold text
/// with a dark outline, an icon badge at its left, a gold focus ring standing outside it. It
/// takes the focus from the mouse, the keyboard and the joypad; the pointer entering it gives it
/// the focus, and gaining the focus plays a soft step.
engine::Button* make_title_button(engine::Control& parent, const TitleButtonLook& look);

}  // namespace grivvy
