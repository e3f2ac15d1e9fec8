#include "engine/app/app.h"

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <glm/common.hpp>

#include <algorithm>
#include <chrono>
#include <exception>
#include <thread>

#include "engine/app/physics_clock.h"
#include "engine/app/sdl_input.h"
#include "engine/app/window.h"
#include "engine/core/console.h"
#include "engine/core/performance.h"
#include "engine/core/scene_tree.h"
#include "engine/os/os.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui_server.h"

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <link.h>

#include <cstring>
#endif

namespace engine {

namespace {

#if defined(__SANITIZE_ADDRESS__)
// Mesa's GL driver keeps one-time allocations in its own globals, and SDL unloads it when it
// quits, before the leak checker runs; the checker then reports them as leaks. Sanitizer builds
// keep the driver loaded for the rest of the process.
void keep_gl_driver_loaded() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            if (info->dlpi_name && std::strstr(info->dlpi_name, "_dri.so"))
                dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}
#else
void keep_gl_driver_loaded() {}
#endif

}  // namespace

struct App::Impl final : WindowBackend {
    AppSettings settings;
    std::unique_ptr<SceneTree> tree;
    bool sdl_started = false;
    SDL_Window* sdl_window = nullptr;
    SDL_GLContext gl = nullptr;
    std::unique_ptr<SdlInput> input;
    Window* window = nullptr;
    std::unique_ptr<Renderer> renderer;
    PhysicsClock clock;

    bool vsync_applied = true;

    explicit Impl(AppSettings s)
        : settings(std::move(s)), clock(SceneTree::PHYSICS_DT, settings.max_physics_steps) {
        tree = std::make_unique<SceneTree>();
        Performance& perf = tree->server<Performance>();
        perf.set_max_fps(settings.frame_rate);
        perf.set_vsync(settings.vsync);
        vsync_applied = settings.vsync;
        std::string driver = settings.headless ? "headless" : os::choose_display_server();
        if (driver != "headless") {
            std::string why = open_display();
            if (!why.empty()) {
                console::log(console::Level::Warn, "App",
                             "no window (" + why + "): running headless");
                close_display();
            }
        }
        if (!sdl_window) {
            os::set_display_server_name("headless");
            return;
        }
        os::set_display_server_name(SDL_GetCurrentVideoDriver());
        input = std::make_unique<SdlInput>(*tree);
        window = &tree->server<Window>();
        window->attach(this);
        // Without a renderer the window still opens and shows the clear colour.
        renderer = Renderer::create(*tree);
    }

    ~Impl() override {
        // The renderer serves the tree's render server, so it goes before the tree. Nodes and
        // servers may still free GL objects or release the mouse as they go, so the tree goes
        // next, while the context and the input are alive.
        renderer.reset();
        tree.reset();
        input.reset();
        close_display();
    }

    // Opens SDL, the window and a GL 3.3 core context; returns why it failed, or "".
    std::string open_display() {
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
            return std::string("SDL video: ") + SDL_GetError();
        sdl_started = true;
        // Pads are optional: without the subsystem the game still runs on keyboard and mouse.
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
            console::log(console::Level::Warn, "App", std::string("no joypads: ") + SDL_GetError());

        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);

        glm::ivec2 size = glm::max(settings.window_size, glm::ivec2(64));
        sdl_window = SDL_CreateWindow(
            settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.x, size.y,
            SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_SHOWN);
        if (!sdl_window) return std::string("window: ") + SDL_GetError();
        gl = SDL_GL_CreateContext(sdl_window);
        if (!gl) return std::string("OpenGL 3.3 context: ") + SDL_GetError();
        if (SDL_GL_MakeCurrent(sdl_window, gl) != 0)
            return std::string("OpenGL context: ") + SDL_GetError();
        if (!epoxy_is_desktop_gl() || epoxy_gl_version() < 33) return "OpenGL 3.3 is missing";
        keep_gl_driver_loaded();
        if (settings.vsync && SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
        if (!settings.vsync) SDL_GL_SetSwapInterval(0);
        return "";
    }

    void close_display() {
        if (gl) SDL_GL_DeleteContext(gl);
        gl = nullptr;
        if (sdl_window) SDL_DestroyWindow(sdl_window);
        sdl_window = nullptr;
        if (sdl_started) SDL_Quit();
        sdl_started = false;
    }

    // ---- WindowBackend ----
    glm::ivec2 window_size() const override {
        glm::ivec2 s(0);
        if (sdl_window) SDL_GetWindowSize(sdl_window, &s.x, &s.y);
        return s;
    }
    glm::ivec2 drawable_size() const override {
        glm::ivec2 s(0);
        if (sdl_window) SDL_GL_GetDrawableSize(sdl_window, &s.x, &s.y);
        return s;
    }
    void set_mouse_captured(bool on) override {
        if (input) input->set_mouse_captured(on);
    }
    bool mouse_captured() const override { return input && input->mouse_captured(); }
    void set_emulate_touch_from_mouse(bool on) override {
        if (input) input->set_emulate_touch_from_mouse(on);
    }
    bool has_touch_screen() const override { return input && input->has_touch_screen(); }
    std::vector<int> connected_pads() const override {
        return input ? input->connected_pads() : std::vector<int>{};
    }

    // ---- the loop ----
    bool run_frame(double elapsed) {
        if (tree->quit_requested()) return false;
        if (input) {
            input->set_view_size(window_size());
            if (!input->poll()) {
                if (!tree->quit_requested()) tree->quit(0);
                return false;
            }
        }
        // The interface lays out against the window and maps the pointer from its units.
        if (sdl_window)
            if (UiServer* ui = tree->find_server<UiServer>()) ui->set_window_size(window_size());
        using Clock = std::chrono::steady_clock;
        Performance& perf = tree->server<Performance>();
        double physics_time = perf.physics_time();
        int steps = clock.advance(elapsed);
        for (int i = 0; i < steps && !tree->quit_requested(); ++i) {
            auto start = Clock::now();
            tree->physics_frame(SceneTree::PHYSICS_DT);
            physics_time = std::chrono::duration<double>(Clock::now() - start).count();
        }
        double frame_dt = std::clamp(elapsed, 0.0, clock.max_steps() * clock.step());
        auto start = Clock::now();
        tree->process_frame(frame_dt);
        perf.set_times(physics_time, std::chrono::duration<double>(Clock::now() - start).count());
        if (sdl_window && perf.vsync() != vsync_applied) {
            vsync_applied = perf.vsync();
            if (!vsync_applied)
                SDL_GL_SetSwapInterval(0);
            else if (SDL_GL_SetSwapInterval(-1) != 0)
                SDL_GL_SetSwapInterval(1);
        }
        if (sdl_window) draw();
        tree->frame_was_drawn();
        return !tree->quit_requested();
    }

    // The frame drawn last is shown at the start of the next one's drawing (or before the loop
    // sleeps): the rasteriser fills its last passes while the next frame's game logic runs,
    // instead of the main thread waiting for them. `keep`: the renderer copies it for captures
    // first, needless when a new frame is drawn over it at once.
    bool frame_unshown = false;
    void show_last_frame(bool keep) {
        if (!frame_unshown) return;
        frame_unshown = false;
        if (renderer && keep) renderer->keep_screen();
        SDL_GL_SwapWindow(sdl_window);
    }

    void draw() {
        glm::ivec2 size = drawable_size();
        // A renderer draws nothing at size 0, so the frame shown stays the last for captures.
        show_last_frame(size.x <= 0 || size.y <= 0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, size.x, size.y);
        // The clear must reach the whole screen whatever state the last frame's drawing left.
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDepthMask(GL_TRUE);
        glStencilMask(0xff);
        const Color& c = settings.clear_color;
        glClearColor(c.r, c.g, c.b, c.a);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        const auto& draw_fn = window->draw_callback();
        if (renderer || draw_fn) {
            try {
                if (renderer) renderer->draw(size);
                if (draw_fn) draw_fn(size);
            } catch (const std::exception& e) {
                console::log(console::Level::Error, "App",
                             std::string("drawing failed: ") + e.what());
            } catch (...) {
                console::log(console::Level::Error, "App", "drawing failed");
            }
        }
        if (window->take_capture_request())
            window->store_capture(read_back(size), tree->process_frames());
        frame_unshown = true;
    }

    // The back buffer as RGBA rows from the top, opaque.
    Image read_back(glm::ivec2 size) {
        Image shot(size.x, size.y);
        if (shot.empty() || shot.width() != size.x || shot.height() != size.y) return {};
        GLint read_fb = 0, pack_buffer = 0, alignment = 4;
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read_fb);
        glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &pack_buffer);
        glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);

        size_t row = size_t(size.x) * 4;
        std::vector<uint8_t> bottom_up(row * size_t(size.y));
        glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, bottom_up.data());

        glPixelStorei(GL_PACK_ALIGNMENT, alignment);
        glBindBuffer(GL_PIXEL_PACK_BUFFER, GLuint(pack_buffer));
        glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(read_fb));

        std::span<uint8_t> pixels = shot.pixels();
        for (int y = 0; y < size.y; ++y)
            std::copy_n(bottom_up.data() + size_t(size.y - 1 - y) * row, row,
                        pixels.data() + size_t(y) * row);
        for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;
        return shot;
    }

    int run() {
        using Clock = std::chrono::steady_clock;
        const double rate = settings.frame_rate > 0.0 ? settings.frame_rate : 60.0;
        auto last = Clock::now();
        auto deadline = last;
        double elapsed = 1.0 / rate;  // the first frame counts as one whole frame
        while (run_frame(elapsed)) {
            // Sleep to the next frame's start; when far behind, start counting afresh
            // instead of rushing frames out to catch up. Without a cap, no sleep at all.
            const double cap = tree->server<Performance>().max_fps();
            const auto period = std::chrono::duration_cast<Clock::duration>(
                std::chrono::duration<double>(cap > 0.0 ? 1.0 / cap : 0.0));
            deadline += period;
            auto now = Clock::now();
            // With time to spare the frame is shown now, not after the next frame's logic.
            if (cap > 0.0 && now < deadline) {
                show_last_frame(true);
                now = Clock::now();
            }
            if (cap <= 0.0)
                deadline = now;
            else if (now < deadline)
                std::this_thread::sleep_for(deadline - now);
            else if (now - deadline > period)
                deadline = now;
            now = Clock::now();
            elapsed = std::chrono::duration<double>(now - last).count();
            last = now;
        }
        return tree->exit_code();
    }
};

App::App(AppSettings settings) : impl_(std::make_unique<Impl>(std::move(settings))) {}
App::~App() = default;

SceneTree& App::tree() { return *impl_->tree; }
Window* App::window() { return impl_->window; }
bool App::headless() const { return impl_->sdl_window == nullptr; }
int App::run() { return impl_->run(); }
bool App::run_frame(double elapsed) { return impl_->run_frame(elapsed); }
void App::show_frame() {
    if (impl_->sdl_window) impl_->show_last_frame(true);
}

void App::set_draw_callback(DrawCallback callback) {
    if (impl_->window) impl_->window->set_draw_callback(std::move(callback));
}

glm::ivec2 App::drawable_size() const { return impl_->drawable_size(); }

}  // namespace engine
