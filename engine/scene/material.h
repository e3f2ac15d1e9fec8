#pragma once

namespace engine {

/// The base of every material: how a surface is drawn. Materials are plain data shared through
/// `std::shared_ptr`; the renderer reads them at every draw, so a change shows at once on every
/// mesh that uses the material.
class Material {
  public:
    virtual ~Material() = default;

    /// Order among transparent surfaces: higher draws later (on top).
    int render_priority = 0;
};

}  // namespace engine
