/*
 * Shows a line of text on a camera-facing label and hides it once the countdown started by `say`
 * has run out.
 */
#include "game/world/speech_bubble.h"

namespace grivvy {

SpeechBubble::SpeechBubble(std::string name) : engine::Label3D(std::move(name)) {
    set_font_size(FONT_SIZE);
    set_outline_size(OUTLINE);
    set_pixel_size(PIXEL_SIZE);
    set_billboard(true);
    set_no_depth_test(true);
    set_cast_shadow(false);
    hide();
}

void SpeechBubble::say(const std::string& text, float seconds) {
    set_text(text);
    show();
    left_ = seconds;
}

void SpeechBubble::physics_process(double dt) {
    // Skips idle bubbles, so `hide` runs once per line.
    if (left_ <= 0.0f) return;
    left_ -= float(dt);
    if (left_ <= 0.0f) hide();
}

}  // namespace grivvy
