#pragma once
// Internal to the renderer: GPU copies of the scene's resources, keyed by resource id and
// uploaded again when the resource's version moves on.
#include <epoxy/gl.h>

#include <cstdint>
#include <glm/vec4.hpp>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/scene/aabb.h"

namespace engine {

class ImageTexture;
class Mesh;
class MultiMesh;
class CanvasTexture;
struct AtlasPage;

namespace gl {

/// One copy's data in an instance buffer: the affine transform's three rows and a colour.
struct Instance {
    glm::vec4 row0, row1, row2;
    glm::vec4 color;
};

struct Surface {
    GLuint vao = 0, vbo = 0, ebo = 0;
    GLsizei index_count = 0;
    GLenum index_type = GL_UNSIGNED_INT;
    AABB aabb;
};

struct Texture {
    GLuint id = 0;
    glm::ivec2 size{0};
};

class GpuCache {
  public:
    GpuCache();
    ~GpuCache();
    GpuCache(const GpuCache&) = delete;
    GpuCache& operator=(const GpuCache&) = delete;

    /// The surfaces of `mesh`, uploaded when new or changed (a surface that draws nothing has
    /// no index count).
    const std::vector<Surface>& mesh(const std::shared_ptr<Mesh>& mesh);
    /// The texture of `texture` (sRGB), or a white texel for an empty one.
    GLuint texture(const std::shared_ptr<ImageTexture>& texture);
    /// The instance buffer of a multimesh's drawn copies.
    GLuint instances(const std::shared_ptr<MultiMesh>& multimesh, int& count);
    /// A glyph atlas page (one channel of coverage), uploaded when its version changed.
    GLuint atlas_page(int index, const AtlasPage& page);
    /// An interface picture from CPU pixels (display colours), uploaded when its version
    /// changed; 0 for a kind it cannot upload.
    GLuint canvas_texture(const std::shared_ptr<const CanvasTexture>& texture);
    GLuint white_texture() const { return white_; }

    /// Frees the copies of resources that no longer exist.
    void prune();

  private:
    struct MeshEntry {
        std::weak_ptr<Mesh> owner;
        uint64_t version = 0;
        std::vector<Surface> surfaces;
    };
    struct TextureEntry {
        std::weak_ptr<ImageTexture> owner;
        uint64_t version = 0;
        GLuint id = 0;
    };
    struct InstanceEntry {
        std::weak_ptr<MultiMesh> owner;
        uint64_t version = 0;
        GLuint vbo = 0;
        int count = 0;
    };
    struct CanvasEntry {
        std::weak_ptr<const CanvasTexture> owner;
        uint64_t version = 0;
        GLuint id = 0;
    };
    struct PageEntry {
        GLuint id = 0;
        uint64_t version = 0;
    };
    static void free_surfaces(std::vector<Surface>& surfaces);

    std::unordered_map<uint64_t, MeshEntry> meshes_;
    std::unordered_map<uint64_t, TextureEntry> textures_;
    std::unordered_map<uint64_t, InstanceEntry> instances_;
    std::vector<PageEntry> pages_;
    std::unordered_map<const CanvasTexture*, CanvasEntry> canvas_;
    GLuint white_ = 0;
};

/// Points attribute slots 4..7 of the bound vertex array at instances in `buffer` from
/// `first` on.
void bind_instances(GLuint buffer, size_t first);

}  // namespace gl
}  // namespace engine
