#pragma once
#include <cstdint>
#include <glm/vec2.hpp>
#include <string>
#include <vector>

#include "engine/core/image.h"
#include "engine/core/scene_tree.h"

namespace engine {

class SubViewport;
class Viewport;

/// The name of the build grid's surface shader, for `ShaderMaterial`. Its parameters are `tint`
/// (colour, its alpha scales the opacity) and `cell` (metres between grid lines).
inline constexpr const char* BUILD_GRID_SHADER = "build_grid";

/// A rectangle of the screen in the main viewport's pixels, from its top-left corner.
struct ScreenRect {
    glm::ivec2 position{0};
    glm::ivec2 size{0};
};

/// What the drawing renderer gives the tree (`Renderer` implements it).
class RenderBackend {
  public:
    virtual ~RenderBackend() = default;
    /// The last frame drawn for `viewport` (RGBA, rows from the top, opaque); empty when it has
    /// not been drawn yet.
    virtual Image capture(const Viewport& viewport) = 0;
};

/// Knobs of the renderer's cost; the defaults suit a software rasteriser at 720p.
struct RenderSettings {
    /// Side of the sun's shadow map (pixels).
    int shadow_map_size = 2048;
    /// Ambient occlusion's resolution against the 3D render (0.25..1).
    float ssao_scale = 0.5f;
    /// Omni lights that light one draw at most (the nearest ones).
    static constexpr int MAX_OMNI_LIGHTS = 8;
};

/// The renderer's face to the game, a server of the tree: the monitors of the last drawn
/// frame, the graphics adapter, capture of a viewport's last frame, and where each split view
/// appears on the screen. Everything is plain data, so headless runs have it too (no adapter,
/// nothing drawn, empty captures).
class RenderServer : public TreeServer {
  public:
    /// The rendering method of the GL renderer.
    static constexpr const char* METHOD = "forward_gl33";

    explicit RenderServer(SceneTree& tree) : tree_(tree) {}

    /// Whether a renderer draws the tree (false when headless).
    bool is_drawing() const { return backend_ != nullptr; }
    /// Draw calls of the last drawn frame, every viewport and pass included.
    int draw_calls() const { return draw_calls_; }
    /// Triangles submitted in the last drawn frame (shadow passes included).
    int64_t triangles() const { return triangles_; }
    /// Objects drawn in the last frame's views (after culling).
    int objects() const { return objects_; }
    /// The graphics adapter's name and vendor as the driver reports them ("" when headless).
    const std::string& gpu_name() const { return gpu_name_; }
    const std::string& gpu_vendor() const { return gpu_vendor_; }
    /// `METHOD` while drawing, "headless" without a renderer.
    const std::string& rendering_method() const { return method_; }

    /// The last drawn frame of the main viewport (the 3D view with the split views and the
    /// interface over it) or of a sub-viewport (its 3D view alone), RGBA rows from the top;
    /// empty when headless or before the viewport's first frame.
    Image capture(const Viewport& viewport) const;

    /// Shows a sub-viewport's picture in `rect` of the screen, over the main 3D view and under
    /// the interface; an empty rect stops showing it. Split views are laid out with this, or
    /// shown by the interface through a `ViewportTexture`. A sub-viewport that updates
    /// `WhenVisible` is drawn only while one of the two shows it.
    void set_screen_rect(const SubViewport* viewport, ScreenRect rect);
    /// The rect a sub-viewport is shown in (size 0 when it is not shown).
    ScreenRect screen_rect(const SubViewport* viewport) const;
    /// Whether the main viewport's 3D view is drawn (off saves its cost while split views
    /// cover the whole screen).
    bool main_3d_enabled() const { return main_3d_; }
    void set_main_3d_enabled(bool on) { main_3d_ = on; }

    /// While on, the renderer prepares the shaders and driver states a lit, shadowed 3D view
    /// needs, a little each frame from a few frames on, so that a menu's first 3D frame does
    /// not wait for the driver to compile them. A menu turns it on while it idles.
    bool warm_up() const { return warm_up_; }
    void set_warm_up(bool on) { warm_up_ = on; }

    RenderSettings& settings() { return settings_; }
    const RenderSettings& settings() const { return settings_; }

    // ---- for the renderer ----
    struct ShownView {
        const SubViewport* viewport;
        ScreenRect rect;
    };
    /// The shown sub-viewports still in the tree, in the order they were first shown; drops
    /// those that left it.
    const std::vector<ShownView>& shown_views();
    void attach(RenderBackend* backend, std::string gpu_name, std::string gpu_vendor);
    void detach();
    void set_frame_stats(int draw_calls, int64_t triangles, int objects) {
        draw_calls_ = draw_calls;
        triangles_ = triangles;
        objects_ = objects;
    }

  private:
    SceneTree& tree_;
    RenderBackend* backend_ = nullptr;
    int draw_calls_ = 0;
    int64_t triangles_ = 0;
    int objects_ = 0;
    std::string gpu_name_, gpu_vendor_;
    std::string method_ = "headless";
    std::vector<ShownView> shown_;
    bool main_3d_ = true;
    bool warm_up_ = false;
    RenderSettings settings_;
};

}  // namespace engine
