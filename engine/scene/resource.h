#pragma once
#include <cstdint>

namespace engine {

/// Shared render data (a mesh, a texture, an instance list) held by `std::shared_ptr`. The
/// renderer keys its GPU copy by `id()` (never reused within a run), re-uploads when `version()`
/// has moved on, and frees the copy once its weak pointer to the resource has expired.
class Resource {
  public:
    Resource();
    virtual ~Resource() = default;
    Resource(const Resource&) = delete;
    Resource& operator=(const Resource&) = delete;

    uint64_t id() const { return id_; }
    /// Grows by one at every change of the data the renderer uploads.
    uint64_t version() const { return version_; }

  protected:
    void changed() { ++version_; }

  private:
    uint64_t id_;
    uint64_t version_ = 1;
};

}  // namespace engine
