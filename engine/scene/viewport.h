#pragma once
#include <glm/vec2.hpp>
#include <vector>

namespace engine {

class Camera3D;
class Node;

/// A view of the tree's one 3D world: a size in pixels, the scale of its 3D render, when it is
/// drawn, whether it hears 3D sound, and which of its cameras is current. A camera belongs to
/// the nearest ancestor sub-viewport, or to the main viewport; the first camera to enter a
/// viewport without one becomes current, and when the current camera leaves or gives up, the
/// earliest remaining camera of that viewport takes over.
class Viewport {
  public:
    enum class UpdateMode {
        /// Not drawn.
        Disabled,
        /// Drawn once, then the renderer sets it to Disabled.
        Once,
        /// Drawn while its container is visible.
        WhenVisible,
        Always,
    };
    static constexpr glm::ivec2 DEFAULT_SIZE{1280, 720};

    Viewport() = default;
    virtual ~Viewport();
    Viewport(const Viewport&) = delete;
    Viewport& operator=(const Viewport&) = delete;

    glm::ivec2 size() const { return size_; }
    /// Clamped to 1..16384 on each axis.
    void set_size(glm::ivec2 size);
    /// Width over height.
    float aspect() const { return float(size_.x) / float(size_.y); }
    /// Scale of the 3D render against the size (0.25..2; 1 draws at full size).
    float render_scale() const { return render_scale_; }
    void set_render_scale(float scale);
    /// The pixels the 3D view is drawn at: size x render scale, at least 1 x 1.
    glm::ivec2 render_size() const;
    UpdateMode update_mode() const { return update_mode_; }
    void set_update_mode(UpdateMode mode) { update_mode_ = mode; }
    /// Whether 3D sound is heard from this viewport's current camera.
    bool audio_listener_3d() const { return audio_listener_; }
    void set_audio_listener_3d(bool on) { audio_listener_ = on; }

    /// The current camera, or null.
    Camera3D* camera() const { return current_; }
    /// The cameras inside this viewport, in the order they entered.
    const std::vector<Camera3D*>& cameras() const { return cameras_; }

  protected:
    UpdateMode update_mode_ = UpdateMode::Always;

  private:
    friend class Camera3D;
    void add_camera(Camera3D* camera);
    void remove_camera(Camera3D* camera);
    void set_current(Camera3D* camera);
    /// Makes the earliest camera other than `except` current (none when there is no other).
    void current_to_next(Camera3D* except);

    glm::ivec2 size_ = DEFAULT_SIZE;
    float render_scale_ = 1.0f;
    bool audio_listener_ = false;
    std::vector<Camera3D*> cameras_;
    Camera3D* current_ = nullptr;
};

/// The viewport that shows `node`: the node itself when it is a sub-viewport, else its nearest
/// sub-viewport ancestor, else the main viewport of its tree; null outside a tree.
Viewport* viewport_of(const Node* node);

}  // namespace engine
