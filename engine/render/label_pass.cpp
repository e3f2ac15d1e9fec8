/*
 * Turns 3D labels into textured quads and draws them with the glyph atlas. Queuing a label for a
 * view lays out its text only when the cached copy in `label_meshes` no longer matches, then
 * appends the cached vertices to `label_stream` and records a `LabelDraw` plus a sortable `Draw`.
 * Drawing comes later and reads vertices by their offsets in that stream, so the stream must be in
 * the buffer behind `label_vao` by then. The layout is independent of view and transform, which
 * arrive as a matrix at the draw.
 */
#include "engine/render/internal/renderer_impl.h"

#include <algorithm>
#include <glm/gtc/type_ptr.hpp>

#include "engine/core/math.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/label3d.h"
#include "engine/text/font.h"

namespace engine {

// Lays out a label's text (cached until it changes) and queues its quads.
void Renderer::Impl::add_label(const ViewSetup& v, const Camera3D& camera, const Label3D& l) {
    if (l.text().empty() || l.modulate().a <= 0) return;
    LabelMesh& mesh = label_meshes[&l];
    mesh.seen = true;
    // Text that yields no quads, such as spaces alone, leaves `vertices` empty and so is laid out
    // again on each call.
    if (mesh.text != l.text() || mesh.font_size != l.font_size() ||
        mesh.outline != l.outline_size() || mesh.pixel_size != l.pixel_size() ||
        mesh.modulate != l.modulate() || mesh.outline_modulate != l.outline_modulate() ||
        mesh.vertices.empty())
        layout_label(l, mesh);
    if (mesh.vertices.empty()) return;

    LabelDraw d;
    d.label = &l;
    Transform3D t = l.global_transform();
    if (l.billboard()) {
        glm::vec3 scale = basis::scale_of(t.basis);
        // The label takes the camera's rotation but keeps its own origin and scale;
        // orthonormalizing keeps the camera's scale out of the text.
        glm::mat3 cam = basis::orthonormalized(camera.global_transform().basis);
        t.basis = cam * basis::from_scale(scale);
    }
    d.node = t.to_mat4();
    // Taken before the insert below, so it is this label's first vertex; the runs' offsets count
    // from it.
    d.first = label_stream.size();
    d.runs = mesh.runs;
    d.no_depth_test = l.no_depth_test();
    label_stream.insert(label_stream.end(), mesh.vertices.begin(), mesh.vertices.end());
    labels_.push_back(std::move(d));

    Draw draw;
    // An index rather than a pointer, since `labels_` may reallocate as more labels are added.
    draw.label = int(labels_.size() - 1);
    draw.bounds = l.global_aabb();
    draw.depth = view_depth(v, draw.bounds);
    draw.order = submit_order++;
    (l.no_depth_test() ? on_top : transparent).push_back(draw);
}

void Renderer::Impl::layout_label(const Label3D& l, LabelMesh& mesh) {
    mesh.text = l.text();
    mesh.font_size = l.font_size();
    mesh.outline = l.outline_size();
    mesh.pixel_size = l.pixel_size();
    mesh.modulate = l.modulate();
    mesh.outline_modulate = l.outline_modulate();
    mesh.vertices.clear();
    mesh.runs.clear();

    FontLibrary& fonts = FontLibrary::shared();
    // Past the library's largest size the glyphs are scaled up instead.
    int size = std::clamp(l.font_size(), FontLibrary::MIN_SIZE, FontLibrary::MAX_SIZE);
    // Makes up for the clamp: a font size of 128 clamped to 64 with a `pixel_size` of 0.01 gives
    // 0.02 per layout pixel.
    float scale = l.pixel_size() * float(l.font_size()) / float(size);
    TextStyle style;
    style.font = Font::Regular;
    style.font_size = size;
    // The outline shrinks or grows with the clamped size: 8 at 128 becomes 4 at 64.
    style.outline = std::clamp(int(std::lround(l.outline_size() * float(size) / l.font_size())), 0,
                               FontLibrary::MAX_OUTLINE);
    style.align = HAlign::Center;
    TextLayout layout = fonts.layout(l.text(), style);
    const GlyphAtlas& atlas = fonts.atlas();
    float half_w = layout.size.width * 0.5f, half_h = layout.size.height * 0.5f;
    // The modulate's alpha fades text and outline alike (a uniform at the draw).
    glm::vec4 fill(linear(l.modulate()), 1.0f);
    glm::vec4 outline = linear_alpha(l.outline_modulate());

    auto emit = [&](const GlyphQuad& q, glm::vec4 color) {
        if (q.page < 0 || q.page >= atlas.page_count()) return;
        const AtlasPage& page = atlas.page(q.page);
        if (page.width <= 0 || page.height <= 0) return;
        // A run covers consecutive quads of one page. Pages A, B, A give three runs, not two,
        // because merging them would change the drawing order.
        if (mesh.runs.empty() || mesh.runs.back().page != q.page)
            mesh.runs.push_back({q.page, mesh.vertices.size(), 0});
        float x0 = (q.dst.x - half_w) * scale, x1 = (q.dst.x + q.dst.w - half_w) * scale;
        // Layout y runs down and label y up, with the origin at the text's middle: in a layout 20
        // high, a quad from 0 to 20 spans +10 to -10 before scaling.
        float y0 = (half_h - q.dst.y) * scale, y1 = (half_h - q.dst.y - q.dst.h) * scale;
        float u0 = float(q.src_x) / page.width, u1 = float(q.src_x + q.src_w) / page.width;
        float v0 = float(q.src_y) / page.height, v1 = float(q.src_y + q.src_h) / page.height;
        LabelVertex a{{x0, y0, 0}, {u0, v0}, color}, b{{x1, y0, 0}, {u1, v0}, color},
            c{{x1, y1, 0}, {u1, v1}, color}, d{{x0, y1, 0}, {u0, v1}, color};
        mesh.vertices.insert(mesh.vertices.end(), {a, b, c, a, c, d});
        mesh.runs.back().count += 6;
    };
    // Outlines go in first so that the fills blend over them.
    if (style.outline > 0 && l.outline_modulate().a > 0)
        for (const GlyphQuad& q : layout.outline_quads) emit(q, outline);
    for (const GlyphQuad& q : layout.fill_quads) emit(q, fill);
}

void Renderer::Impl::draw_label(const LabelDraw& d) {
    glUseProgram(label.id());
    glEnable(GL_BLEND);
    // Alpha has its own factors so that coverage accumulates: 0.5 over 0.5 gives 0.75, where
    // `GL_SRC_ALPHA` would give 0.5.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Quads of one label share a plane and may overlap, so they must not write depth against each
    // other. This state is not restored on return.
    glDepthMask(GL_FALSE);
    if (d.no_depth_test)
        glDisable(GL_DEPTH_TEST);
    else
        glEnable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glUniformMatrix4fv(label.location("u_node"), 1, GL_FALSE, glm::value_ptr(d.node));
    // Read from the label itself, which must therefore outlive the queued draw.
    glUniform1f(label.location("u_alpha"), math::clamp01(d.label->modulate().a));
    label.set_sampler("u_atlas", 0);
    glBindVertexArray(label_vao);
    const GlyphAtlas& atlas = FontLibrary::shared().atlas();
    glActiveTexture(GL_TEXTURE0);
    for (const auto& run : d.runs) {
        if (run.page >= atlas.page_count()) continue;
        glBindTexture(GL_TEXTURE_2D, cache.atlas_page(run.page, atlas.page(run.page)));
        glDrawArrays(GL_TRIANGLES, GLint(d.first + run.first), GLsizei(run.count));
        ++draw_calls;
        triangles += int64_t(run.count / 3);
    }
}

}  // namespace engine
