#pragma once
#include <glm/vec2.hpp>
#include <memory>
#include <vector>

namespace engine {

class SceneTree;

/// Turns SDL's events into the engine's input events and pushes them into a tree: keys by
/// physical key, typed text, mouse buttons, wheel and motion, game-controller pads (opened
/// when they connect, numbered by `PadNumbers`), and touch fingers. It also reports the
/// window being closed.
class SdlInput {
  public:
    explicit SdlInput(SceneTree& tree);
    ~SdlInput();
    SdlInput(const SdlInput&) = delete;
    SdlInput& operator=(const SdlInput&) = delete;

    /// Drains SDL's event queue. Returns false once the window was asked to close.
    bool poll();

    /// The window's size in window units, to turn touch positions into window pixels.
    void set_view_size(glm::ivec2 size);

    /// Relative mouse motion with a hidden pointer.
    void set_mouse_captured(bool on);
    bool mouse_captured() const;
    /// The left mouse button also acts as touch finger 0 (events marked `emulated`).
    void set_emulate_touch_from_mouse(bool on);
    bool emulate_touch_from_mouse() const;

    bool has_touch_screen() const;
    /// The device numbers of the connected pads, ascending.
    std::vector<int> connected_pads() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
