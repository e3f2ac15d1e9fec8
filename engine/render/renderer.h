#pragma once
#include <glm/vec2.hpp>
#include <memory>

namespace engine {

class SceneTree;

/// The forward renderer on OpenGL 3.3 core: it draws the tree's `RenderWorld` (every drawn
/// sub-viewport, then the main viewport with the shown split views over it) into the current
/// GL context's default framebuffer, and serves the tree's `RenderServer` while it lives. The
/// App makes one when it has a window; headless runs never make one.
class Renderer {
  public:
    /// Needs the GL context current on this thread; null (with a warning) when the context
    /// lacks OpenGL 3.3 or a shader does not build.
    static std::unique_ptr<Renderer> create(SceneTree& tree);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    /// Draws one frame into the default framebuffer of `drawable_size` pixels. The commands
    /// are handed to the driver; the frame is kept for captures by `keep_screen`.
    void draw(glm::ivec2 drawable_size);
    /// Copies the frame last drawn for captures of the main viewport, once. Call it before
    /// that frame is shown, unless the next frame is drawn right after (the copy then goes
    /// unused); a capture of the main viewport calls it itself.
    void keep_screen();

    /// The GL side, private to engine/render (declared in its internal/ folder).
    struct Impl;

  private:
    explicit Renderer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
