/*
 * Keeps GPU copies of meshes, pictures, instance lists and glyph atlas pages, and uploads them
 * when first asked for or when their version has changed. Apart from atlas pages, entries remember
 * their resource by a weak owner, so the cache does not keep it alive. prune later releases the GL
 * objects of resources that are gone, and the destructor releases the rest. Calls bind textures
 * and buffers as they go, so callers cannot count on earlier bindings, and a GL context must be
 * current.
 */
#include "engine/render/internal/gpu_cache.h"

#include <algorithm>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/scene/image_texture.h"
#include "engine/scene/mesh.h"
#include "engine/scene/multi_mesh.h"
#include "engine/text/atlas.h"
#include "engine/ui/texture.h"

namespace engine::gl {

namespace {

// One interleaved record per vertex. The attrib calls in upload_surface take their offsets from
// it, so a changed field needs its call changed too.
struct Vertex {
    glm::vec3 position;
    glm::vec3 normal;
    glm::vec2 uv;
    glm::vec4 color;
};

// Missing normals, texture coordinates and colours are filled with defaults, so every surface has
// the same layout. If no valid triangle is left, it returns before any GL object is made.
Surface upload_surface(const MeshArrays& a) {
    Surface s;
    size_t n = a.positions.size();
    // Indices past the vertices would read outside the buffer: such triangles are dropped.
    std::vector<uint32_t> indices;
    indices.reserve(a.indices.size());
    // Steps by whole triangles, ignoring leftovers: 8 indices give two triangles. With 4 vertices,
    // the triangle 0, 1, 4 is dropped.
    for (size_t i = 0; i + 2 < a.indices.size(); i += 3) {
        uint32_t x = a.indices[i], y = a.indices[i + 1], z = a.indices[i + 2];
        if (x < n && y < n && z < n) indices.insert(indices.end(), {x, y, z});
    }
    if (indices.empty()) return s;
    std::vector<Vertex> vertices(n);
    // Stays true only if every normal lies along an axis; the upward default for a missing normal
    // counts as well.
    s.axis_normals = true;
    for (size_t i = 0; i < n; ++i) {
        Vertex& v = vertices[i];
        v.position = a.positions[i];
        v.normal = i < a.normals.size() ? a.normals[i] : glm::vec3(0, 1, 0);
        s.axis_normals = s.axis_normals && along_an_axis(v.normal);
        v.uv = i < a.uvs.size() ? a.uvs[i] : glm::vec2(0);
        Color c = i < a.colors.size() ? a.colors[i] : colors::WHITE;
        v.color = {c.r, c.g, c.b, c.a};
    }
    glGenVertexArrays(1, &s.vao);
    glGenBuffers(1, &s.vbo);
    glGenBuffers(1, &s.ebo);
    // The vertex array records the index buffer and attribute pointers set below, so it must be
    // bound first.
    glBindVertexArray(s.vao);
    glBindBuffer(GL_ARRAY_BUFFER, s.vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(Vertex)), vertices.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.ebo);
    // Small meshes take 16-bit indices: less to fetch for every vertex.
    if (n <= 65536) {
        // With 65536 vertices the highest index is 65535, which still fits 16 bits.
        std::vector<uint16_t> shorts(indices.begin(), indices.end());
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(shorts.size() * sizeof(uint16_t)),
                     shorts.data(), GL_STATIC_DRAW);
        s.index_type = GL_UNSIGNED_SHORT;
    } else {
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(uint32_t)),
                     indices.data(), GL_STATIC_DRAW);
    }
    auto attrib = [](GLuint slot, GLint count, size_t offset) {
        glEnableVertexAttribArray(slot);
        glVertexAttribPointer(slot, count, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                              reinterpret_cast<const void*>(offset));
    };
    attrib(0, 3, offsetof(Vertex, position));
    attrib(1, 3, offsetof(Vertex, normal));
    attrib(2, 2, offsetof(Vertex, uv));
    attrib(3, 4, offsetof(Vertex, color));
    // Per-instance slots advance once per copy. Their pointers are left for bind_instances to set,
    // since buffer and offset differ from draw to draw.
    for (GLuint slot = 4; slot < 8; ++slot) {
        glEnableVertexAttribArray(slot);
        glVertexAttribDivisor(slot, 1);
    }
    // Skinned surfaces carry their joints and weights in a buffer of their own, so rigid
    // ones fetch no more than before.
    if (a.skinned()) {
        struct Skinning {
            glm::u16vec4 joints;
            glm::vec4 weights;
        };
        std::vector<Skinning> skin(n);
        // Both arrays are read for every vertex without a bounds test, so skinned() has to imply
        // that they are long enough.
        for (size_t i = 0; i < n; ++i) skin[i] = {a.joints[i], a.weights[i]};
        glGenBuffers(1, &s.skin_vbo);
        glBindBuffer(GL_ARRAY_BUFFER, s.skin_vbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(skin.size() * sizeof(Skinning)), skin.data(),
                     GL_STATIC_DRAW);
        glEnableVertexAttribArray(8);
        // Not normalised, so joint 5 reaches the shader as 5.0.
        glVertexAttribPointer(8, 4, GL_UNSIGNED_SHORT, GL_FALSE, sizeof(Skinning),
                              reinterpret_cast<const void*>(offsetof(Skinning, joints)));
        glEnableVertexAttribArray(9);
        glVertexAttribPointer(9, 4, GL_FLOAT, GL_FALSE, sizeof(Skinning),
                              reinterpret_cast<const void*>(offsetof(Skinning, weights)));
    }
    // Unbound so that a later index buffer binding does not end up in this vertex array.
    glBindVertexArray(0);
    s.index_count = GLsizei(indices.size());
    s.aabb = a.compute_aabb();
    return s;
}

}  // namespace

// The surface's vertex array must be bound, as the pointers are stored in it. GL 3.3 has no draw
// call with a base instance, so the first copy is chosen by shifting the pointers: first = 10
// starts 10 * sizeof(Instance) bytes in.
void bind_instances(GLuint buffer, size_t first) {
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    size_t base = first * sizeof(Instance);
    for (GLuint i = 0; i < 4; ++i)
        glVertexAttribPointer(4 + i, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                              reinterpret_cast<const void*>(base + i * sizeof(glm::vec4)));
}

// A single white pixel serves wherever there is no texture. The filter is set explicitly because
// GL's default one expects mipmaps, without which the texture would be incomplete.
GpuCache::GpuCache() {
    glGenTextures(1, &white_);
    glBindTexture(GL_TEXTURE_2D, white_);
    const uint8_t white[4] = {255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

GpuCache::~GpuCache() {
    for (auto& [id, e] : meshes_) free_surfaces(e.surfaces);
    for (auto& [id, e] : textures_) glDeleteTextures(1, &e.id);
    for (auto& [id, e] : instances_) glDeleteBuffers(1, &e.vbo);
    for (PageEntry& p : pages_) glDeleteTextures(1, &p.id);
    glDeleteTextures(1, &white_);
}

void GpuCache::free_surfaces(std::vector<Surface>& surfaces) {
    for (Surface& s : surfaces) {
        glDeleteVertexArrays(1, &s.vao);
        glDeleteBuffers(1, &s.vbo);
        glDeleteBuffers(1, &s.ebo);
        if (s.skin_vbo) glDeleteBuffers(1, &s.skin_vbo);
    }
    surfaces.clear();
}

// The returned reference, and pointers to its surfaces, hold until the mesh is uploaded again or
// pruned.
const std::vector<Surface>& GpuCache::mesh(const std::shared_ptr<Mesh>& mesh) {
    MeshEntry& e = meshes_[mesh->id()];
    // A new entry has no owner, which counts as expired, so the first call uploads whatever the
    // version is.
    if (e.version != mesh->version() || e.owner.expired()) {
        free_surfaces(e.surfaces);
        // Surfaces without triangles are kept as well, so that an index here is also the mesh's
        // surface number, by which callers find the material.
        for (int i = 0; i < mesh->surface_count(); ++i)
            e.surfaces.push_back(upload_surface(mesh->surface_arrays(i)));
        e.owner = mesh;
        e.version = mesh->version();
    }
    return e.surfaces;
}

// Entries are keyed by the owner's address. The sampling is applied only on upload, so a change of
// filter or wrapping shows only along with a new version.
GLuint GpuCache::picture(const std::shared_ptr<const void>& owner, uint64_t version,
                         const Image& image, const Sampling& sampling) {
    TextureEntry& e = textures_[owner.get()];
    // A new picture at a freed one's address is uploaded afresh.
    if (e.id && e.version == version && !e.owner.expired()) return e.id;
    if (!e.id) glGenTextures(1, &e.id);
    e.owner = owner;
    e.version = version;
    glBindTexture(GL_TEXTURE_2D, e.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, sampling.srgb ? GL_SRGB8_ALPHA8 : GL_RGBA8, image.width(),
                 image.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, image.pixels().data());
    const bool linear = sampling.linear;
    GLint min = sampling.mipmaps ? (linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST)
                                 : (linear ? GL_LINEAR : GL_NEAREST);
    // Mipmaps are made from the level just uploaded, so this has to follow glTexImage2D.
    if (sampling.mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, linear ? GL_LINEAR : GL_NEAREST);
    GLint wrap = sampling.repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    return e.id;
}

GLuint GpuCache::texture(const std::shared_ptr<ImageTexture>& texture) {
    if (!texture || texture->image().empty()) return white_;
    Sampling sampling;
    sampling.srgb = true;
    sampling.mipmaps = texture->mipmaps();
    sampling.linear = texture->filter() == ImageTexture::Filter::Linear;
    sampling.repeat = texture->repeat();
    return picture(texture, texture->version(), texture->image(), sampling);
}

GLuint GpuCache::canvas_texture(const std::shared_ptr<const CanvasTexture>& texture) {
    auto* pixels = dynamic_cast<const PixelTexture*>(texture.get());
    // Unlike texture, this answers 0 rather than the white pixel, so the caller can tell that
    // there is nothing to draw from.
    if (!pixels || pixels->image().empty()) return 0;
    return picture(texture, pixels->version(), pixels->image(), Sampling{});
}

GLuint GpuCache::instances(const std::shared_ptr<MultiMesh>& multimesh, int& count) {
    InstanceEntry& e = instances_[multimesh->id()];
    // The copies only change with the multimesh, but re-check the drawn count cheaply.
    if (!e.vbo || e.version != multimesh->version()) {
        if (!e.vbo) glGenBuffers(1, &e.vbo);
        e.owner = multimesh;
        e.version = multimesh->version();
        int n = multimesh->drawn_count();
        const auto& transforms = multimesh->transforms();
        const auto& colors = multimesh->colors();
        std::vector<Instance> data(size_t(std::max(n, 0)));
        for (int i = 0; i < n && i < int(transforms.size()); ++i) {
            const Transform3D& t = transforms[size_t(i)];
            // The basis is stored by columns and the shader data by rows, so each row gathers one
            // component of all three columns plus the origin. An identity basis at (5, 0, 0) gives
            // row0 = (1, 0, 0, 5), which takes x = 2 to 7.
            data[size_t(i)].row0 = {t.basis[0][0], t.basis[1][0], t.basis[2][0], t.origin.x};
            data[size_t(i)].row1 = {t.basis[0][1], t.basis[1][1], t.basis[2][1], t.origin.y};
            data[size_t(i)].row2 = {t.basis[0][2], t.basis[1][2], t.basis[2][2], t.origin.z};
            Color c = multimesh->use_colors() && i < int(colors.size()) ? colors[size_t(i)]
                                                                        : colors::WHITE;
            data[size_t(i)].color = {c.r, c.g, c.b, c.a};
        }
        glBindBuffer(GL_ARRAY_BUFFER, e.vbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.size() * sizeof(Instance)), data.data(),
                     GL_STATIC_DRAW);
        e.count = int(data.size());
    }
    // The count is the one from the last upload, matching what the buffer holds.
    count = e.count;
    return e.vbo;
}

GLuint GpuCache::atlas_page(int index, const AtlasPage& page) {
    if (index < 0) return white_;
    // Pages may be asked for in any order: index 3 with one page known grows the list to four, and
    // the skipped ones get their texture when they are first used.
    if (size_t(index) >= pages_.size()) pages_.resize(size_t(index) + 1);
    PageEntry& e = pages_[size_t(index)];
    if (e.id && e.version == page.version) return e.id;
    if (!e.id) {
        glGenTextures(1, &e.id);
        glBindTexture(GL_TEXTURE_2D, e.id);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    glBindTexture(GL_TEXTURE_2D, e.id);
    // Pixels are one byte each and rows are packed. Under GL's default alignment of 4, a page 5
    // wide would be read as if its rows were 8 bytes long.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // A page with fewer pixels than its size claims is not uploaded, as GL would read past the
    // end. Its version is recorded all the same, so the next attempt waits for a new version.
    if (page.width > 0 && page.height > 0 &&
        page.pixels.size() >= size_t(page.width) * size_t(page.height))
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, page.width, page.height, 0, GL_RED, GL_UNSIGNED_BYTE,
                     page.pixels.data());
    e.version = page.version;
    return e.id;
}

namespace {
// Drops the entries whose resource is gone, releasing their GPU objects first.
template <class Map, class Release>
void drop_expired(Map& map, Release release) {
    // The release runs while the entry still exists, because its GL names are lost once it is
    // erased.
    std::erase_if(map, [&](auto& kv) {
        if (!kv.second.owner.expired()) return false;
        release(kv.second);
        return true;
    });
}
}  // namespace

// Must not run while draws still point at cached surfaces. Atlas pages have no owner to expire and
// stay until the destructor.
void GpuCache::prune() {
    drop_expired(meshes_, [](const auto& e) {
        // free_surfaces clears the list it is given, so it works on a copy; the entry itself is
        // erased right after.
        auto surfaces = e.surfaces;
        free_surfaces(surfaces);
    });
    drop_expired(textures_, [](auto& e) { glDeleteTextures(1, &e.id); });
    drop_expired(instances_, [](auto& e) { glDeleteBuffers(1, &e.vbo); });
}

}  // namespace engine::gl
