#pragma once
// Internal to the renderer: GPU copies of the scene's resources and the interface's pictures,
// uploaded again when their version moves on.
#include <epoxy/gl.h>

#include <algorithm>
#include <cstdint>
#include <glm/common.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/scene/aabb.h"

namespace engine {

class Image;
class ImageTexture;
class Mesh;
class MultiMesh;
class CanvasTexture;
struct AtlasPage;

namespace gl {

/// Whether `v` points along one of the axes: its other two parts are nothing beside it.
inline bool along_an_axis(glm::vec3 v) {
    const glm::vec3 a = glm::abs(v);
    const float big = std::max({a.x, a.y, a.z}), tiny = big * 1e-5f;
    return big > 0.0f && int(a.x <= tiny) + int(a.y <= tiny) + int(a.z <= tiny) == 2;
}

/// One copy's data in an instance buffer: the affine transform's three rows and a colour.
struct Instance {
    glm::vec4 row0, row1, row2;
    glm::vec4 color;
};

struct Surface {
    GLuint vao = 0, vbo = 0, ebo = 0;
    /// Joints and weights of a skinned surface (attributes 8 and 9); 0 for a rigid one.
    GLuint skin_vbo = 0;
    GLsizei index_count = 0;
    GLenum index_type = GL_UNSIGNED_INT;
    AABB aabb;
    /// Every normal lies along an axis (a box's faces): triplanar texturing needs one
    /// projection per face there.
    bool axis_normals = false;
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
    /// A material's texture (sRGB, sampled as its settings say), or a white texel for an empty
    /// one.
    GLuint texture(const std::shared_ptr<ImageTexture>& texture);
    /// The instance buffer of a multimesh's drawn copies.
    GLuint instances(const std::shared_ptr<MultiMesh>& multimesh, int& count);
    /// A glyph atlas page (one channel of coverage), uploaded when its version changed.
    GLuint atlas_page(int index, const AtlasPage& page);
    /// An interface picture from CPU pixels (display colours, linear filter, clamped); 0 for an
    /// empty one or a kind it cannot upload.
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
    /// How a picture is stored and sampled: what tells a material's texture from an
    /// interface picture.
    struct Sampling {
        bool srgb = false;  // colours decoded to linear light when sampled
        bool mipmaps = false;
        bool linear = true;   // linear filtering, else nearest
        bool repeat = false;  // repeats beyond 0..1, else clamps to the edge
    };
    struct TextureEntry {
        std::weak_ptr<const void> owner;
        uint64_t version = 0;
        GLuint id = 0;
    };
    struct InstanceEntry {
        std::weak_ptr<MultiMesh> owner;
        uint64_t version = 0;
        GLuint vbo = 0;
        int count = 0;
    };
    struct PageEntry {
        GLuint id = 0;
        uint64_t version = 0;
    };
    static void free_surfaces(std::vector<Surface>& surfaces);
    /// The one upload path of every picture: `owner`'s pixels, uploaded again when `version`
    /// moved on or a new owner took a freed one's address.
    GLuint picture(const std::shared_ptr<const void>& owner, uint64_t version, const Image& image,
                   const Sampling& sampling);

    std::unordered_map<uint64_t, MeshEntry> meshes_;
    std::unordered_map<const void*, TextureEntry> textures_;
    std::unordered_map<uint64_t, InstanceEntry> instances_;
    std::vector<PageEntry> pages_;
    GLuint white_ = 0;
};

/// Points attribute slots 4..7 of the bound vertex array at instances in `buffer` from
/// `first` on.
void bind_instances(GLuint buffer, size_t first);

}  // namespace gl
}  // namespace engine
