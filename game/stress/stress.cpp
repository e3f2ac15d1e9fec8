/*
 * Runs a timed benchmark inside the ordinary yard. Entering the tree starts a coroutine that goes
 * through the steps in turn, setting players, quality and prop count for each before it opens a
 * measuring window. While that window is open, process() adds up frame times on the side, so the
 * flag and the sums are the state the two share. Each step works on the yard as the step before
 * left it. After the last step the rows become one Markdown text, which is printed and written to
 * disk, and the tree quits.
 */
#include "game/stress/stress.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <thread>

#include "engine/app/window.h"
#include "engine/core/console.h"
#include "engine/core/performance.h"
#include "engine/core/scene_tree.h"
#include "engine/io/files.h"
#include "engine/io/format.h"
#include "engine/io/paths.h"
#include "engine/os/os.h"
#include "engine/os/random.h"
#include "engine/physics/physics_world.h"
#include "engine/render/render_server.h"
#include "engine/scene/directional_light3d.h"
#include "engine/scene/environment.h"
#include "engine/scene/render_world.h"
#include "engine/scene/sub_viewport.h"
#include "game/components/bark.h"
#include "game/core/game.h"
#include "game/core/hooks.h"
#include "game/core/plugin.h"
#include "game/pawn/pet_pawn.h"
#include "game/world/prop.h"

namespace grivvy {

using engine::format;
namespace console = engine::console;

namespace {

// Both axes draw from -14 to 14, so the drop area is a 28 m square around the origin.
constexpr float DROP_HALF_WIDTH = 14.0f;            // m, x and z of a dropped prop
constexpr float DROP_LOW = 1.5f, DROP_HIGH = 9.0f;  // m
const glm::vec3 CHAOS_SPOT{0.0f, 0.3f, 0.0f};

// Switches a feature off: through its own switch, else by stopping its callbacks.
void switch_off(engine::Node* node) {
    // Null is accepted so that a component lookup can be passed straight in.
    if (!node) return;
    if (auto* s = dynamic_cast<Switchable*>(node))
        s->set_enabled(false);
    else
        node->set_process_mode(engine::ProcessMode::Disabled);
}

}  // namespace

// Each entry reads players, props, quality, chaos. The player count must not fall along the list,
// because run_step() adds players but never removes them: a 1-player step after a 4-player one
// would still run with 4.
std::vector<Stress::Step> Stress::standard_steps() {
    const Quality H = Quality::High, L = Quality::Low;
    return {
        {1, 0, H, false},    {1, 100, H, false},  {1, 250, H, false}, {1, 500, H, false},
        {1, 1000, H, false}, {1, 500, H, true},   {1, 0, L, false},   {1, 500, L, false},
        {1, 1000, L, false}, {1, 500, L, true},   {2, 0, H, false},   {2, 500, H, false},
        {2, 1000, H, false}, {2, 500, L, false},  {4, 0, H, false},   {4, 250, H, false},
        {4, 500, H, false},  {4, 1000, H, false}, {4, 500, H, true},  {4, 0, L, false},
        {4, 500, L, false},  {4, 1000, L, false}, {4, 500, L, true},
    };
}

Stress::Stress() { set_name("Stress"); }
// Defined here, where Prop is a complete type; the header only forward-declares it.
Stress::~Stress() = default;

void Stress::enter_tree() {
    // The scene plays on the player's loaded save: nothing of this run may be saved over it.
    if (Game* g = Game::get()) g->block_saving();
    // A path set before the scene enters the tree is kept.
    if (results_path.empty()) results_path = engine::io::game_path(RESULTS_FILE);
    // The world's whole start-up.
    Backyard::enter_tree();
    // Frames as fast as they come, and the pointer back.
    engine::SceneTree* t = tree();
    auto& perf = t->server<engine::Performance>();
    perf.set_vsync(false);
    // With vsync or a frame cap the averages would show the limit instead of the cost of the
    // scene.
    perf.set_max_fps(0.0);
    // A run without a window is valid, so the server may be absent here.
    if (auto* window = t->find_server<engine::Window>(); window && window->is_open())
        window->set_mouse_captured(false);
    run(run_all());
}

void Stress::process(double dt) {
    Backyard::process(dt);
    if (!measuring_) return;
    // Every frame of the window: its time by the clock (the loop's own step is capped at four
    // physics steps), the longest, the engine's own times.
    const auto now = std::chrono::steady_clock::now();
    // Replaces the step passed in. At 60 Hz four physics steps are about 67 ms, so a 200 ms hitch
    // would be cut to that; by the clock it counts as 0.2 s.
    dt = std::chrono::duration<double>(now - last_frame_).count();
    last_frame_ = now;
    ++frames_;
    time_ += dt;
    longest_ = std::max(longest_, dt);
    if (engine::SceneTree* t = tree()) {
        const auto& perf = t->server<engine::Performance>();
        // Summed in seconds; run_step() divides by the frame count and turns the result into
        // milliseconds.
        physics_ += perf.physics_time();
        process_ += perf.process_time();
    }
}

engine::Task<> Stress::wait(double seconds) {
    engine::SceneTree* t = tree();
    if (!t) co_return;
    co_await t->create_timer(seconds);
}

engine::Task<> Stress::run_all() {
    engine::SceneTree* t = tree();
    if (!t) co_return;
    // One frame after the start-up.
    co_await t->next_frame();
    // 1. No pet plays by itself.
    switch_off_autonomy();
    co_await wait(start_wait);
    // 2. The runs.
    for (const Step& step : steps) co_await run_step(step);
    // 3. The table, and the end.
    write_results();
    // Set after the results are written, so whoever sees it true can already read rows and
    // written_to.
    finished = true;
    t->quit(0);
}

// Counts live handles rather than spawns, so props that vanish between batches are made up for
// before the loop ends.
engine::Task<> Stress::top_up(int wanted) {
    engine::SceneTree* t = tree();
    if (!t) co_return;
    drop_freed_props();
    engine::os::Random& rng = engine::os::global_random();
    int spawned = 0;
    while (int(extra_props.size()) < wanted) {
        // The index follows the current count, so the mix carries on between calls: with 7 props
        // present, 7 % 6 = 1 picks "ball".
        const std::string_view id = IDS[extra_props.size() % IDS.size()];
        glm::vec3 at(float(rng.randf_range(-DROP_HALF_WIDTH, DROP_HALF_WIDTH)),
                     float(rng.randf_range(DROP_LOW, DROP_HIGH)),
                     float(rng.randf_range(-DROP_HALF_WIDTH, DROP_HALF_WIDTH)));
        Prop* p = Prop::spawn(*this, id, at, float(rng.randf_range(0.0, engine::math::TAU)));
        // A failed spawn leaves the count unchanged, so going on could loop forever. The row later
        // reports the number really present.
        if (!p) break;
        extra_props.emplace_back(p);
        // From 0 to 120 wanted, this pauses after 50 and after 100; the last 20 get their frame
        // after the loop.
        if (++spawned % SPAWN_BATCH == 0) {
            co_await t->next_frame();
            drop_freed_props();
        }
    }
    if (spawned > 0) co_await t->next_frame();
}

// The step is a reference into the steps list and is still read after several waits, so that list
// must not change during the run.
engine::Task<> Stress::run_step(const Step& step) {
    engine::SceneTree* t = tree();
    if (!t) co_return;
    // 1. Enough players, none playing by itself, the quality preset.
    while (int(pawns.size()) < std::min(step.players, MAX_PLAYERS)) {
        const size_t before = pawns.size();
        add_player(int(pawns.size()));
        // Stops when add_player() added nobody, which would otherwise repeat without end.
        if (pawns.size() == before) break;
    }
    // Repeated for each step, since players added just now bring their own autonomy component.
    switch_off_autonomy();
    apply_quality(step.quality);
    // 2. Split views stay split.
    keep_views_split();
    // 3. The extra props: the newest go first, gone ones are replaced.
    drop_freed_props();
    // Going from 1000 to 500 removes the 500 at the back. The handle is popped at once, so the
    // count is right even before the prop itself is gone.
    while (int(extra_props.size()) > step.props) {
        if (Prop* p = extra_props.back().get()) p->queue_free();
        extra_props.pop_back();
    }
    co_await top_up(step.props);
    co_await t->next_frame();
    // 4. Chaos: player 1 stands still at the yard centre.
    if (step.chaos)
        if (PetPawn* p1 = pawn.get()) {
            p1->velocity = glm::vec3(0.0f);
            p1->bot_input = glm::vec2(0.0f);
            p1->set_global_position(CHAOS_SPOT);
        }
    // 5. Settle, then measure (a full-power bark opens a chaos window). Props the toy box
    // stored meanwhile are replaced first, so the row has its stated number.
    co_await wait(settle);
    co_await top_up(step.props);
    // Reset only after the last top-up, which keeps spawning out of the figures. The clock must
    // restart here too, or the first frame would include all the time since the previous window.
    frames_ = 0;
    last_frame_ = std::chrono::steady_clock::now();
    time_ = longest_ = physics_ = process_ = 0.0;
    measuring_ = true;
    // The bark comes after the flag is set, so the frames it burdens fall inside the window.
    if (step.chaos)
        if (PetPawn* p1 = pawn.get())
            if (auto* bark = p1->get_component_as<Bark>("bark")) bark->bark(1.0f);
    co_await wait(measure);
    measuring_ = false;

    // 6. The row.
    drop_freed_props();
    Row row;
    row.label = step.chaos ? "chaos" : "steady";
    // Players and props are counted, not copied from the step, so a shortfall shows in the table.
    row.players = int(pawns.size());
    row.props = int(extra_props.size());
    row.quality = step.quality == Quality::High ? "high" : "low";
    // The lower bounds prevent division by zero when no frame was measured. For example, 240
    // frames in 2.0 s give 120 fps and an average of 8.33 ms.
    const double f = std::max(frames_, 1);
    row.fps = frames_ / std::max(time_, 0.001);
    row.avg_ms = time_ / f * 1000.0;
    row.worst_ms = longest_ * 1000.0;
    row.phys_ms = physics_ / f * 1000.0;
    row.proc_ms = process_ / f * 1000.0;
    // A reading at the end of the window, not an average, and it covers the whole physics world,
    // whereas awake covers the extra props alone.
    row.active = t->server<engine::PhysicsWorld>().active_body_count();
    int asleep = 0;
    for (const auto& ref : extra_props)
        if (Prop* p = ref.get(); p && p->is_sleeping()) ++asleep;
    row.awake = row.props - asleep;
    row.draws = t->server<engine::RenderServer>().draw_calls();
    // 7. Its line.
    console::print(console_line(row));
    rows.push_back(row);
}

void Stress::switch_off_autonomy() {
    for (const auto& ref : pawns)
        if (PetPawn* p = ref.get()) {
            switch_off(p->get_component("autonomy"));
            // Clears the input already set, which would otherwise remain after the component is
            // switched off.
            p->bot_input = glm::vec2(0.0f);
            p->bot_zoomies = false;
        }
}

// Sets every value in both directions, so a high step fully undoes a low one. It has to run after
// players are added, so that their split views get the scale as well.
void Stress::apply_quality(Quality quality) {
    engine::SceneTree* t = tree();
    const bool high = quality == Quality::High;
    if (env) env->ssao_enabled = high;
    // Other kinds of light keep their shadow setting in both presets.
    for (engine::Light3D* light : t->server<engine::RenderWorld>().lights())
        if (dynamic_cast<engine::DirectionalLight3D*>(light)) light->set_shadow_enabled(high);
    const float scale = high ? 1.0f : LOW_SCALE;
    t->server<engine::RenderWorld>().main_viewport().set_render_scale(scale);
    for (engine::SubViewport* v : split_viewports()) v->set_render_scale(scale);
}

void Stress::keep_views_split() {
    // The camera is found by its name alone; if the name changed, nothing would match and the
    // views could merge during a run.
    for (const auto& child : children())
        if (child->name() == "CoopCamera") switch_off(child.get());
}

void Stress::drop_freed_props() {
    // The empty-handle test must come first, as the other two look inside the prop. Order is
    // preserved, so the newest prop stays at the back for run_step() to remove.
    std::erase_if(extra_props, [](const engine::Ref<Prop>& p) {
        return !p || p->is_queued_for_deletion() || p->parent() == nullptr;
    });
}

// ---- the results ----

std::string Stress::console_line(const Row& r) {
    return format(
        "STRESS %-10s p=%d props=%4d q=%-4s fps=%7.1f avg=%6.2fms worst=%6.2fms phys=%5.2fms "
        "proc=%5.2fms active=%d awake=%d draws=%d",
        {r.label, r.players, r.props, r.quality, r.fps, r.avg_ms, r.worst_ms, r.phys_ms, r.proc_ms,
         r.active, r.awake, r.draws});
}

std::string Stress::results_markdown(const Setup& s, const std::vector<Row>& rows) {
    std::vector<std::string> lines = {
        "# Grivvy stress test results",
        "",
        "- Date: " + s.date,
        "- Engine: " + s.engine,
        "- GPU: " + s.gpu,
        "- CPU: " + s.cpu,
        "- Window: " + s.window + ", vsync off",
        format("- Props: real `Prop` bodies of box, ball, stick, crate, gnome and bucket in turn, "
               "dropped from 1.5 to 9 m over the yard; each run settles %.0f s, then measures "
               "%.0f s. The low preset turns ambient occlusion off and the sun's shadows off and "
               "renders every view at %.1f scale.",
               {s.settle, s.measure, double(LOW_SCALE)}),
        format("- Columns: Phys ms and Process ms are the engine's physics and process times "
               "averaged per frame; Active bodies counts the physics bodies awake; Awake props "
               "counts the extra props not asleep at the end of the window; chaos is a "
               "full-power bark at the yard centre, measured over the %.0f s right after it.",
               {s.measure}),
        "",
        "| Test | Players | Props | Quality | Avg FPS | Avg ms | Worst ms | Phys ms | Process ms "
        "| Active bodies | Awake props | Draw calls |",
        "|---|---|---|---|---|---|---|---|---|---|---|---|",
    };
    // The values must stay in the order of the table heading above.
    for (const Row& r : rows)
        lines.push_back(
            format("| %s | %d | %d | %s | %.0f | %.2f | %.1f | %.2f | %.2f | %d | %d | %d |",
                   {r.label, r.players, r.props, r.quality, r.fps, r.avg_ms, r.worst_ms, r.phys_ms,
                    r.proc_ms, r.active, r.awake, r.draws}));
    lines.push_back("");
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    return text;
}

Stress::Setup Stress::describe() const {
    Setup s;
    s.settle = settle;
    s.measure = measure;
    std::time_t now = std::time(nullptr);
    char date[64] = {};
    std::strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S", std::localtime(&now));
    s.date = date;
    engine::SceneTree* t = tree();
    const auto& render = t->server<engine::RenderServer>();
    // The renderer has no multisampling: the line says so rather than claim any.
    s.engine = format(
        "Grivvy engine %s, Bullet physics, 60 Hz physics tick, %s renderer, no "
        "multisampling",
        {GRIVVY_VERSION, render.rendering_method()});
    s.gpu = render.is_drawing() ? format("%s (%s)", {render.gpu_name(), render.gpu_vendor()})
                                : std::string("none (headless)");
    // The standard library may report 0 cores when it cannot tell; that is shown as 1.
    s.cpu =
        format("%s (%d logical cores)",
               {engine::os::cpu_name(), int(std::max(1u, std::thread::hardware_concurrency()))});
    auto* window = t->find_server<engine::Window>();
    s.window = window && window->is_open()
                   ? format("%dx%d", {window->drawable_size().x, window->drawable_size().y})
                   : std::string("none (headless)");
    return s;
}

void Stress::write_results() {
    const std::string text = results_markdown(describe(), rows);
    // Prints line by line without the breaks: "a\n\nb" gives "a", an empty line and "b". Printing
    // comes before writing, so the table reaches the console even if both writes fail.
    for (size_t at = 0, end; at < text.size(); at = end + 1) {
        end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        console::print(text.substr(at, end - at));
    }
    // The game folder, or the per-user folder when that cannot be written.
    written_to.clear();
    if (engine::io::write_file_atomic(results_path, text)) {
        written_to = results_path;
    } else {
        const std::filesystem::path fallback = engine::io::user_path(RESULTS_FILE);
        // Set only on success, so an empty path afterwards means that neither place could be
        // written.
        if (engine::io::write_file_atomic(fallback, text)) written_to = fallback;
    }
    console::print(written_to.empty() ? std::string("STRESS results: could not be written")
                                      : "STRESS results written to " + written_to.string());
}

}  // namespace grivvy

GRIVVY_PLUGIN_AT("scenes/stress", grivvy::Stress);
