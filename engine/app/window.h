#pragma once
#include <cstdint>
#include <functional>
#include <glm/vec2.hpp>
#include <string>
#include <vector>

#include "engine/core/image.h"
#include "engine/core/scene_tree.h"

namespace engine {

/// What the window's owner provides to `Window` (the App implements it).
class WindowBackend {
  public:
    virtual ~WindowBackend() = default;
    virtual glm::ivec2 window_size() const = 0;
    virtual glm::ivec2 drawable_size() const = 0;
    virtual void set_mouse_captured(bool on) = 0;
    virtual bool mouse_captured() const = 0;
    virtual void set_emulate_touch_from_mouse(bool on) = 0;
    virtual bool has_touch_screen() const = 0;
    virtual std::vector<int> connected_pads() const = 0;
};

/// The game's view of the window, a server of the tree: `tree.find_server<Window>()` is null
/// when the game runs headless, so code that needs the screen asks for it and does nothing
/// without it. The renderer hooks its drawing in here too.
class Window : public TreeServer {
  public:
    using DrawCallback = std::function<void(glm::ivec2 drawable_size)>;

    explicit Window(SceneTree&) {}

    /// Whether a real window stands behind this service.
    bool is_open() const { return backend_ != nullptr; }
    /// The window's size in window units; mouse and touch positions are in these.
    glm::ivec2 size() const;
    /// The framebuffer's size in pixels (larger than `size()` on high-DPI screens).
    glm::ivec2 drawable_size() const;
    /// The display server's name ("x11", "wayland", "offscreen").
    std::string display_name() const;

    /// Captured: the pointer is hidden and mouse motion is relative (mouse look).
    void set_mouse_captured(bool on);
    bool mouse_captured() const;
    /// The left mouse button then also acts as touch finger 0 (for touch controls on a desktop).
    void set_emulate_touch_from_mouse(bool on);
    bool has_touch_screen() const;
    /// The device numbers of the connected joypads, ascending.
    std::vector<int> connected_pads() const;

    /// Reads back the next drawn frame: RGBA, rows from the top, opaque. It is in
    /// `last_capture()` once `tree.frame_drawn()` resumes; save it with `io::save_png`.
    void request_capture() { capture_requested_ = true; }
    bool capture_pending() const { return capture_requested_; }
    /// The last frame read back (empty before the first), and the tree's process frame that
    /// drew it.
    const Image& last_capture() const { return last_capture_; }
    uint64_t last_capture_frame() const { return last_capture_frame_; }

    /// Called every frame after the renderer has drawn and before the frame is shown, with the
    /// GL context current and the default framebuffer bound.
    void set_draw_callback(DrawCallback callback) { draw_ = std::move(callback); }

    // ---- for the window's owner ----
    void attach(WindowBackend* backend) { backend_ = backend; }
    const DrawCallback& draw_callback() const { return draw_; }
    /// Whether a capture was asked for; clears the request.
    bool take_capture_request();
    void store_capture(Image capture, uint64_t frame) {
        last_capture_ = std::move(capture);
        last_capture_frame_ = frame;
    }

  private:
    WindowBackend* backend_ = nullptr;
    DrawCallback draw_;
    bool capture_requested_ = false;
    Image last_capture_;
    uint64_t last_capture_frame_ = 0;
};

}  // namespace engine
