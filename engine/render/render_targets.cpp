/*
 * Creates, resizes and frees the textures and framebuffers that views are rendered into. The
 * ensure functions compare the wanted size with the one stored in the Target and rebuild on a
 * change, so calling them each frame costs little. The pieces come from make_texture and make_fbo,
 * which leave their new object bound, so callers must bind the framebuffer they want afterwards.
 */
#include "engine/render/internal/renderer_impl.h"

namespace engine {

void Renderer::Impl::free_target(Target& t) {
    glDeleteFramebuffers(1, &t.scene_fbo);
    glDeleteTextures(1, &t.scene_color);
    glDeleteTextures(1, &t.scene_depth);
    glDeleteFramebuffers(2, t.ao_fbo);
    glDeleteTextures(2, t.ao_tex);
    glDeleteFramebuffers(1, &t.out_fbo);
    glDeleteTextures(1, &t.out_color);
    glDeleteFramebuffers(1, &t.still_shadow_fbo);
    glDeleteTextures(1, &t.still_shadow_tex);
    glDeleteFramebuffers(1, &t.shadow_fbo);
    glDeleteTextures(1, &t.shadow_tex);
    // GL ignores the name 0 in deletes, so a partly filled Target can be freed. The reset forgets
    // the deleted names, which lets the ensure functions build anew.
    t = Target{};
}

GLuint Renderer::Impl::make_texture(GLint internal, glm::ivec2 size, GLenum format, GLenum type,
                                    GLint filter) {
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexImage2D(GL_TEXTURE_2D, 0, internal, size.x, size.y, 0, format, type, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return tex;
}

GLuint Renderer::Impl::make_fbo(GLuint color, GLuint depth) {
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    if (color)
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
    if (depth) glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depth, 0);
    // Without a colour attachment the draw and read buffers must be none, or OpenGL 3.3 holds the
    // framebuffer incomplete.
    if (!color) {
        glDrawBuffer(GL_NONE);
        glReadBuffer(GL_NONE);
    }
    return fbo;
}

void Renderer::Impl::ensure_out(Target& t, glm::ivec2 size) {
    if (t.out_fbo && t.out_size == size) return;
    glDeleteFramebuffers(1, &t.out_fbo);
    glDeleteTextures(1, &t.out_color);
    t.out_color = make_texture(GL_RGBA8, size, GL_RGBA, GL_UNSIGNED_BYTE, GL_LINEAR);
    t.out_fbo = make_fbo(t.out_color, 0);
    t.out_size = size;
}

void Renderer::Impl::ensure_scene(Target& t, glm::ivec2 size, bool ao, float ao_scale) {
    if (!t.scene_fbo || t.render_size != size) {
        glDeleteFramebuffers(1, &t.scene_fbo);
        glDeleteTextures(1, &t.scene_color);
        glDeleteTextures(1, &t.scene_depth);
        t.scene_color = make_texture(GL_RGBA8, size, GL_RGBA, GL_UNSIGNED_BYTE, GL_LINEAR);
        // The float format goes with reversed depth, where far values lie near 0 and floats are
        // finest.
        t.scene_depth = reversed_z ? make_texture(GL_DEPTH_COMPONENT32F, size, GL_DEPTH_COMPONENT,
                                                  GL_FLOAT, GL_NEAREST)
                                   : make_texture(GL_DEPTH_COMPONENT24, size, GL_DEPTH_COMPONENT,
                                                  GL_UNSIGNED_INT, GL_NEAREST);
        t.scene_fbo = make_fbo(t.scene_color, t.scene_depth);
        t.render_size = size;
    }
    if (!ao) return;
    // At scale 0.5, 1280x720 gives 640x360, and the floor of 1 keeps a tiny view from asking for
    // an empty texture. This size is checked on its own: a width going from 1000 to 1001 rebuilds
    // the scene textures but leaves these at 500.
    glm::ivec2 ao_size = glm::max(glm::ivec2(glm::vec2(size) * ao_scale), glm::ivec2(1));
    if (t.ao_fbo[0] && t.ao_size == ao_size) return;
    glDeleteFramebuffers(2, t.ao_fbo);
    glDeleteTextures(2, t.ao_tex);
    for (int i = 0; i < 2; ++i) {
        t.ao_tex[i] = make_texture(GL_R8, ao_size, GL_RED, GL_UNSIGNED_BYTE, GL_LINEAR);
        t.ao_fbo[i] = make_fbo(t.ao_tex[i], 0);
    }
    t.ao_size = ao_size;
}

void Renderer::Impl::make_shadow_map(GLuint& tex, GLuint& fbo, int size) {
    glDeleteTextures(1, &tex);
    glDeleteFramebuffers(1, &fbo);
    tex = make_texture(GL_DEPTH_COMPONENT24, glm::ivec2(size), GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
                       GL_LINEAR);
    // These calls act on the texture that make_texture left bound. A lookup now tests whether the
    // reference depth is at most the stored one, instead of returning the depth.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    fbo = make_fbo(0, tex);
}

}  // namespace engine
