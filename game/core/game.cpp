#include "game/core/game.h"

#include <algorithm>
#include <chrono>
#include <climits>

#include "engine/core/console.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input_map.h"
#include "engine/io/files.h"
#include "engine/io/format.h"
#include "engine/io/json.h"
#include "engine/io/paths.h"
#include "engine/os/os.h"
#include "engine/os/random.h"
#include "game/core/i18n.h"
#include "game/core/map_folder.h"
#include "game/core/registry.h"
#include "game/core/save_guard.h"

namespace grivvy {

namespace ej = engine::json;
using engine::InputBinding;
using engine::JoyAxis;
using engine::JoyButton;
using engine::Key;
using engine::MouseButton;

namespace {

constexpr float ACTION_DEADZONE = 0.25f;
constexpr int PLAYER_COPIES_FROM = 2;
constexpr int PLAYER_COPIES_TO = 4;
// Bones and dare counts never run away from a hand-edited save.
constexpr long long BONES_MAX = 1'000'000'000;
// Damaged saves are moved to this name (or the first free "-2", "-3", ... after it).
constexpr std::string_view SET_ASIDE_SUFFIX = ".bad";
// A temporary file of a save this old is left from a write that died (a younger one may be a
// second game's write in progress).
constexpr std::chrono::seconds STALE_TEMPORARY_AGE{60};
const engine::Color WISH_PINK = engine::Color::hex("#ffb3e6");

// The base actions in the order they are made: keyboard and mouse for player 1, then the
// first joypad's events, which the copies for players 2 to 4 take over.
struct BaseAction {
    const char* name;
    std::vector<InputBinding> events;
};

std::vector<BaseAction> base_actions() {
    using B = InputBinding;
    auto key = [](Key k) { return B::key(k); };
    auto mouse = [](MouseButton m) { return B::mouse(m); };
    auto pad = [](JoyButton b) { return B::joy_button(b, 0); };
    auto axis = [](JoyAxis a, int dir) { return B::joy_axis(a, dir, 0); };
    return {
        {"move_forward", {key(Key::W), axis(JoyAxis::LeftY, -1)}},
        {"move_back", {key(Key::S), axis(JoyAxis::LeftY, +1)}},
        {"move_left", {key(Key::A), axis(JoyAxis::LeftX, -1)}},
        {"move_right", {key(Key::D), axis(JoyAxis::LeftX, +1)}},
        {"look_left", {axis(JoyAxis::RightX, -1)}},
        {"look_right", {axis(JoyAxis::RightX, +1)}},
        {"look_up", {axis(JoyAxis::RightY, -1)}},
        {"look_down", {axis(JoyAxis::RightY, +1)}},
        {"jump", {key(Key::Space), pad(JoyButton::A)}},
        {"zoomies", {key(Key::LShift), key(Key::RShift), axis(JoyAxis::TriggerRight, +1)}},
        {"bite", {mouse(MouseButton::Left), pad(JoyButton::X)}},
        {"bark", {mouse(MouseButton::Right), pad(JoyButton::B)}},
        {"pounce", {key(Key::E), pad(JoyButton::Y)}},
        {"play_dead", {key(Key::Q), pad(JoyButton::DpadDown)}},
        {"dig", {key(Key::F), pad(JoyButton::RightShoulder)}},
        {"sniff", {key(Key::V), axis(JoyAxis::TriggerLeft, +1)}},
        {"wag", {key(Key::R), pad(JoyButton::LeftShoulder)}},
        {"pause", {key(Key::Escape), pad(JoyButton::Start)}},
        {"help", {key(Key::F1), pad(JoyButton::Back)}},
        {"reset_save", {key(Key::F9)}},
        {"build", {key(Key::Tab), pad(JoyButton::DpadUp)}},
        {"build_place", {mouse(MouseButton::Left), pad(JoyButton::A)}},
        {"build_cancel", {mouse(MouseButton::Right), pad(JoyButton::B)}},
        {"build_next", {key(Key::X), pad(JoyButton::DpadRight)}},
        {"build_prev", {key(Key::Z), pad(JoyButton::DpadLeft)}},
        {"build_rotate", {mouse(MouseButton::WheelUp), pad(JoyButton::RightShoulder)}},
        {"tune", {key(Key::F2)}},
        {"music", {key(Key::M)}},
    };
}

bool is_player_copy(std::string_view name) {
    return name.size() > 3 && name[0] == 'p' && name[1] >= '2' && name[1] <= '4' && name[2] == '_';
}

std::string player_prefix(int player_number) {
    std::string prefix = "p";
    prefix += std::to_string(player_number);
    prefix += '_';
    return prefix;
}

}  // namespace

Game* Game::instance_ = nullptr;

Game::Game() : Node("Game"), extra_(std::make_unique<Json>(Json::object())) {
    instance_ = this;
    map_id = _arg_value("--map=");
    // A map that is not there leaves the backyard, street and all: every feature system
    // reads this before the town map would have its say.
    if (!map_id.empty() && !map_folder::has_map(map_id)) {
        engine::console::log(engine::console::Level::Warn, "City",
                             engine::format("map '%s' not found", {map_id}));
        map_id.clear();
    }
    borrowers_enabled = !engine::os::has_arg("--no-borrowers");
}

Game::~Game() {
    if (instance_ == this) instance_ = nullptr;
}

std::filesystem::path Game::save_path() { return engine::io::user_path(SAVE_PATH); }

void Game::set_extra(const Json& value) { *extra_ = value.is_object() ? value : Json::object(); }

void Game::ready() {
    _setup_input();
    _build_sounds();
    // A game killed while writing leaves the write's temporary file behind.
    engine::io::remove_stale_temporaries(engine::io::user_dir(), STALE_TEMPORARY_AGE);
    // A self-check run that died left the player's save overwritten: put it back before
    // anything reads it or saves over it.
    save_guard::restore_unfinished_run();
    load_game();
    for (int i = 0; i < IMPULSE_SLOTS; ++i) _roll_impulse();
}

// ---- the event road ----

void Game::emit_event(const std::string& event_name) { emit_event(event_name, Json::object()); }

void Game::emit_event(const std::string& event_name, const Json& data) {
    // 1. Listeners first; what they raise in turn is handled in full before we go on.
    game_event.emit(event_name, data);

    // 2. Dares, in the order they were first loaded.
    Registry* reg = Registry::get();
    if (reg) {
        const std::vector<std::string> order = reg->dare_order;
        for (const std::string& id : order) {
            if (dares_done.contains(id)) continue;
            const Json* dare = reg->dares.find(id);
            if (!dare) continue;
            std::string event = ej::text(*dare, "event");
            if (event.empty() || event != event_name) continue;
            int count = static_cast<int>(std::min<long long>(dare_counts[id] + 1LL, BONES_MAX));
            dare_counts[id] = count;
            int goal = ej::count(*dare, "count", 1, 1, BONES_MAX);
            bool done = count >= goal;
            if (done) {
                dares_done.add(id);
                int pay = ej::count(*dare, "bones", 1, INT_MIN, INT_MAX);
                add_bones(pay);
                say(trf("DARE DONE: %s  +%d bones", {tr(ej::text(*dare, "name", id)), pay}),
                    engine::colors::GOLD);
                play_sfx("fanfare");
            }
            dare_progress.emit(id, count, goal, done);
        }
    }

    // 3. Wishes, over the slots as they are now: a wish rolled here waits for the next event.
    const std::vector<WishSlot> slots = impulses;
    for (const WishSlot& slot : slots) {
        const Json empty = Json::object();
        const Json& wish = reg ? reg->impulses.get(slot.id) : empty;
        std::string event = ej::text(wish, "event");
        if (event.empty() || event != event_name) continue;
        // A listener may have granted this wish meanwhile.
        auto live = std::find_if(impulses.begin(), impulses.end(),
                                 [&](const WishSlot& s) { return s.id == slot.id; });
        if (live == impulses.end()) continue;
        live->progress += 1;
        if (live->progress >= ej::count(wish, "count", 1, INT_MIN, INT_MAX)) {
            impulses.erase(live);
            int pay = ej::count(wish, "bones", 1, INT_MIN, INT_MAX);
            add_bones(pay);
            say(trf("Wish granted: %s  +%d", {tr(ej::text(wish, "text", slot.id)), pay}),
                WISH_PINK);
            play_sfx("pop", std::nullopt, 1.5f);
            _roll_impulse(slot.id);
        }
        impulses_changed.emit();
    }

    // 4. Only building saves; the bones of dares and wishes wait for the next save.
    if (event_name.starts_with("built:")) save_game();
}

void Game::add_bones(int n) {
    long long total = static_cast<long long>(bones) + n;
    bones = static_cast<int>(std::clamp<long long>(total, 0, BONES_MAX));
    bones_changed.emit(bones);
}

void Game::say(const std::string& text, engine::Color color) { toast.emit(text, color); }

bool Game::discover_smell(const std::string& item_id) {
    if (!smells.add(item_id)) return false;
    Registry* reg = Registry::get();
    std::string name = item_id;
    std::vector<const Json*> unlocked;
    if (reg) {
        name = ej::text(reg->get_item(item_id), "name", item_id);
        unlocked = reg->blueprints_unlocked_by(item_id);
    }
    std::string text = trf("New smell: %s!", {tr(name)});
    if (!unlocked.empty()) {
        std::string names;
        for (const Json* bp : unlocked) {
            if (!names.empty()) names += ", ";
            names += tr(ej::text(*bp, "name", ej::text(*bp, "id")));
        }
        text += "  " + trf("Unlocked: %s", {names});
    }
    say(text, engine::colors::AQUAMARINE);
    play_sfx("sniff_new");
    smell_discovered.emit(item_id);
    emit_event("smelled", Json{{"item", item_id}});
    save_game();
    return true;
}

void Game::_roll_impulse(const std::string& exclude) {
    Registry* reg = Registry::get();
    if (!reg) return;
    struct Pick {
        const std::string* id;
        double weight;
    };
    std::vector<Pick> pool;
    double total = 0.0;
    for (auto [id, wish] : reg->impulses) {
        if (id == exclude) continue;
        if (std::any_of(impulses.begin(), impulses.end(),
                        [&wish_id = id](const WishSlot& s) { return s.id == wish_id; }))
            continue;
        double w = std::max(0.0, ej::num(wish, "weight", 1.0));
        pool.push_back({&id, w});
        total += w;
    }
    if (pool.empty()) return;
    double r = engine::os::global_random().randf() * total;
    // Rounding can leave r a hair above 0 after the last record: that record takes it then,
    // so no slot is lost for the run.
    const Pick* chosen = &pool.back();
    for (const Pick& p : pool) {
        r -= p.weight;
        if (r <= 0.0) {
            chosen = &p;
            break;
        }
    }
    impulses.push_back(WishSlot{*chosen->id, 0});
    impulses_changed.emit();
}

// ---- the save file ----

void Game::save_game() {
    if (saving_blocked_) return;
    Json save = Json::object();
    save["version"] = SAVE_VERSION;
    save["bones"] = bones;
    save["smells"] = smells.ids();
    save["built"] = built.ids();
    Json list = Json::array();
    for (const auto& entry : placed)
        if (entry) list.push_back(*entry);
    save["placed"] = std::move(list);
    save["dares_done"] = dares_done.ids();
    Json counts = Json::object();
    for (const auto& [id, n] : dare_counts) counts[id] = n;
    save["dare_counts"] = std::move(counts);
    save["extra"] = *extra_;
    // A self-check run marks its saves, so a restore after it dies knows them from the player's.
    if (const std::string& run = save_guard::active_run(); !run.empty())
        save[save_guard::RUN_KEY] = run;
    // Through a temporary file and a rename: a crash or a full disk never leaves half a save.
    engine::io::write_file_atomic(save_path(), ej::dump_sorted(save));
}

void Game::load_game(bool force) {
    using engine::io::ReadError;
    const std::filesystem::path path = save_path();
    const engine::io::FileRead file = engine::io::read_file_checked(path, MAX_SAVE_BYTES);
    if (file.error == ReadError::Missing) return;
    if (file.error == ReadError::NotRegular || file.error == ReadError::Failed) {
        // Something stands there that cannot be read (permissions, an I/O error, a FIFO): it
        // may hold the player's progress, so nothing this run does writes over it or deletes it.
        saving_blocked_ = true;
        engine::console::log(
            engine::console::Level::Warn, "Game",
            engine::format("cannot read %s: playing without saving", {path.filename().string()}));
        return;
    }
    // Under --fresh the old file, whatever it holds, is overwritten by the next save.
    if (!force && engine::os::has_arg("--fresh")) return;
    if (file.error == ReadError::TooLarge) {
        set_save_aside(engine::format("the save file is over %d bytes", {MAX_SAVE_BYTES}));
        return;
    }
    std::optional<Json> save = parse_save(*file.text);
    if (!save) {
        set_save_aside("the save file is damaged");
        return;
    }
    apply_save(*save);
}

std::optional<Json> Game::parse_save(std::string_view text) {
    if (text.size() > MAX_SAVE_BYTES) return std::nullopt;
    std::optional<Json> save = ej::parse(text);
    if (!save || !save->is_object()) return std::nullopt;
    return save;
}

void Game::set_save_aside(std::string_view why) {
    // Set aside before any save point overwrites it, never over an older damaged save.
    const std::filesystem::path path = save_path();
    std::filesystem::path aside = path;
    aside += SET_ASIDE_SUFFIX;
    if (std::optional<std::filesystem::path> moved = engine::io::move_to_free_name(path, aside)) {
        engine::console::log(
            engine::console::Level::Warn, "Game",
            engine::format("%s: set aside as %s", {why, moved->filename().string()}));
        return;
    }
    saving_blocked_ = true;
    engine::console::log(
        engine::console::Level::Warn, "Game",
        engine::format("%s and cannot be set aside: playing without saving", {why}));
}

void Game::apply_save(const Json& save) {
    bones = static_cast<int>(std::clamp<long long>(ej::whole(save, "bones", 0), 0, BONES_MAX));
    for (const std::string& id : ej::texts(save, "smells")) smells.add(id);
    for (const std::string& id : ej::texts(save, "built")) built.add(id);
    for (const Json& entry : ej::array(save, "placed"))
        if (entry.is_object() && !ej::text(entry, "id").empty())
            placed.push_back(std::make_shared<Json>(entry));
    for (const std::string& id : ej::texts(save, "dares_done")) dares_done.add(id);
    if (const Json* extra = ej::find(save, "extra"); extra && extra->is_object()) *extra_ = *extra;
    if (const Json* counts = ej::find(save, "dare_counts"); counts && counts->is_object()) {
        for (const auto& [id, value] : counts->items()) {
            if (!value.is_number()) continue;
            dare_counts[id] =
                static_cast<int>(std::clamp<long long>(ej::as_whole(value, 0), 0, BONES_MAX));
        }
    }
}

void Game::forget_progress() {
    bones = 0;
    dare_counts.clear();
    dares_done.clear();
    smells.clear();
    built.clear();
    placed.clear();
    *extra_ = Json::object();
}

void Game::reset_save() {
    Json settings = ej::object(*extra_, "settings");
    forget_progress();
    if (!settings.empty()) (*extra_)["settings"] = settings;
    if (!saving_blocked_) engine::io::remove_file(save_path());
    if (engine::SceneTree* t = tree()) t->reload_current_scene();
}

void Game::clear_progress() {
    Json settings = ej::object(*extra_, "settings");
    forget_progress();
    (*extra_)["settings"] = settings;
    save_game();
    bones_changed.emit(0);
}

// ---- input ----

void Game::_setup_input() {
    engine::SceneTree* t = tree();
    if (!t) return;
    auto& map = engine::InputMap::of(*t);
    for (const BaseAction& a : base_actions()) {
        if (!map.has_action(a.name)) map.add_action(a.name, ACTION_DEADZONE);
        for (const InputBinding& e : a.events) map.action_add_event(a.name, e);
    }
    // Copies for players 2 to 4 hold the joypad events only, each on its own device until a
    // pad joins as that player. This covers any action already in the map, not only ours.
    const std::vector<std::string> names = map.actions();
    for (const std::string& name : names) {
        if (name.starts_with("ui_") || is_player_copy(name)) continue;
        std::vector<InputBinding> pad_events;
        for (const InputBinding& e : map.action_get_events(name))
            if (e.is_joypad()) pad_events.push_back(e);
        if (pad_events.empty()) continue;
        for (int player = PLAYER_COPIES_FROM; player <= PLAYER_COPIES_TO; ++player) {
            std::string copy = player_prefix(player) + name;
            map.add_action(copy, ACTION_DEADZONE);
            for (InputBinding e : pad_events) {
                e.device = player - 1;
                map.action_add_event(copy, e);
            }
        }
    }
}

void Game::add_player(int player_index, int device) {
    engine::SceneTree* t = tree();
    if (!t || player_index < 1) return;
    auto& map = engine::InputMap::of(*t);
    std::string prefix = player_prefix(player_index + 1);
    for (const std::string& name : map.actions()) {
        if (!name.starts_with(prefix)) continue;
        std::vector<InputBinding> events = map.action_get_events(name);
        map.action_erase_events(name);
        for (InputBinding e : events) {
            e.device = device;
            map.action_add_event(name, e);
        }
    }
}

// ---- sound ----

void Game::_build_sounds() { sound_.build(*this); }

void Game::play_sfx(const std::string& sfx_name, std::optional<glm::vec3> at, float pitch,
                    float volume_db) {
    sound_.play_sfx(sfx_name, at, pitch, volume_db);
}

void Game::set_music(bool on) {
    sound_.set_music(on);
    music_on = sound_.music_on();
    say(tr(on ? "Music: on" : "Music: off"), engine::colors::LIGHT_SKY_BLUE);
}

void Game::process(double dt) { sound_.poll(dt); }

void Game::unhandled_input(const engine::InputEvent& event) {
    if (tree() && engine::InputMap::of(*tree()).is_action_pressed(event, "music"))
        set_music(!music_on);
}

void Game::exit_tree() { sound_.shutdown(); }

// ---- platform and command line ----

bool Game::low_spec() {
    return engine::os::has_feature("mobile") || engine::os::has_feature("web");
}

bool Game::is_phone() {
    if (engine::os::has_feature("mobile")) return true;
    return engine::os::has_feature("web") &&
           (engine::os::has_feature("web_android") || engine::os::has_feature("web_ios"));
}

std::string Game::_arg_value(std::string_view prefix) {
    return engine::os::arg_value(prefix).value_or("");
}

}  // namespace grivvy
