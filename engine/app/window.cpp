/*
 * Forwards window queries and settings to the attached backend, and answers with zero sizes, false
 * or an empty list while none is attached, so callers need no check of their own.
 */
#include "engine/app/window.h"

#include "engine/os/os.h"

namespace engine {

glm::ivec2 Window::size() const { return backend_ ? backend_->window_size() : glm::ivec2(0); }

glm::ivec2 Window::drawable_size() const {
    return backend_ ? backend_->drawable_size() : glm::ivec2(0);
}

std::string Window::display_name() const { return os::display_server_name(); }

void Window::set_mouse_captured(bool on) {
    if (backend_) backend_->set_mouse_captured(on);
}

bool Window::mouse_captured() const { return backend_ && backend_->mouse_captured(); }

void Window::set_emulate_touch_from_mouse(bool on) {
    if (backend_) backend_->set_emulate_touch_from_mouse(on);
}

bool Window::has_touch_screen() const { return backend_ && backend_->has_touch_screen(); }

std::vector<int> Window::connected_pads() const {
    return backend_ ? backend_->connected_pads() : std::vector<int>{};
}

// Reading clears the flag, so several requests made before one call yield a single capture.
bool Window::take_capture_request() {
    bool asked = capture_requested_;
    capture_requested_ = false;
    return asked;
}

}  // namespace engine
