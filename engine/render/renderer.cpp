/*
 * Runs a frame from start to end and owns the GL objects behind it. Renderer::create checks the
 * context, then init builds shaders and buffers and attaches to the RenderServer last. A frame
 * fetches the interface's draw list, decides which sub-viewports need drawing, renders those into
 * their own targets and the main view into the default framebuffer, then lays split views and the
 * interface on top. standard_program builds shader variants on demand and keeps them, while prune
 * drops what belongs to vanished viewports and unused labels from time to time. The GL context
 * must be current throughout, destruction included.
 */
#include "engine/render/internal/renderer_impl.h"

#include <algorithm>
#include <cstring>

#include "engine/core/console.h"
#include "engine/render/internal/shaders.h"
#include "engine/render/viewport_texture.h"
#include "engine/scene/render_world.h"
#include "engine/scene/skin.h"
#include "engine/scene/sub_viewport.h"
#include "engine/ui/ui_server.h"

namespace engine {

namespace {

// Reads a framebuffer's colour as RGBA rows from the top, opaque.
Image read_pixels(GLuint fbo, glm::ivec2 size) {
    Image shot(size.x, size.y);
    // An Image that did not take the requested size is refused, because the copies below rely on
    // size.x * 4 bytes per row.
    if (shot.empty() || shot.width() != size.x || shot.height() != size.y) return {};
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    // With a pack buffer bound, glReadPixels would take the pointer as an offset into that buffer.
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    size_t row = size_t(size.x) * 4;
    std::vector<uint8_t> bottom_up(row * size_t(size.y));
    glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, bottom_up.data());
    std::span<uint8_t> pixels = shot.pixels();
    // GL returns the bottom row first, so at a height of 3 output row 0 comes from row 2. The
    // alpha bytes, at 3, 7, 11 and so on, are then set to 255.
    for (int y = 0; y < size.y; ++y)
        std::memcpy(pixels.data() + size_t(y) * row,
                    bottom_up.data() + size_t(size.y - 1 - y) * row, row);
    for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;
    return shot;
}

std::string skinned_defines() {
    return "#define SKINNED\n#define MAX_JOINTS " + std::to_string(Skin::MAX_JOINTS) + "\n";
}

}  // namespace

// ---- set-up ----

Renderer::Impl::~Impl() {
    // Detaching comes first, so the server no longer points at a backend that is being torn down.
    server.detach();
    warm.reset();
    for (auto& [v, t] : targets) free_target(t);
    free_target(shared_shadow.target);
    GLuint buffers[] = {frame_ubo, stream_vbo, label_vbo, canvas_vbo, canvas_ebo};
    glDeleteBuffers(5, buffers);
    GLuint vaos[] = {canvas_vao, empty_vao, label_vao};
    glDeleteVertexArrays(3, vaos);
    glDeleteTextures(1, &screen_copy_tex);
    glDeleteFramebuffers(1, &screen_copy_fbo);
}

bool Renderer::Impl::build(gl::Program& p, const char* vs, const char* fs,
                           const std::string& defines) {
    std::string error;
    if (!p.build(vs, fs, defines, error)) {
        console::log(console::Level::Warn, "Renderer", "shader failed: " + error);
        return false;
    }
    // Slot 0 is where init binds frame_ubo. The link is stored per program, so each one needs it.
    p.bind_block("Frame", 0);
    return true;
}

bool Renderer::Impl::init() {
    using namespace shaders;
    // Reversed depth in a float buffer keeps its precision far off, where flat layers a few
    // millimetres over the ground would otherwise fight it.
    reversed_z = epoxy_gl_version() >= 45 || epoxy_has_gl_extension("GL_ARB_clip_control");
    const std::string depth_defines =
        reversed_z ? "#define REVERSED_Z\n#define FAR_DEPTH 0.0\n" : "";
    // The && chain stops at the first program that fails, so one warning is logged.
    bool ok = build(grid, MESH_VS, GRID_FS, "#define GRID\n") &&
              build(depth, MESH_VS, DEPTH_FS, "#define DEPTH_ONLY\n") &&
              build(depth_skinned, MESH_VS, DEPTH_FS, "#define DEPTH_ONLY\n" + skinned_defines()) &&
              build(label, LABEL_VS, LABEL_FS, "") &&
              build(sky, FULLSCREEN_VS, SKY_FS, depth_defines) &&
              build(ssao, FULLSCREEN_VS, SSAO_FS, depth_defines) &&
              build(blur, FULLSCREEN_VS, BLUR_FS, "") && build(post, FULLSCREEN_VS, POST_FS, "");
    for (int mode = 0; mode < 3; ++mode)
        ok = ok && build(canvas[mode], CANVAS_VS, CANVAS_FS,
                         "#define MODE " + std::to_string(mode) + "\n");
    // Build the common variants now, so a broken driver shows at start, not mid-game.
    ok = ok && standard_program(1 << DIR_SHIFT) && standard_program(SHADOWS | (1 << DIR_SHIFT)) &&
         standard_program(UNSHADED);
    // Leaving before attach keeps the server headless; create then destroys this Impl.
    if (!ok) return false;

    glGenBuffers(1, &frame_ubo);
    glBindBuffer(GL_UNIFORM_BUFFER, frame_ubo);
    glBufferData(GL_UNIFORM_BUFFER, sizeof(FrameBlock), nullptr, GL_DYNAMIC_DRAW);
    glBindBufferBase(GL_UNIFORM_BUFFER, 0, frame_ubo);
    glGenBuffers(1, &stream_vbo);
    glGenBuffers(1, &label_vbo);
    glGenVertexArrays(1, &empty_vao);

    glGenVertexArrays(1, &label_vao);
    glBindVertexArray(label_vao);
    glBindBuffer(GL_ARRAY_BUFFER, label_vbo);
    glEnableVertexAttribArray(0);
    // The null offset needs the position to be the first member of LabelVertex. The call also
    // records the bound label_vbo in the VAO, so that buffer has to be bound by now.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(LabelVertex), nullptr);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(LabelVertex),
                          reinterpret_cast<const void*>(offsetof(LabelVertex, uv)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, sizeof(LabelVertex),
                          reinterpret_cast<const void*>(offsetof(LabelVertex, color)));

    glGenVertexArrays(1, &canvas_vao);
    glGenBuffers(1, &canvas_vbo);
    glGenBuffers(1, &canvas_ebo);
    glBindVertexArray(canvas_vao);
    glBindBuffer(GL_ARRAY_BUFFER, canvas_vbo);
    // The index buffer binding is part of the VAO, so it comes after canvas_vao is bound.
    // Unbinding the VAO at the end keeps later index buffers from replacing it.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, canvas_ebo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(CanvasVertex), nullptr);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(CanvasVertex),
                          reinterpret_cast<const void*>(offsetof(CanvasVertex, uv)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, sizeof(CanvasVertex),
                          reinterpret_cast<const void*>(offsetof(CanvasVertex, color)));
    glBindVertexArray(0);

    auto text = [](GLenum name) {
        const GLubyte* s = glGetString(name);
        return s ? std::string(reinterpret_cast<const char*>(s)) : std::string();
    };
    server.attach(this, text(GL_RENDERER), text(GL_VENDOR));
    return true;
}

// Looks up the program for a set of variant bits and builds it on first use. A failed build keeps
// its slot, so later calls return null without compiling again, and callers must handle null.
gl::Program* Renderer::Impl::standard_program(int variant) {
    auto& slot = standard[variant];
    if (slot) return slot->valid() ? slot.get() : nullptr;
    slot = std::make_unique<gl::Program>();
    std::string defines;
    if (variant & TEXTURED) defines += "#define TEXTURED\n";
    if (variant & TRIPLANAR) defines += "#define TRIPLANAR\n";
    if (variant & WORLD_TRIPLANAR) defines += "#define WORLD_TRIPLANAR\n";
    if (variant & TRIPLANAR_FLAT) defines += "#define TRIPLANAR_FLAT\n";
    if (variant & COPY_ALBEDO) defines += "#define COPY_ALBEDO\n";
    if (variant & UNSHADED) defines += "#define UNSHADED\n";
    if (variant & SHADOWS) defines += "#define SHADOWS\n";
    if (variant & VERTEX_COLOR) defines += "#define VERTEX_COLOR\n";
    if (variant & VERTEX_COLOR_SRGB) defines += "#define VERTEX_COLOR_SRGB\n";
    if (variant & RIM) defines += "#define RIM\n";
    if (variant & FOG) defines += "#define FOG\n";
    if (variant & OMNI) defines += "#define OMNI\n";
    if (variant & ADDITIVE) defines += "#define ADDITIVE\n";
    if (variant & SKINNED) defines += skinned_defines();
    // Two bits hold the number of directional lights, 0 to 3: SHADOWS | (1 << DIR_SHIFT) yields
    // the defines SHADOWS and DIR_COUNT 1.
    defines += "#define DIR_COUNT " + std::to_string((variant >> DIR_SHIFT) & 3) + "\n";
    if (!build(*slot, shaders::MESH_VS, shaders::STANDARD_FS, defines)) return nullptr;
    // The new program stays in use on return, so a caller must select the one it wants afterwards,
    // as draw_list does on each change.
    glUseProgram(slot->id());
    slot->set_sampler("u_albedo_tex", 0);
    slot->set_sampler("u_shadow_map", 1);
    return slot.get();
}

// ---- the frame ----

void Renderer::Impl::draw(glm::ivec2 size) {
    // A window with no area leaves the counters and the published statistics as they were.
    if (size.x <= 0 || size.y <= 0) return;
    draw_calls = 0;
    triangles = 0;
    objects = 0;
    RenderWorld& world = tree.server<RenderWorld>();
    world.main_viewport().set_size(size);
    if (++frames % PRUNE_EVERY_FRAMES == 0) prune(world);

    glEnable(GL_DEPTH_TEST);
    // Clockwise faces count as front from here, which decides what GL_BACK culls in apply_state.
    glFrontFace(GL_CW);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);

    // The interface is laid out first: its textures tell which split views it shows.
    UiServer* ui = tree.find_server<UiServer>();
    const DrawList* ui_list = ui ? &ui->draw_list() : nullptr;
    std::vector<const Viewport*> shown;
    // A view counts as shown with a screen rect or as the texture of an interface batch. It may be
    // listed twice, which the search below does not mind.
    for (const auto& view : server.shown_views()) shown.push_back(view.viewport);
    if (ui_list)
        for (const DrawBatch& b : ui_list->batches)
            if (auto* vt = dynamic_cast<const ViewportTexture*>(b.texture.image.get()))
                shown.push_back(vt->viewport());

    std::vector<SubViewport*> drawn;
    for (SubViewport* sub : world.sub_viewports()) {
        Viewport::UpdateMode mode = sub->update_mode();
        if (mode == Viewport::UpdateMode::Disabled) continue;
        // A view that nothing shows costs nothing.
        if (mode == Viewport::UpdateMode::WhenVisible &&
            std::find(shown.begin(), shown.end(), sub) == shown.end())
            continue;
        drawn.push_back(sub);
    }
    // Split views near each other draw the sun's shadow map once between them.
    plan_shared_shadow(world, drawn);
    sort_by_state = drawn.size() > 1;
    std::vector<ViewFinish> finish;
    for (SubViewport* sub : drawn) {
        // The first use adds an empty target for this viewport, which ensure_out then sizes.
        Target& t = targets[sub];
        ensure_out(t, sub->size());
        render_view(world, *sub, t, t.out_fbo, sub->size(), finish, shared_shadow.on);
        // capture returns an empty image for a sub-viewport until this is set.
        t.drawn = true;
        // A Once view is drawn this time and then switched off, while its target stays for showing
        // and capture.
        if (sub->update_mode() == Viewport::UpdateMode::Once)
            sub->set_update_mode(Viewport::UpdateMode::Disabled);
    }

    Viewport& main = world.main_viewport();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Without a main 3D view, the split views and the interface are still laid over the screen.
    if (main.update_mode() != Viewport::UpdateMode::Disabled && server.main_3d_enabled() &&
        main.camera()) {
        Target& t = targets[&main];
        render_view(world, main, t, 0, size, finish);
    }
    // The views above share this list, so it is worked off after the last of them and before
    // compose_views.
    finish_views(finish);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, size.x, size.y);
    compose_views(size);
    if (ui_list) draw_interface(*ui_list, size);
    // The copy for captures waits for the whole frame: it is left for when the frame is shown
    // (and skipped when the next frame is drawn at once), so the next frame's game logic runs
    // while the rasteriser finishes this one.
    screen_pending = true;
    screen_pending_size = size;
    glFlush();
    if (server.warm_up()) warm_step();

    // Leave the state the App's clear and other GL users expect.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindVertexArray(0);
    glUseProgram(0);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    // glClear obeys the depth mask, so a mask left off would keep the next clear from touching
    // depth.
    glDepthMask(GL_TRUE);
    glFrontFace(GL_CCW);
    server.set_frame_stats(draw_calls, triangles, objects);
}

void Renderer::Impl::prune(RenderWorld& world) {
    cache.prune();
    const auto& subs = world.sub_viewports();
    for (auto it = targets.begin(); it != targets.end();) {
        bool live = it->first == &world.main_viewport() ||
                    std::find(subs.begin(), subs.end(), it->first) != subs.end();
        if (!live) {
            // The GL objects are freed by hand before the entry that holds their names is erased.
            free_target(it->second);
            it = targets.erase(it);
        } else {
            ++it;
        }
    }
    // An entry last used in frame 10 survives a prune at frame 12, since 12 < 12 is false, and
    // goes at 13 or later.
    std::erase_if(motion, [&](const auto& m) { return m.second.frame + 2 < frames; });
    // Mark and sweep: a mesh not seen since the last prune is dropped, and the others lose their
    // mark and must earn it again before the next one.
    for (auto it = label_meshes.begin(); it != label_meshes.end();) {
        if (!it->second.seen)
            it = label_meshes.erase(it);
        else {
            it->second.seen = false;
            ++it;
        }
    }
}

// ---- RenderBackend ----

Image Renderer::Impl::capture(const Viewport& viewport) {
    // read_pixels changes this binding, so it is saved here and put back below.
    GLint old = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &old);
    Image shot;
    if (&viewport == &tree.server<RenderWorld>().main_viewport()) {
        // This makes the copy if it is still pending, so the picture is the frame drawn last.
        keep_screen();
        if (screen_drawn) shot = read_pixels(screen_copy_fbo, screen_copy_size);
    } else {
        // find adds no entry, so asking for a viewport that was never drawn leaves targets
        // unchanged.
        auto it = targets.find(&viewport);
        if (it != targets.end() && it->second.drawn)
            shot = read_pixels(it->second.out_fbo, it->second.out_size);
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(old));
    return shot;
}

std::unique_ptr<Renderer> Renderer::create(SceneTree& tree) {
    // The version is coded as major * 10 + minor, so 33 stands for 3.3.
    if (!epoxy_is_desktop_gl() || epoxy_gl_version() < 33) {
        console::log(console::Level::Warn, "Renderer", "OpenGL 3.3 is missing: nothing is drawn");
        return nullptr;
    }
    auto impl = std::make_unique<Impl>(tree);
    if (!impl->init()) return nullptr;
    // The constructor is private, so std::make_unique could not reach it.
    return std::unique_ptr<Renderer>(new Renderer(std::move(impl)));
}

Renderer::Renderer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defaulted here, where Impl is a complete type, because unique_ptr needs that to delete it.
Renderer::~Renderer() = default;

void Renderer::draw(glm::ivec2 drawable_size) { impl_->draw(drawable_size); }
void Renderer::keep_screen() { impl_->keep_screen(); }

}  // namespace engine
