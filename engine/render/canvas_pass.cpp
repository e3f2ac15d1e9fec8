/*
 * Draws flat, textured triangles over the rendered picture: first the split views, then the
 * interface, and can keep a copy of the finished screen. Both drawing paths open with
 * begin_canvas(), fill the shared buffers with upload_canvas(), issue ranges through
 * draw_canvas_range() and close with end_canvas(). They rely on the GL state and the bound vertex
 * array set at the start, so ranges must be drawn between those two calls.
 */
#include "engine/render/internal/renderer_impl.h"

#include "engine/render/viewport_texture.h"
#include "engine/scene/sub_viewport.h"
#include "engine/text/font.h"

namespace engine {

void Renderer::Impl::begin_canvas(glm::vec2 target) {
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    // Alpha has its own factors so that an opaque target stays opaque: half-transparent over 1
    // gives 0.5 + 0.5 = 1, where the color factors would give 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Forces the first draw to bind its program and send the new target size, whatever program was
    // in use before.
    canvas_bound = nullptr;
    canvas_target = target;
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(canvas_vao);
}

void Renderer::Impl::end_canvas() {
    // The last batch may have left clipping on, which would also cut later clears and blits.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
}

// Replaces the whole contents of both buffers, so earlier draws keep their data and a new quad can
// be uploaded for each view.
void Renderer::Impl::upload_canvas(const std::vector<CanvasVertex>& vertices,
                                   const std::vector<uint32_t>& indices) {
    glBindBuffer(GL_ARRAY_BUFFER, canvas_vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(CanvasVertex)),
                 vertices.data(), GL_STREAM_DRAW);
    // The index buffer binding belongs to the vertex array, so this fills the right buffer only
    // while `canvas_vao` is bound.
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(uint32_t)),
                 indices.data(), GL_STREAM_DRAW);
}

// `first` and `count` are in indices; GL wants a byte offset, so `first` 6 becomes 24. Texture 0
// stands for plain white, which leaves the vertex color unchanged.
void Renderer::Impl::draw_canvas_range(GLuint texture, CanvasMode mode, bool flip_v, uint32_t first,
                                       uint32_t count) {
    gl::Program& p = canvas[int(mode)];
    if (&p != canvas_bound) {
        glUseProgram(p.id());
        glUniform2f(p.location("u_target"), canvas_target.x, canvas_target.y);
        p.set_sampler("u_texture", 0);
        canvas_bound = &p;
    }
    // Sent for every draw, as it can differ between two batches that share a program.
    glUniform1i(p.location("u_flip_v"), flip_v ? 1 : 0);
    glBindTexture(GL_TEXTURE_2D, texture ? texture : cache.white_texture());
    glDrawElements(GL_TRIANGLES, GLsizei(count), GL_UNSIGNED_INT,
                   reinterpret_cast<const void*>(size_t(first) * sizeof(uint32_t)));
    ++draw_calls;
    triangles += int64_t(count / 3);
}

// The shown split views, each stretched over its rect.
void Renderer::Impl::compose_views(glm::ivec2 size) {
    const auto& shown = server.shown_views();
    if (shown.empty()) return;
    begin_canvas(glm::vec2(size));
    for (const auto& view : shown) {
        GLuint picture = picture_of(view.viewport);
        if (!picture) continue;
        glm::vec2 p0(view.rect.position), p1 = p0 + glm::vec2(view.rect.size);
        std::vector<CanvasVertex> quad{{{p0.x, p0.y}, {0, 0}, colors::WHITE},
                                       {{p1.x, p0.y}, {1, 0}, colors::WHITE},
                                       {{p1.x, p1.y}, {1, 1}, colors::WHITE},
                                       {{p0.x, p1.y}, {0, 1}, colors::WHITE}};
        upload_canvas(quad, {0, 1, 2, 0, 2, 3});
        // Rendered pictures have their first row at the bottom while the canvas counts from the
        // top, hence the flip.
        draw_canvas_range(picture, CanvasMode::Rgba, true, 0, 6);
    }
    end_canvas();
}

// The interface's triangles over everything, batch by batch (straight alpha).
void Renderer::Impl::draw_interface(const DrawList& list, glm::ivec2 size) {
    if (list.empty() || list.vertices.empty()) return;
    glm::vec2 target =
        list.target_size.x > 0 && list.target_size.y > 0 ? list.target_size : glm::vec2(size);
    begin_canvas(target);
    upload_canvas(list.vertices, list.indices);
    // Pixels per interface unit: a 1280x720 layout on a 1920x1080 screen gives 1.5.
    glm::vec2 scale = glm::vec2(size) / target;
    const GlyphAtlas& atlas = FontLibrary::shared().atlas();
    for (const DrawBatch& b : list.batches) {
        // Widened before adding, so a huge start and count cannot wrap around and pass the check.
        if (b.index_count == 0 || size_t(b.index_start) + b.index_count > list.indices.size())
            continue;
        GLuint texture = 0;
        CanvasMode mode = CanvasMode::Color;
        bool flip = false;
        switch (b.texture.kind) {
            case TextureKind::None:
                break;
            case TextureKind::Atlas:
                if (b.texture.atlas_page < 0 || b.texture.atlas_page >= atlas.page_count())
                    continue;
                texture = cache.atlas_page(b.texture.atlas_page, atlas.page(b.texture.atlas_page));
                mode = CanvasMode::Coverage;
                break;
            case TextureKind::Image:
                // A viewport's picture is already a GL texture, so it is used directly, flipped;
                // other images go through the cache.
                if (auto* view = dynamic_cast<const ViewportTexture*>(b.texture.image.get())) {
                    texture = picture_of(view->viewport());
                    flip = true;
                } else if (b.texture.image) {
                    texture = cache.canvas_texture(b.texture.image);
                }
                if (!texture) continue;
                mode = CanvasMode::Rgba;
                break;
        }
        if (b.clipped) {
            // Units to pixels; GL counts rows from the bottom.
            glm::vec2 lo = glm::floor(b.scissor.position * scale);
            glm::vec2 hi = glm::ceil(b.scissor.end() * scale);
            // Rounding outward keeps partly covered pixels. Clamping `hi` to at least `lo` stops a
            // box outside the screen from giving a negative size, which GL rejects.
            lo = glm::clamp(lo, glm::vec2(0), glm::vec2(size));
            hi = glm::clamp(hi, lo, glm::vec2(size));
            glEnable(GL_SCISSOR_TEST);
            // With a height of 1080, rows 15 to 31 from the top become y 1049 and height 16.
            glScissor(GLint(lo.x), GLint(size.y - hi.y), GLsizei(hi.x - lo.x),
                      GLsizei(hi.y - lo.y));
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        draw_canvas_range(texture, mode, flip, b.index_start, b.index_count);
    }
    end_canvas();
}

// Copies once per request. copy_screen() leaves framebuffer 0 bound, so the caller's two bindings
// are saved and put back.
void Renderer::Impl::keep_screen() {
    if (!screen_pending) return;
    screen_pending = false;
    GLint draw_fb = 0, read_fb = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw_fb);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read_fb);
    copy_screen(screen_pending_size);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(draw_fb));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(read_fb));
}

// Keeps the finished screen for captures: the back buffer is gone once it is shown.
void Renderer::Impl::copy_screen(glm::ivec2 size) {
    // The copy is remade only when the size changes. On first use the names are 0, which GL's
    // delete calls ignore.
    if (!screen_copy_fbo || screen_copy_size != size) {
        glDeleteFramebuffers(1, &screen_copy_fbo);
        glDeleteTextures(1, &screen_copy_tex);
        screen_copy_tex = make_texture(GL_RGBA8, size, GL_RGBA, GL_UNSIGNED_BYTE, GL_NEAREST);
        screen_copy_fbo = make_fbo(screen_copy_tex, 0);
        screen_copy_size = size;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, screen_copy_fbo);
    glBlitFramebuffer(0, 0, size.x, size.y, 0, 0, size.x, size.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    screen_drawn = true;
}

}  // namespace engine
