#include "game/autotest/autotest.h"

#include <cmath>
#include <cstdint>
#include <deque>
#include <exception>
#include <limits>

#include "engine/core/console.h"
#include "engine/core/frame_rate_meter.h"
#include "engine/core/plugins.h"
#include "engine/core/scene_tree.h"
#include "engine/io/files.h"
#include "engine/io/format.h"
#include "engine/io/image_codec.h"
#include "engine/io/json.h"
#include "engine/io/paths.h"
#include "engine/os/os.h"
#include "engine/render/render_server.h"
#include "engine/scene/render_world.h"
#include "game/autotest/play_through.h"
#include "game/core/game.h"
#include "game/core/plugin.h"
#include "game/core/registry.h"
#include "game/core/save_guard.h"
#include "game/pawn/pet_pawn.h"
#include "game/world/backyard.h"
#include "game/world/prop.h"

namespace grivvy {

namespace ej = engine::json;

namespace {

constexpr std::string_view AUTOTEST_ARG = "--autotest";
constexpr std::string_view ONLY_ARG = "--only=";

}  // namespace

// ---- check details ----

CheckDetail::CheckDetail(const Json& value)
    : text_(value.is_string() ? value.get<std::string>() : ej::dump_compact(value)) {}

std::string CheckDetail::number_text(double number) { return engine::format("%s", {number}); }

// ---- the harness ----

bool Autotest::active() { return engine::os::has_arg(AUTOTEST_ARG); }

Autotest::Autotest() : engine::Node("Autotest") { _only = Game::_arg_value(ONLY_ARG); }

Autotest::~Autotest() = default;

int Autotest::event_count(std::string_view event_name) const {
    auto it = events.find(event_name);
    return it == events.end() ? 0 : it->second;
}

void Autotest::enter_tree() {
    // Once per run: it is never restarted.
    if (started_) return;
    started_ = true;
    world = dynamic_cast<Backyard*>(parent());
    if (Backyard* w = world.get()) pawn = w->pawn;
    tree()->server<engine::FrameRateMeter>();
    // The backup is taken now, before the first wait; the rest runs in later frames. A save
    // that cannot be read ends the run here, before anything can touch it.
    if (!_take_save_backup()) {
        _stop_unreadable_save();
        return;
    }
    shots = engine::os::display_server_name() != "headless";
    if (shots) engine::io::make_dirs(engine::io::game_path(SHOTS_FOLDER));
    if (Game* game = Game::get())
        game->game_event.connect(
            this, [this](const std::string& name, const Json&) { events[name] += 1; });
    run(_run());
}

void Autotest::exit_tree() {
    // Leaving before the end (the window closed, the scene changed): the save still goes back.
    if (started_ && !finished_) save_guard::put_back(_save_backup);
}

bool Autotest::_take_save_backup() {
    // The game found a save it could not read: it is the player's, whatever it holds.
    if (Game* game = Game::get(); game && game->saving_blocked()) return false;
    // What an earlier run that died kept is the player's save: put it back first, and if that
    // fails, keep that text rather than the one on disk, marking this run's saves as that run's.
    save_guard::restore_unfinished_run();
    if (std::optional<save_guard::Kept> left = save_guard::kept()) {
        _save_backup = left->save;
        save_guard::resume(*left);
        return true;
    }
    engine::io::FileRead save =
        engine::io::read_file_checked(Game::save_path(), Game::MAX_SAVE_BYTES);
    if (save.error != engine::io::ReadError::None && save.error != engine::io::ReadError::Missing)
        return false;
    _save_backup = std::move(save.text);
    // Kept on disk too, until the run ends: a crash or a kill meanwhile leaves it for the next
    // start of the game to put back.
    save_guard::keep(_save_backup);
    return true;
}

void Autotest::_stop_unreadable_save() {
    finished_ = true;  // nothing was kept, so nothing is put back
    _check("the save file can be read", false, Game::save_path().string());
    _print_report();
    tree()->quit(1);
}

engine::Task<> Autotest::_run() {
    co_await _wait(START_DELAY);
    if (_only.empty()) {
        // A subject it cannot do without ends it; the checks and the report still follow.
        try {
            co_await _play_through();
        } catch (const std::exception& e) {
            _check("play-through ran to its end", false, e.what());
        }
    }
    co_await _run_plugins();
    _finish();
}

engine::Task<> Autotest::_play_through() {
    const double from = tree() ? tree()->physics_time() : 0.0;
    PlayThrough play(*this);
    co_await play.run();
    if (engine::SceneTree* t = tree())
        engine::console::print(
            engine::format("play-through: %.1f s of game time", {t->physics_time() - from}));
}

engine::Task<> Autotest::_run_plugins() {
    for (const std::string& script : Registry::scripts_in(TESTS_FOLDER)) {
        if (!_only.empty() && engine::Plugins::file_name(script).find(_only) == std::string::npos)
            continue;
        co_await _run_plugin(script);
    }
}

engine::Task<> Autotest::_run_plugin(std::string script) {
    const std::string file = engine::Plugins::file_name(script);
    std::unique_ptr<engine::Node> made;
    try {
        made = engine::Plugins::create(script);
    } catch (const std::exception& e) {
        _check(file + " ran without an error", false, e.what());
    }
    if (!made) co_return;
    engine::Node* node = add_child(std::move(made));
    results.push_back("---- " + file);
    auto* plugin = dynamic_cast<CheckPlugin*>(node);
    if (!plugin) {
        _check(file + " is a check plug-in", false);
        node->queue_free();
        co_return;
    }

    _plugin_done = false;
    const int run_id = ++plugin_run_;
    engine::Ref<engine::Node> alive(node);
    // Under the plug-in, so that freeing it ends its steps and the end is never marked later.
    plugin->Node::run(_watch(*plugin, file, run_id));

    // A plug-in that returned at once is not polled: the next one starts in this frame.
    double waited = 0.0;
    while (!_plugin_done && waited < PLUGIN_TIMEOUT) {
        co_await _wait(PLUGIN_POLL);
        waited += PLUGIN_POLL;
    }
    if (!_plugin_done)
        _check(engine::format("%s finished within %d s", {file, static_cast<int>(PLUGIN_TIMEOUT)}),
               false, "TIMEOUT");
    // Nothing the plug-in still does may count as the end of the next one.
    ++plugin_run_;
    _plugin_done = false;
    if (engine::Node* n = alive.get()) n->queue_free();
    _recover_pet();
}

engine::Task<> Autotest::_watch(CheckPlugin& plugin, std::string file, int run_id) {
    try {
        co_await plugin.run(*this);
    } catch (const std::exception& e) {
        // A broken plug-in is a failed check, not a pass and not a 25 s wait.
        _check(file + " ran without an error", false, e.what());
    } catch (...) {
        _check(file + " ran without an error", false);
    }
    if (run_id == plugin_run_) _plugin_done = true;
}

void Autotest::_recover_pet() {
    PetPawn* pet = pawn.get();
    if (!pet || !pet->control_locked) return;
    auto* play_dead = pet->get_component_as<PlayDeadHooks>("play_dead");
    if (play_dead && play_dead->ragdoll()) play_dead->recover();
}

void Autotest::_finish() {
    finished_ = true;
    // The save goes back before the report, so a finished report means a restored save.
    save_guard::put_back(_save_backup);
    _print_report();
    if (engine::SceneTree* t = tree()) t->quit(failures == 0 ? 0 : 1);
}

void Autotest::_print_report() {
    using engine::console::print;
    // Before the report, which keeps its own lines.
    if (engine::SceneTree* t = tree())
        print(engine::format("game time of the run: %.1f s", {t->physics_time()}));
    int fps = 0;
    if (engine::SceneTree* t = tree())
        fps = t->server<engine::FrameRateMeter>().frames_last_second();
    Backyard* w = world.get();
    int players = w ? static_cast<int>(w->pawns.size()) : 0;
    int bodies = tree() ? static_cast<int>(tree()->nodes_in_group("carryable").size()) : 0;

    print("");
    print("==== AUTOTEST ====");
    print(engine::format("fps (last second): %d   players: %d   physics bodies alive: %d",
                         {fps, players, bodies}));
    for (const std::string& line : results) print(line);
    Json counts = Json::object();
    for (const auto& [name, n] : events) counts[name] = n;
    print("events: " + ej::dump_compact(counts));
    Game* game = Game::get();
    Json done = game ? Json(game->dares_done.ids()) : Json::array();
    print(engine::format("bones: %d", {game ? game->bones : 0}) +
          "  dares done: " + ej::dump_compact(done));
    print(engine::format("AUTOTEST %s (%d failures)", {failures == 0 ? "PASS" : "FAIL", failures}));
}

// ---- members for the play-through and the plug-ins ----

void Autotest::_check(std::string_view label, bool ok, const CheckDetail& detail) {
    std::string line = ok ? "PASS  " : "FAIL  ";
    line += label;
    line += ' ';
    line += detail.text();
    results.push_back(std::move(line));
    if (!ok) ++failures;
}

engine::Task<> Autotest::_wait(double seconds) {
    engine::SceneTree* t = tree();
    if (!t) co_return;
    co_await t->create_timer(seconds, /*process_always=*/true, /*process_in_physics=*/true);
}

engine::Task<> Autotest::_shot(std::string shot_name) {
    engine::SceneTree* t = tree();
    if (!shots || !t) co_return;
    co_await t->frame_drawn();
    engine::Image picture =
        t->server<engine::RenderServer>().capture(t->server<engine::RenderWorld>().main_viewport());
    engine::io::save_png(engine::io::game_path(SHOTS_FOLDER) / (shot_name + ".png"), picture);
}

void Autotest::_place(glm::vec3 pos, glm::vec3 look_at) {
    PetPawn* pet = pawn.get();
    if (!pet) return;
    pet->set_global_position(pos);
    pet->velocity = glm::vec3(0.0f);
    const glm::vec3 d = look_at - pos;
    const float yaw = std::atan2(-d.x, -d.z);
    glm::vec3 rot = pet->rotation();
    rot.y = yaw;
    pet->set_rotation(rot);
    pet->cam_yaw = yaw;
    if (engine::Node3D* rig = pet->cam_rig.get()) rig->set_global_position(pos);
}

engine::Ref<Prop> Autotest::_nearest_prop(std::string_view id) const {
    Backyard* w = world.get();
    if (!w) return {};
    const PetPawn* pet = pawn.get();
    const glm::vec3 from = pet ? pet->global_position() : glm::vec3(0.0f);
    Prop* best = nullptr;
    float best_d2 = std::numeric_limits<float>::infinity();
    for (const auto& child : w->children()) {
        auto* prop = dynamic_cast<Prop*>(child.get());
        if (!prop || prop->item_id != id || prop->held_by) continue;
        const glm::vec3 d = prop->global_position() - from;
        const float d2 = d.x * d.x + d.y * d.y + d.z * d.z;
        if (d2 < best_d2) best = prop, best_d2 = d2;  // strict: the first wins a tie
    }
    return best;
}

int Autotest::_count(std::string_view id) const {
    Backyard* w = world.get();
    if (!w) return 0;
    int n = 0;
    for (const auto& child : w->children()) {
        auto* prop = dynamic_cast<Prop*>(child.get());
        n += prop && prop->item_id == id && !prop->is_queued_for_deletion();
    }
    return n;
}

}  // namespace grivvy

GRIVVY_PLUGIN_AT("game/autotest/autotest.cpp", grivvy::Autotest);
