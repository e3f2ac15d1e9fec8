/*
 * Turns the visible objects of one view into draws, held in three lists: opaque, transparent and
 * on_top. gather picks a path by node type; the add_ methods append per-copy data to the shared
 * stream and record in each draw where its range begins. Single opaque surfaces take a detour
 * through batches, which join_look_alikes merges further before gather writes them to the stream
 * as instanced draws. The lists are sorted last, once they are complete. Draws refer to the stream
 * by offset, so upload_streams has to run after gather has filled it and before anything is drawn.
 */
#include "engine/render/internal/renderer_impl.h"

#include <algorithm>
#include <array>
#include <tuple>
#include <unordered_map>

#include "engine/scene/cpu_particles3d.h"
#include "engine/scene/label3d.h"
#include "engine/scene/mesh_instance3d.h"
#include "engine/scene/multi_mesh.h"
#include "engine/scene/multi_mesh_instance3d.h"
#include "engine/scene/primitives/primitive_mesh.h"
#include "engine/scene/shader_material.h"
#include "engine/scene/skin.h"

namespace engine {

namespace {

// The capacity is in bytes and belongs to the caller, one per buffer. It grows to the larger of
// the need and twice the old value: from 1000, a need of 1200 gives 2000, while a need of 3000
// gives 3000. It never shrinks, so a view with little to draw still allocates the largest size
// reached.
template <class T>
void upload(GLuint vbo, const std::vector<T>& data, size_t& capacity) {
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    size_t bytes = data.size() * sizeof(T);
    // A fresh store each time lets the driver keep the last view's data in flight.
    if (bytes > capacity) capacity = std::max(bytes, capacity * 2);
    // The floor of 64 bytes gives the buffer a store even when there is no data; it applies to the
    // allocation alone and leaves capacity as it was.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(std::max<size_t>(capacity, 64)), nullptr,
                 GL_STREAM_DRAW);
    if (bytes) glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), data.data());
}

}  // namespace

// The standard variant of a material in this view (without its omni lights), or the grid.
int Renderer::Impl::variant_of(const Material* m, const ViewSetup& view) const {
    // The grid is a whole variant of its own, not a bit: no other flag is combined with it here,
    // and callers compare against it with ==.
    if (auto* sm = dynamic_cast<const ShaderMaterial*>(m))
        if (sm->shader() == BUILD_GRID_SHADER) return GRID_VARIANT;
    const StandardMaterial3D& s = standard_of(m);
    // Only the fog bit is taken from the view at first. The view's other bits join at the last
    // return, so an unshaded material, which leaves earlier, gets fog but none of them.
    int v = view.variant_bits & FOG;
    // Triplanar flags are set only together with a texture, so an untextured material with
    // triplanar switched on shares the variant of a plain one.
    if (s.albedo_texture) {
        v |= TEXTURED;
        if (s.triplanar) v |= TRIPLANAR | (s.world_triplanar ? WORLD_TRIPLANAR : 0);
    }
    if (s.vertex_color_use_as_albedo)
        v |= VERTEX_COLOR | (s.vertex_color_is_srgb ? VERTEX_COLOR_SRGB : 0);
    if (s.blend_mode == StandardMaterial3D::BlendMode::Add) v |= ADDITIVE;
    if (s.unshaded) return v | UNSHADED;
    // A rim of zero strength gets no flag, so it does not split off a variant that would look the
    // same.
    if (s.rim_enabled && s.rim > 0) v |= RIM;
    return v | (view.variant_bits & ~FOG);
}

// The standard material behind a material (the default one for an unknown shader).
const StandardMaterial3D& Renderer::Impl::standard_of(const Material* m) const {
    if (auto* s = dynamic_cast<const StandardMaterial3D*>(m)) return *s;
    return default_material;
}

// A shader material counts as transparent only when it is the grid; one with an unknown shader is
// opaque, whatever the default material says. A null material fails both casts and gives false.
bool Renderer::Impl::is_transparent(const Material* m) const {
    if (auto* sm = dynamic_cast<const ShaderMaterial*>(m)) return sm->shader() == BUILD_GRID_SHADER;
    auto* s = dynamic_cast<const StandardMaterial3D*>(m);
    return s && s->is_transparent();
}

// Shader materials, the grid among them, and null give false here, so they are never sent to the
// on_top list.
bool Renderer::Impl::ignores_depth(const Material* m) const {
    auto* s = dynamic_cast<const StandardMaterial3D*>(m);
    return s && s->no_depth_test;
}

// An opaque surface with depth testing joins a batch and becomes a draw only at the end of gather.
// A transparent, overlay or depth-ignoring one becomes a draw of its own at once, because it must
// keep its own place in the back-to-front order.
void Renderer::Impl::add_surface(const ViewSetup& v, const gl::Surface& s, const Material* m,
                                 const Transform3D& t, const AABB& world_box, bool overlay) {
    if (s.index_count == 0) return;
    m = resolve(m);
    // flat_triplanar has its say before the key is built, so two copies of one surface may land in
    // different batches when it gives them different variants.
    int variant = flat_triplanar(variant_of(m, v), s, t);
    bool transparent_pass = is_transparent(m) || overlay;
    if (!transparent_pass && !ignores_depth(m)) {
        // Material and surface are compared by address, so batching needs both to be the very same
        // objects. The surface address points into the cache's vector, which must not be refilled
        // or pruned while batches or draws still refer to it.
        OpaqueKey key{variant, m, &s};
        // The index stored for a new key is the size before the push_back, which is just where the
        // new batch lands. For a known key try_emplace changes nothing and returns the existing
        // index.
        auto [it, fresh] = batch_index.try_emplace(key, batches.size());
        if (fresh) batches.push_back({key, {}, world_box});
        Batch& b = batches[it->second];
        // The depth is kept beside the instance so that gather can sort the copies of a batch
        // nearest first. White is a placeholder that join_look_alikes may replace with the
        // material's colour.
        b.instances.emplace_back(far_depth(v, world_box), instance_of(t, colors::WHITE));
        b.bounds = b.bounds.merged(world_box);
        return;
    }
    Draw d;
    d.surface = &s;
    d.material = m;
    d.variant = variant;
    // The offset is read before the push_back, so it names the instance about to be added.
    d.first = stream.size();
    d.count = 1;
    stream.push_back(instance_of(t, colors::WHITE));
    d.bounds = world_box;
    d.depth = view_depth(v, world_box);
    d.priority = m->render_priority;
    // The submission number settles ties between draws of equal priority and depth, such as an
    // overlay and the surface under it.
    d.order = submit_order++;
    (ignores_depth(m) ? on_top : transparent).push_back(d);
}

void Renderer::Impl::add_skinned(const ViewSetup& v, const MeshInstance3D& mi,
                                 const std::vector<gl::Surface>& surfaces) {
    // Joint rows of all skinned meshes share one array. The old size marks where this mesh begins,
    // and three rows make a joint: 60 new rows mean 20 joints.
    const size_t first = joint_rows.size();
    mi.skin_rows(joint_rows);
    const int joints = int((joint_rows.size() - first) / 3);
    const Transform3D& t = mi.global_transform();
    const AABB box = mi.global_aabb();
    auto add = [&](const gl::Surface& s, const Material* m, bool overlay) {
        m = resolve(m);
        // The variant is needed before the rigid test because the grid has no skinned form. The
        // fallback passes the material on to add_surface, which may then batch it like any other
        // rigid surface.
        int variant = variant_of(m, v);
        // A skin past what the shader holds, or a surface without joints, is drawn rigid.
        if (!s.skin_vbo || joints == 0 || joints > Skin::MAX_JOINTS || variant == GRID_VARIANT) {
            add_surface(v, s, m, t, box, overlay);
            return;
        }
        if (s.index_count == 0) return;
        Draw d;
        d.surface = &s;
        d.material = m;
        // Skinned draws bypass the batches even when opaque: each needs its own range of joint
        // rows, so copies with different poses cannot share one draw.
        d.variant = variant | SKINNED;
        d.first = stream.size();
        d.count = 1;
        stream.push_back(instance_of(t, colors::WHITE));
        d.bounds = box;
        d.priority = m->render_priority;
        d.order = submit_order++;
        d.joints_first = first;
        d.joint_count = joints;
        if (ignores_depth(m)) {
            d.depth = view_depth(v, box);
            on_top.push_back(d);
        } else if (is_transparent(m) || overlay) {
            d.depth = view_depth(v, box);
            transparent.push_back(d);
        } else {
            // Opaque draws are measured to their far end and blended ones by view_depth; the two
            // values belong to different sorts and are not compared with each other.
            d.depth = far_depth(v, box);
            opaque.push_back(d);
        }
    };
    // The overlay is added straight after its surface, so at the same priority and depth its
    // higher submission number puts it on top.
    for (int i = 0; i < int(surfaces.size()); ++i) {
        add(surfaces[size_t(i)], mi.active_material(i).get(), false);
        if (mi.material_overlay()) add(surfaces[size_t(i)], mi.material_overlay().get(), true);
    }
}

// Many copies in one draw, sorted as a whole when transparent.
void Renderer::Impl::add_instanced(const ViewSetup& v, const gl::Surface& s, const Material* m,
                                   GLuint buffer, size_t first, int count, bool in_stream,
                                   const glm::mat4& node, const AABB& world_box) {
    // Either case would give a draw with nothing in it, so no draw is recorded and no submission
    // number is used up.
    if (s.index_count == 0 || count <= 0) return;
    m = resolve(m);
    Draw d;
    d.surface = &s;
    d.material = m;
    d.variant = variant_of(m, v);
    d.instance_buffer = buffer;
    // The offset counts instances, not bytes, within the given buffer. Copies in the stream
    // already hold world transforms and come with an identity node; copies in a cached buffer are
    // relative to their node and need its matrix.
    d.first = first;
    d.count = count;
    d.stream = in_stream;
    d.node = node;
    d.bounds = world_box;
    d.depth = view_depth(v, world_box);
    d.priority = m->render_priority;
    d.order = submit_order++;
    if (ignores_depth(m))
        on_top.push_back(d);
    else if (is_transparent(m))
        transparent.push_back(d);
    else {
        // Replaces the depth set above, since opaque draws are sorted by their far end. The box
        // covers the whole group, so all copies share one depth.
        d.depth = far_depth(v, world_box);
        opaque.push_back(d);
    }
}

std::shared_ptr<Mesh> Renderer::Impl::detail_of(const MeshInstance3D& mi,
                                                float pixels_per_metre) const {
    // Only primitive shapes offer coarser meshes; any other mesh is returned unchanged, as is a
    // primitive whose lod_mesh gives null.
    const std::shared_ptr<Mesh>& mesh = mi.mesh();
    auto* shape = dynamic_cast<const PrimitiveMesh*>(mesh.get());
    if (!shape) return mesh;
    // The scale turns pixels per metre of world into pixels per unit of the mesh: at 50 pixels per
    // metre, a shape scaled by 2 is judged at 100. The largest axis is used, so a stretched shape
    // keeps the detail its longest side needs.
    const float scale = largest_scale(mi.global_transform().basis);
    std::shared_ptr<Mesh> coarse = shape->lod_mesh(shape->lod_for(pixels_per_metre * scale));
    return coarse ? coarse : mesh;
}

// Copies outside the view are left out; round shapes far off are drawn from coarser copies.
bool Renderer::Impl::add_copies(const ViewSetup& v, const MultiMeshInstance3D& mm) {
    // Returns false with nothing added when there are too few copies to be worth splitting; gather
    // then draws them all from the cached buffer. True means the node is dealt with, even if every
    // copy was outside the view.
    const MultiMesh& multi = *mm.multimesh();
    const std::shared_ptr<Mesh>& mesh = multi.mesh();
    const auto& transforms = multi.transforms();
    const auto& colors = multi.colors();
    // The drawn count may exceed the transforms supplied, so the smaller one bounds the loop.
    const int n = std::min(multi.drawn_count(), int(transforms.size()));
    if (n < SPLIT_COPIES) return false;
    auto* shape = dynamic_cast<const PrimitiveMesh*>(mesh.get());
    const Transform3D node = mm.global_transform();
    const glm::vec3 centre = mesh->aabb().center();
    // Half the diagonal of the box is a sphere around its centre that holds the whole mesh: a box
    // of 2 by 2 by 1 has a diagonal of 3 and a radius of 1.5.
    const float radius = glm::length(mesh->aabb().size) * 0.5f;
    // The lists are kept between calls, so copies of the previous node must go first.
    for (auto& list : level_copies) list.clear();
    for (int i = 0; i < n; ++i) {
        const Transform3D t = node * transforms[size_t(i)];
        const float scale = largest_scale(t.basis);
        const glm::vec3 at = t.xform(centre);
        // Growing the sphere by the largest axis scale keeps it around the copy when the scale is
        // uneven, so the test errs towards drawing.
        const float r = radius * scale;
        bool inside = true;
        // A copy stays unless its sphere lies wholly behind some plane. With a radius of 0.5, a
        // centre 0.4 behind a plane is kept and one 0.6 behind is dropped.
        for (const Plane& p : v.frustum.planes) inside = inside && p.distance_to(at) >= -r;
        if (!inside) continue;
        // Meshes that are not primitives stay at level 0, which is why the loop below can use
        // shape without a null check for higher levels.
        int level = 0;
        if (shape) level = shape->lod_for(pixels_per_metre(v, at, r) * scale);
        // Copies without a colour of their own are white.
        const Color c =
            multi.use_colors() && i < int(colors.size()) ? colors[size_t(i)] : colors::WHITE;
        level_copies[level].push_back(instance_of(t, c));
    }
    const AABB box = mm.global_aabb();
    for (int level = 0; level < PrimitiveMesh::LOD_LEVELS; ++level) {
        const auto& copies = level_copies[level];
        if (copies.empty()) continue;
        // Level 0 is the mesh itself. If a coarser mesh cannot be had, its copies are drawn with
        // the full one rather than lost.
        std::shared_ptr<Mesh> drawn = level ? shape->lod_mesh(level) : mesh;
        if (!drawn) drawn = mesh;
        // All surfaces and overlays of this level read the same range of the stream, so the copies
        // are stored once.
        const size_t first = stream.size();
        stream.insert(stream.end(), copies.begin(), copies.end());
        const auto& surfaces = cache.mesh(drawn);
        for (int i = 0; i < int(surfaces.size()); ++i) {
            // Materials come from the full mesh, not the coarser one, so surface numbers must mean
            // the same in both.
            const Material* m = mm.material_override() ? mm.material_override().get()
                                                       : mesh->surface_material(i).get();
            add_instanced(v, surfaces[size_t(i)], m, stream_vbo, first, int(copies.size()), true,
                          glm::mat4(1.0f), box);
            if (mm.material_overlay())
                add_instanced(v, surfaces[size_t(i)], mm.material_overlay().get(), stream_vbo,
                              first, int(copies.size()), true, glm::mat4(1.0f), box);
        }
    }
    return true;
}

// The order of the steps matters: all nodes are added first, then look-alike batches are joined,
// then batches become draws, and only then are the lists sorted. The stream and the three lists
// are appended to, not cleared here; offsets are taken from the stream's current size, so earlier
// contents do no harm to them.
void Renderer::Impl::gather(const ViewSetup& v, const Camera3D& camera) {
    batches.clear();
    batch_index.clear();
    submit_order = 0;
    for (GeometryInstance3D* g : visible) {
        if (auto* mi = dynamic_cast<MeshInstance3D*>(g)) {
            if (!mi->mesh()) continue;
            if (mi->is_skinned()) {
                // Skinned meshes keep their full detail; only the rigid path goes through
                // detail_of.
                add_skinned(v, *mi, cache.mesh(mi->mesh()));
                continue;
            }
            const Transform3D& t = mi->global_transform();
            AABB box = mi->global_aabb();
            const auto& surfaces = cache.mesh(detail_of(*mi, pixels_per_metre(v, box)));
            for (int i = 0; i < int(surfaces.size()); ++i) {
                add_surface(v, surfaces[size_t(i)], mi->active_material(i).get(), t, box, false);
                if (mi->material_overlay())
                    add_surface(v, surfaces[size_t(i)], mi->material_overlay().get(), t, box, true);
            }
        } else if (auto* mm = dynamic_cast<MultiMeshInstance3D*>(g)) {
            const auto& multi = mm->multimesh();
            if (!multi || !multi->mesh()) continue;
            if (add_copies(v, *mm)) continue;
            int count = 0;
            GLuint buffer = cache.instances(multi, count);
            const auto& surfaces = cache.mesh(multi->mesh());
            glm::mat4 node = mm->global_transform().to_mat4();
            AABB box = mm->global_aabb();
            for (int i = 0; i < int(surfaces.size()); ++i) {
                const Material* m = mm->material_override()
                                        ? mm->material_override().get()
                                        : multi->mesh()->surface_material(i).get();
                // This buffer stays in the cache between views and holds transforms relative to
                // the node, so the node's matrix goes with the draw and a moved node needs no new
                // upload.
                add_instanced(v, surfaces[size_t(i)], m, buffer, 0, count, false, node, box);
                if (mm->material_overlay())
                    add_instanced(v, surfaces[size_t(i)], mm->material_overlay().get(), buffer, 0,
                                  count, false, node, box);
            }
        } else if (auto* p = dynamic_cast<CpuParticles3D*>(g)) {
            if (!p->mesh()) continue;
            // Dead particles are skipped while filling, so the count is the growth of the stream,
            // not the size of the particle list. Every surface of the mesh then draws that one
            // range.
            size_t first = stream.size();
            for (const auto& particle : p->particles())
                if (particle.alive)
                    stream.push_back(
                        instance_of(p->particle_transform(particle), p->particle_color(particle)));
            int count = int(stream.size() - first);
            if (count == 0) continue;
            const auto& surfaces = cache.mesh(p->mesh());
            AABB box = p->global_aabb();
            for (int i = 0; i < int(surfaces.size()); ++i) {
                const Material* m = p->material_override() ? p->material_override().get()
                                                           : p->mesh()->surface_material(i).get();
                add_instanced(v, surfaces[size_t(i)], m, stream_vbo, first, count, true,
                              glm::mat4(1.0f), box);
            }
        } else if (auto* l = dynamic_cast<Label3D*>(g)) {
            add_label(v, camera, *l);
        }
    }
    // Must come before the loop below, which fixes each batch's range in the stream and can no
    // longer merge them afterwards.
    join_look_alikes();
    // The merged opaque copies, nearest first, in the stream.
    for (Batch& b : batches) {
        if (b.instances.empty()) continue;  // joined into another
        // Only the depth is compared; the order of copies at equal depth does not matter, as they
        // are opaque.
        std::sort(b.instances.begin(), b.instances.end(),
                  [](const auto& x, const auto& y) { return x.first < y.first; });
        Draw d;
        d.surface = b.key.surface;
        d.material = b.key.material;
        d.variant = b.key.variant;
        d.first = stream.size();
        d.count = int(b.instances.size());
        d.bounds = b.bounds;
        // After the sort the front copy is the nearest, so the whole batch is placed by it: copies
        // at 4, 9 and 30 sort as 4.
        d.depth = b.instances.front().first;
        for (const auto& [depth, instance] : b.instances) stream.push_back(instance);
        opaque.push_back(d);
    }
    // Each draw is one shader, material and mesh. A full-screen view is bound by its pixels: its
    // draws go front to back, since on a software rasteriser the pixels hidden by nearer ones
    // cost far more than the changes of state (far ends count, so that the ground goes after
    // what stands on it). Split views are bound by setting up their draws on one thread: the
    // draws of one program and material go together, so that fewer changes of state reach it.
    std::sort(opaque.begin(), opaque.end(),
              [by_state = sort_by_state](const Draw& a, const Draw& b) {
                  // Materials are compared by address. That gives no meaningful order, but it does
                  // bring equal ones together.
                  return by_state ? std::tie(a.variant, a.material, a.depth) <
                                        std::tie(b.variant, b.material, b.depth)
                                  : std::tie(a.depth, a.variant, a.material) <
                                        std::tie(b.depth, b.variant, b.material);
              });
    // Priority outranks distance: priority 0 at depth 5 is drawn before priority 1 at depth 9.
    // Within one priority the farther goes first, so 9 comes before 5, and equal depths keep the
    // order of submission.
    auto back_to_front = [](const Draw& a, const Draw& b) {
        if (a.priority != b.priority) return a.priority < b.priority;
        if (a.depth != b.depth) return a.depth > b.depth;
        return a.order < b.order;
    };
    std::stable_sort(transparent.begin(), transparent.end(), back_to_front);
    std::stable_sort(on_top.begin(), on_top.end(), back_to_front);
}

// What a plain material's draw depends on besides its colour.
std::array<float, 10> Renderer::Impl::plain_look(const StandardMaterial3D& s) {
    // Two looks are equal only if all ten numbers match exactly, with no tolerance. The albedo is
    // left out on purpose, because joined copies carry it themselves; any other property that
    // changes such a draw has to be listed here.
    const glm::vec3 e = emission_of(s);
    return {s.roughness,
            s.metallic,
            s.specular,
            s.rim,
            s.rim_tint,
            e.x,
            e.y,
            e.z,
            float(s.double_sided),
            float(int(s.depth_draw))};
}

// The same part of every pet, each under its own fur colour, is one draw with a colour per copy.
void Renderer::Impl::join_look_alikes() {
    // The key leaves the material null, so batches of one variant and surface meet here whatever
    // their material.
    std::unordered_map<OpaqueKey, std::vector<size_t>, OpaqueKeyHash> by_surface;
    for (size_t i = 0; i < batches.size(); ++i) {
        const OpaqueKey& k = batches[i].key;
        auto* s = dynamic_cast<const StandardMaterial3D*>(k.material);
        // What passes has its base colour in albedo_color alone, which is what a colour per copy
        // can replace.
        if (!s || s->albedo_texture || s->vertex_color_use_as_albedo || k.variant == GRID_VARIANT)
            continue;
        by_surface[{k.variant, nullptr, k.surface}].push_back(i);
    }
    for (auto& [key, list] : by_surface) {
        if (list.size() < 2) continue;
        std::vector<std::pair<std::array<float, 10>, size_t>> groups;  // look, batch joined into
        for (size_t i : list) {
            Batch& b = batches[i];
            // The cast needs no check, since the first loop let only standard materials into the
            // lists.
            const auto& s = static_cast<const StandardMaterial3D&>(*b.key.material);
            const std::array<float, 10> look = plain_look(s);
            const glm::vec4 colour(linear(s.albedo_color), 1.0f);
            // Done before the search, so that the first batch of a group already has its own
            // colour in its copies when a later one joins it.
            for (auto& copy : b.instances) copy.second.color = colour;
            auto same = std::find_if(groups.begin(), groups.end(),
                                     [&](const auto& g) { return g.first == look; });
            if (same == groups.end()) {
                groups.push_back({look, i});
                continue;
            }
            // The first batch of a look takes in the others, and its material speaks for them all.
            // With looks A, A and B, the second batch empties into the first and the third stays
            // apart. The changed key is not carried over to batch_index, so no surface may be
            // added after this.
            Batch& into = batches[same->second];
            into.key.variant |= COPY_ALBEDO;
            into.instances.insert(into.instances.end(), b.instances.begin(), b.instances.end());
            into.bounds = into.bounds.merged(b.bounds);
            // The batch is emptied, not erased: the lists hold indices into batches, and erasing
            // would shift them. gather skips the empty ones.
            b.instances.clear();
        }
    }
}

// The main stream gets a store even when empty, while the label buffer is left untouched if there
// are no labels.
void Renderer::Impl::upload_streams() {
    upload(stream_vbo, stream, stream_capacity);
    if (!label_stream.empty()) upload(label_vbo, label_stream, label_capacity);
}

}  // namespace engine
