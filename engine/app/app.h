#pragma once
#include <functional>
#include <glm/vec2.hpp>
#include <memory>
#include <string>

#include "engine/core/color.h"

namespace engine {

class SceneTree;
class Window;

/// How the App starts: plain data with defaults.
struct AppSettings {
    /// The window's title.
    std::string title = "Grivvy";
    /// The window's first size (window units).
    glm::ivec2 window_size{1280, 720};
    /// What the screen is cleared to before anything is drawn.
    Color clear_color{0.05f, 0.06f, 0.08f, 1.0f};
    /// Run without a window even when a display is there (as `--headless` does).
    bool headless = false;
    /// Wait for the screen's refresh when showing a frame.
    bool vsync = true;
    /// Frames a second the loop paces itself to.
    double frame_rate = 60.0;
    /// Physics steps run at most for one frame; a slower frame drops the rest.
    int max_physics_steps = 4;
};

/// The running game: it owns the scene tree, opens the window (or runs headless when there is
/// no display or any step of opening it fails), and runs the main loop: fixed 60 Hz physics
/// steps, one frame, drawing, paced to real time. Game code reaches the window through the
/// tree's `Window` server, never through the App.
class App {
  public:
    using DrawCallback = std::function<void(glm::ivec2 drawable_size)>;

    explicit App(AppSettings settings = {});
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    SceneTree& tree();
    /// The window server; null when headless.
    Window* window();
    bool headless() const;

    /// Runs the loop until the tree quits or the window is closed (which quits with 0);
    /// returns the tree's exit code.
    int run();
    /// One pass of the loop without pacing, as if `elapsed` seconds of real time had passed
    /// since the last one: events, physics steps, the frame, drawing. False once the loop is
    /// to end. The frame is shown when the next one starts drawing, or by `show_frame`.
    bool run_frame(double elapsed);
    /// Shows the last drawn frame now if it is not shown yet (the loop does when it has time
    /// to spare before the next frame).
    void show_frame();

    /// Extra drawing after the renderer's frame, before it is shown; same as the window's.
    void set_draw_callback(DrawCallback callback);
    /// The framebuffer's size in pixels; zero when headless.
    glm::ivec2 drawable_size() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
