/*
 * Submits a list of mesh draws to OpenGL, setting state and uniforms as they change from one draw
 * to the next. draw_list walks the list in order: for a mesh it picks the omni lights that reach
 * it, then the shader variant, then sets material, lights, joints and instances before submitting.
 * What the previous draw left set decides what is sent again, so a list ordered by program and
 * material costs fewer GL calls. The omni set uploaded last is kept in bound_omnis and
 * bound_omni_count, and counts only while the program stays the same.
 */
#include "engine/render/internal/renderer_impl.h"

#include <algorithm>
#include <glm/gtc/type_ptr.hpp>

#include "engine/scene/shader_material.h"

namespace engine {

// The faces of a box keep looking along the axes under a transform that turns axes onto axes.
int Renderer::Impl::flat_triplanar(int variant, const gl::Surface& s, const Transform3D& t) {
    // A surface without axis normals keeps the general variant, and one tilted axis is enough to
    // refuse the flat one.
    if (!(variant & WORLD_TRIPLANAR) || !s.axis_normals) return variant;
    for (int i = 0; i < 3; ++i)
        if (!gl::along_an_axis(t.basis[i])) return variant;
    return variant | TRIPLANAR_FLAT;
}

// Blend, depth and cull state of a material's draws.
void Renderer::Impl::apply_state(const Material* m) {
    bool transparent_draw = is_transparent(m);
    bool depth_write = true, depth_test = true, cull = true, additive = false;
    if (auto* sm = dynamic_cast<const ShaderMaterial*>(m)) {
        if (sm->shader() == BUILD_GRID_SHADER) depth_write = false, cull = false;
    } else {
        const StandardMaterial3D& s = standard_of(m);
        depth_write = s.writes_depth();
        depth_test = !s.no_depth_test;
        cull = !s.double_sided;
        additive = s.blend_mode == StandardMaterial3D::BlendMode::Add;
    }
    if (transparent_draw) {
        glEnable(GL_BLEND);
        // Add leaves the destination at full weight. The other case blends alpha separately:
        // source alpha 0.5 over destination alpha 1 gives 0.5 + 1 * 0.5 = 1, so an opaque target
        // stays opaque.
        if (additive)
            glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        else
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE,
                                GL_ONE_MINUS_SRC_ALPHA);
    } else {
        glDisable(GL_BLEND);
    }
    // With GL_DEPTH_TEST off, GL writes no depth either, whatever this mask says.
    glDepthMask(depth_write ? GL_TRUE : GL_FALSE);
    if (depth_test)
        glEnable(GL_DEPTH_TEST);
    else
        glDisable(GL_DEPTH_TEST);
    if (cull) {
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
    } else {
        glDisable(GL_CULL_FACE);
    }
}

// Program `p` must be in use, since glUniform calls write to the current program.
void Renderer::Impl::set_material_uniforms(gl::Program& p, const Material* m) {
    if (auto* sm = dynamic_cast<const ShaderMaterial*>(m);
        sm && sm->shader() == BUILD_GRID_SHADER) {
        Color tint = sm->get_color("tint", Color(0.3f, 1.0f, 0.4f, 0.6f));
        glUniform4fv(p.location("u_tint"), 1, glm::value_ptr(linear_alpha(tint)));
        // A cell of 0 becomes 0.001, so the shader gets a positive spacing.
        glUniform1f(p.location("u_cell"), std::max(sm->get_float("cell", 0.5f), 1e-3f));
        return;
    }
    const StandardMaterial3D& s = standard_of(m);
    glm::vec4 albedo = linear_alpha(s.albedo_color);
    // Mix materials that are not alpha blended get alpha 1 whatever their colour says. Add keeps
    // its alpha, which weighs the source under GL_SRC_ALPHA.
    if (s.transparency != StandardMaterial3D::Transparency::Alpha &&
        s.blend_mode == StandardMaterial3D::BlendMode::Mix)
        albedo.a = 1.0f;
    glUniform4fv(p.location("u_albedo"), 1, glm::value_ptr(albedo));
    const glm::vec3 emission = emission_of(s);
    glUniform3fv(p.location("u_emission"), 1, glm::value_ptr(emission));
    glUniform3fv(p.location("u_uv_scale"), 1, glm::value_ptr(s.uv_scale));
    glUniform1f(p.location("u_sharpness"), std::max(s.triplanar_sharpness, 0.01f));
    glUniform4f(p.location("u_surface"), s.roughness, s.metallic, s.specular, 0);
    glUniform4f(p.location("u_rim"), s.rim, s.rim_tint, 0, 0);
    // Unit 0 is the one standard_program assigns to u_albedo_tex.
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, cache.texture(s.albedo_texture));
}

// The nearest omni lights (at most MAX_OMNI) that reach `bounds`.
int Renderer::Impl::choose_omnis(const AABB& bounds, const Omni** chosen) const {
    if (omnis.empty()) return 0;
    struct Near {
        float d;
        const Omni* o;
    };
    Near found[64];
    int count = 0;
    glm::vec3 c = bounds.center();
    for (const Omni& o : omnis) {
        // q is the point of the box nearest the light. With a box over x 0..2 and a light level
        // with its centre at x = 5, q is at x = 2 and the light counts from a range of 3 on.
        // Ranking uses the centre instead, here a distance of 4.
        glm::vec3 q = glm::clamp(o.position, bounds.position, bounds.end());
        if (glm::distance(q, o.position) > o.range) continue;
        if (count < 64) found[count++] = {glm::distance(c, o.position), &o};
    }
    std::sort(found, found + count, [](const Near& a, const Near& b) { return a.d < b.d; });
    int n = std::min(count, MAX_OMNI);
    // The pointers lead into omnis, so they hold only until that vector changes.
    for (int i = 0; i < n; ++i) chosen[i] = found[i].o;
    return n;
}

// Sets the omni lights of a draw unless the program has them already.
void Renderer::Impl::set_omni_uniforms(gl::Program& p, const Omni* const* chosen, int n,
                                       bool force) {
    // Lights are compared by address. That is enough because draw_list starts with no current
    // program, so its first draw with omni lights forces an upload even if omnis was refilled in
    // place.
    bool same = !force && n == bound_omni_count;
    for (int i = 0; same && i < n; ++i) same = chosen[i] == bound_omnis[i];
    if (same) return;
    bound_omni_count = n;
    glm::vec4 pos[MAX_OMNI], col[MAX_OMNI];
    for (int i = 0; i < n; ++i) {
        bound_omnis[i] = chosen[i];
        pos[i] = glm::vec4(chosen[i]->position, chosen[i]->range);
        col[i] = glm::vec4(chosen[i]->color, chosen[i]->attenuation);
    }
    glUniform1i(p.location("u_omni_count"), n);
    if (n) {
        glUniform4fv(p.location("u_omni_pos"), n, glm::value_ptr(pos[0]));
        glUniform4fv(p.location("u_omni_color"), n, glm::value_ptr(col[0]));
    }
}

void Renderer::Impl::set_joint_uniforms(gl::Program& p, const Draw& d) {
    glUniform1i(p.location("u_joint_count"), d.joint_count);
    // Each joint takes three consecutive vec4 rows, so 20 joints upload 60 vectors.
    glUniform4fv(p.location("u_joints"), d.joint_count * 3,
                 glm::value_ptr(joint_rows[d.joints_first]));
}

void Renderer::Impl::draw_list(const std::vector<Draw>& list) {
    gl::Program* current = nullptr;
    const Material* material = nullptr;
    const Omni* chosen[MAX_OMNI];
    // Rounded up, so there are at most HAND_OVER_PARTS parts: 10 draws in 4 parts would give a
    // part of 3 and flushes before draws 3, 6 and 9. A short list gets its own size, which i never
    // reaches, so it is not flushed here.
    const size_t part = list.size() >= HAND_OVER_MIN_DRAWS
                            ? (list.size() + HAND_OVER_PARTS - 1) / HAND_OVER_PARTS
                            : list.size();
    for (size_t i = 0; i < list.size(); ++i) {
        const Draw& d = list[i];
        if (i > 0 && i % part == 0) glFlush();  // hand over the part set up so far
        if (d.label >= 0) {
            draw_label(labels_[size_t(d.label)]);
            // A label is drawn outside this tracking, so program and material are forgotten and
            // the next mesh sets both anew.
            current = nullptr;
            material = nullptr;
            continue;
        }
        bool lit = d.variant != GRID_VARIANT && !(d.variant & UNSHADED);
        int omni_count = lit ? choose_omnis(d.bounds, chosen) : 0;
        gl::Program* p = d.variant == GRID_VARIANT
                             ? &grid
                             : standard_program(d.variant | (omni_count ? OMNI : 0));
        // A variant that did not build is skipped, and the rest of the list goes on.
        if (!p) continue;
        bool fresh = p != current;
        if (fresh) {
            glUseProgram(p->id());
            current = p;
            // Uniforms belong to a program, so after a switch even the same material has to be set
            // again.
            material = nullptr;
        }
        if (d.material != material) {
            apply_state(d.material);
            set_material_uniforms(*p, d.material);
            material = d.material;
        }
        if (omni_count) set_omni_uniforms(*p, chosen, omni_count, fresh);
        glUniformMatrix4fv(p->location("u_node"), 1, GL_FALSE, glm::value_ptr(d.node));
        if (d.joint_count) set_joint_uniforms(*p, d);
        glBindVertexArray(d.surface->vao);
        gl::bind_instances(d.stream ? stream_vbo : d.instance_buffer, d.first);
        draw_elements(*d.surface, d.count);
    }
}

}  // namespace engine
