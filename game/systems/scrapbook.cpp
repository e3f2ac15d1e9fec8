#include "game/systems/scrapbook.h"

#include <algorithm>
#include <concepts>
#include <ctime>
#include <filesystem>
#include <glm/geometric.hpp>
#include <memory>
#include <optional>

#include "engine/core/image.h"
#include "engine/core/scene_tree.h"
#include "engine/core/timer.h"
#include "engine/core/tween.h"
#include "engine/input/input_map.h"
#include "engine/io/files.h"
#include "engine/io/format.h"
#include "engine/io/image_codec.h"
#include "engine/io/json.h"
#include "engine/io/paths.h"
#include "engine/os/os.h"
#include "engine/physics/bodies.h"
#include "engine/render/render_server.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/render_world.h"
#include "engine/scene/viewport.h"
#include "engine/ui/canvas_layer.h"
#include "engine/ui/panel.h"
#include "game/components/mouth_carry.h"
#include "game/core/game.h"
#include "game/core/hooks.h"
#include "game/core/i18n.h"
#include "game/core/registry.h"
#include "game/pawn/pet_pawn.h"
#include "game/systems/scrapbook_album.h"
#include "game/world/backyard.h"

namespace grivvy {

namespace ej = engine::json;
using engine::InputBinding;

namespace {

constexpr float ACTION_DEADZONE = 0.25f;
constexpr int FIRST_COPY = 2, LAST_COPY = 4;  // players with a copy of "photo"
constexpr float MANUAL_POP_PITCH = 1.6f;
constexpr float AUTO_POP_PITCH = 1.9f, AUTO_POP_DB = -6.0f;
constexpr std::string_view MOMENT_COLOR = "#fff3b0";
/// Free names tried for one photo before writing counts as failed.
constexpr int MAX_NAME_TRIES = 1000;

/// The caption a manual photo takes with each sticker.
struct StickerCaption {
    std::string_view sticker, caption;
};
constexpr std::array<StickerCaption, 7> MANUAL_CAPTIONS{{
    {"LEGENDARY FLOP", "The flop of the century."},
    {"Napping", "Sweet dreams."},
    {"Zoomies!", "Gone at top speed!"},
    {"Fetch!", "Look what I found!"},
    {"Splash!", "Splish splash!"},
    {"Playing", "Silly moment."},
    {"Best %s Ever", "Just being awesome."},
}};
constexpr std::string_view DEFAULT_STICKER = "Best %s Ever";
constexpr std::string_view DEFAULT_CAPTION = "A day to remember.";

std::string manual_caption(std::string_view sticker) {
    for (const StickerCaption& row : MANUAL_CAPTIONS)
        if (row.sticker == sticker) return std::string(row.caption);
    return std::string(DEFAULT_CAPTION);
}

std::string blanks_for_underscores(std::string_view id) {
    std::string out(id);
    std::replace(out.begin(), out.end(), '_', ' ');
    return out;
}

/// A record's shown name, or its id with blanks for underscores when there is no record.
std::string name_or_id(const RecordMap& records, std::string_view id) {
    const Json* rec = records.find(id);
    const std::string name = rec ? ej::text(*rec, "name") : std::string();
    return name.empty() ? blanks_for_underscores(id) : name;
}

/// The local date and time, YYYY-MM-DDTHH:MM:SS.
std::string local_time_text() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

std::string copy_name(int player, std::string_view action) {
    return "p" + std::to_string(player) + "_" + std::string(action);
}

/// Makes the action with its events unless the map has it already (a scene reload keeps the
/// action and any rebinding a joining pad made).
void add_missing(engine::InputMap& map, const std::string& name,
                 const std::vector<InputBinding>& events) {
    if (map.has_action(name)) return;
    map.add_action(name, ACTION_DEADZONE);
    for (const InputBinding& e : events) map.action_add_event(name, e);
}

/// The world's own answer to which view shows a pet, once the world has one (the split
/// screen gives it); none while it lacks it.
template <class World>
std::optional<engine::Viewport*> world_view(World& world, PetPawn* pet) {
    if constexpr (requires {
                      { world.view_viewport(pet) } -> std::convertible_to<engine::Viewport*>;
                  }) {
        return world.view_viewport(pet);
    } else if constexpr (requires {
                             {
                                 &world.view_viewport(pet)
                                 } -> std::convertible_to<engine::Viewport*>;
                         }) {
        return &world.view_viewport(pet);
    } else if constexpr (requires {
                             {
                                 world.view_viewport(*pet)
                                 } -> std::convertible_to<engine::Viewport*>;
                         }) {
        if (pet) return world.view_viewport(*pet);
        return std::nullopt;
    } else {
        return std::nullopt;
    }
}

}  // namespace

Scrapbook::Scrapbook() : engine::Node("Scrapbook") {}

Scrapbook::~Scrapbook() = default;

void Scrapbook::attach(Backyard& w) {
    world = &w;
    add_to_group(GROUP);
    if (tree()) add_actions(*tree());
    if (Game* game = Game::get()) {
        scrapbook_album::prepare(game->extra());
        game->game_event.connect(
            this, [this](const std::string& name, const Json& data) { on_game_event(name, data); });
    }
    build_flash();
}

void Scrapbook::add_actions(engine::SceneTree& tree) {
    auto& map = engine::InputMap::of(tree);
    using engine::JoyButton;
    using engine::Key;
    add_missing(map, "photo",
                {InputBinding::key(Key::P), InputBinding::joy_button(JoyButton::DpadLeft, 0)});
    add_missing(map, "scrapbook", {InputBinding::key(Key::B)});
    for (int player = FIRST_COPY; player <= LAST_COPY; ++player)
        add_missing(map, copy_name(player, "photo"),
                    {InputBinding::joy_button(JoyButton::DpadLeft, player - 1)});
}

void Scrapbook::build_flash() {
    auto* layer = make_child<engine::CanvasLayer>("FlashLayer", FLASH_LAYER);
    auto* rect = layer->make_child<engine::ColorRect>(engine::colors::WHITE, "Flash");
    rect->set_anchors_and_offsets_preset(engine::LayoutPreset::FullRect);
    rect->set_mouse_filter(engine::MouseFilter::Ignore);
    rect->set_modulate({1.0f, 1.0f, 1.0f, 0.0f});
    _flash = rect;
}

const Json& Scrapbook::entries() const {
    static const Json none = Json::array();
    const Game* game = Game::get();
    return game ? scrapbook_album::entries(game->extra()) : none;
}

int Scrapbook::auto_count() const {
    const Game* game = Game::get();
    if (!game) return 0;
    int n = 0;
    for (const Json* entry : scrapbook_album::photos(game->extra()))
        n += ej::flag(*entry, "auto", false) ? 1 : 0;
    return n;
}

// ---- every frame ----

void Scrapbook::process(double dt) {
    Backyard* w = world.get();
    engine::SceneTree* t = tree();
    if (!w || !t) return;
    engine::InputMap& input = engine::InputMap::of(*t);
    // 1. The viewer, and whether the album is open.
    AlbumViewer* book = viewer();
    const bool open = book && book->is_open();
    // 2. The scrapbook button opens a closed album, and nothing more happens this frame.
    if (book && !open && input.is_action_just_pressed("scrapbook")) {
        book->open_book();
        return;
    }
    // 3. Each player's photo button: a long hold opens the album, a tap takes a photo.
    for (const engine::Ref<PetPawn>& ref : w->pawns) {
        PetPawn* pet = ref.get();
        if (!pet) continue;
        const std::string action = pet->act("photo");
        if (!input.has_action(action)) continue;
        const int i = pet->player_index;
        if (input.is_action_pressed(action)) {
            double& held = _hold[i];
            held += dt;
            if (held >= HOLD_BOOK_SEC && !_hold_fired[i]) {
                _hold_fired[i] = true;
                if (book && !open) book->open_book();
            }
        } else if (_hold.contains(i)) {
            const bool fired = _hold_fired[i];
            _hold.erase(i);
            _hold_fired.erase(i);
            if (!fired && !open && !pet->build_mode) run(manual_photo(pet));
        }
    }
}

AlbumViewer* Scrapbook::viewer() const {
    engine::SceneTree* t = tree();
    return t ? dynamic_cast<AlbumViewer*>(t->first_node_in_group(VIEWER_GROUP)) : nullptr;
}

engine::Task<> Scrapbook::manual_photo(engine::Ref<PetPawn> pet) {
    if (!pet) co_return;
    co_await take_photo(pet.get());
}

// ---- stickers and captions ----

std::string Scrapbook::sticker_for(const PetPawn& pet) const {
    const auto* play_dead = pet.get_component_as<PlayDeadHooks>("play_dead");
    const engine::RigidBody3D* doll = play_dead ? play_dead->ragdoll() : nullptr;
    if (doll && glm::length(doll->linear_velocity()) > FLOP_SPEED) return "LEGENDARY FLOP";
    if (const auto* nap = pet.get_component_as<NapState>("needs"); nap && nap->is_napping())
        return "Napping";
    if (pet.zoomies) return "Zoomies!";
    if (const auto* bite = pet.get_component_as<Bite>("bite"); bite && bite->is_carrying())
        return "Fetch!";
    if (pet.in_water > 0) return "Splash!";
    if (doll) return "Playing";
    return std::string(DEFAULT_STICKER);
}

std::string Scrapbook::label_text(std::string_view key, std::string_view arg) {
    const std::string text = tr(key);
    if (text.find("%s") == std::string::npos) return text;
    return engine::format(text, {tr(arg)});
}

std::string Scrapbook::sticker_text(const Json& entry) {
    return label_text(ej::text(entry, "sticker", DEFAULT_STICKER), ej::text(entry, "sticker_arg"));
}

std::string Scrapbook::caption_text(const Json& entry) {
    return label_text(ej::text(entry, "caption"), ej::text(entry, "caption_arg"));
}

// ---- taking a photo ----

engine::Task<Json> Scrapbook::take_photo(PetPawn* pet_in, std::string caption, bool automatic,
                                         std::string caption_arg) {
    const engine::Ref<Scrapbook> self = this;
    // 1. Player 1's pet when none is given.
    if (!pet_in && world) pet_in = world->pawn.get();
    const engine::Ref<PetPawn> pet = pet_in;
    // 2. The sticker, its argument (the species' name) and the caption.
    const std::string sticker = pet_in ? sticker_for(*pet_in) : std::string(DEFAULT_STICKER);
    std::string sticker_arg;
    if (sticker.find("%s") != std::string::npos && pet_in && pet_in->species().is_object())
        sticker_arg = ej::text(pet_in->species(), "display_name");
    if (caption.empty()) caption = manual_caption(sticker);
    // 3-4. Wait for the frame: one frame without a display, else until it has been drawn.
    engine::SceneTree* t = tree();
    if (!t) co_return Json();
    const bool headless = engine::os::display_server_name() == "headless";
    if (headless)
        co_await t->next_frame();
    else
        co_await t->frame_drawn();
    if (!self || !(t = tree())) co_return Json();
    // 5. The picture of the view that shows the pet, written as a PNG of its own.
    const std::string time = local_time_text();
    engine::Image picture;
    if (!headless)
        if (engine::Viewport* view = view_for(pet.get()))
            picture = t->server<engine::RenderServer>().capture(*view);
    std::string file, note;
    if (picture.empty()) {
        note = NOTE_NO_IMAGE;
    } else {
        file = write_photo(picture, time);
        if (file.empty())
            note = NOTE_SAVE_FAILED;
        else
            session_files.push_back(file);
    }
    // 6. The entry: keys and arguments, never translated text.
    Json entry = Json::object();
    entry["file"] = file;
    entry["sticker"] = sticker;
    if (!sticker_arg.empty()) entry["sticker_arg"] = sticker_arg;
    entry["caption"] = caption;
    if (!caption_arg.empty()) entry["caption_arg"] = caption_arg;
    entry["time"] = time;
    entry["auto"] = automatic;
    if (!note.empty()) entry["note"] = note;
    append(entry);
    // 7. The flash and the pop; a manual photo is an event, an automatic one a toast.
    Game* game = Game::get();
    if (!automatic) {
        flash(FLASH_MANUAL);
        if (game) {
            game->play_sfx("pop", std::nullopt, MANUAL_POP_PITCH);
            game->emit_event("photo", Json{{"sticker", sticker}});
        }
    } else {
        flash(FLASH_AUTO);
        if (game) {
            game->play_sfx("pop", std::nullopt, AUTO_POP_PITCH, AUTO_POP_DB);
            game->say(trf("Scrapbook moment: %s", {caption_text(entry)}),
                      engine::Color::hex(MOMENT_COLOR));
        }
    }
    co_return entry;
}

engine::Viewport* Scrapbook::view_for(PetPawn* pet) const {
    engine::SceneTree* t = tree();
    if (!t) return nullptr;
    Backyard* w = world.get();
    if (w)
        if (std::optional<engine::Viewport*> view = world_view(*w, pet); view && *view)
            return *view;
    // Without the world's answer: the view of the pet's camera, the main view while the
    // cameras are merged.
    engine::Viewport& main = t->server<engine::RenderWorld>().main_viewport();
    if ((w && w->camera_merged) || !pet) return &main;
    const engine::Camera3D* camera = pet->camera.get();
    if (!camera || !camera->is_inside_tree()) return &main;
    engine::Viewport* view = engine::viewport_of(camera);
    return view ? view : &main;
}

std::string Scrapbook::write_photo(engine::Image& picture, const std::string& time) {
    // Scaled down to 1280 px wide, the height in proportion.
    if (picture.width() > MAX_WIDTH) {
        const int height = int(int64_t(MAX_WIDTH) * picture.height() / picture.width());
        picture.resize(MAX_WIDTH, std::max(height, 1), engine::Image::Interpolation::Bilinear);
    }
    const std::filesystem::path dir = engine::io::user_path(DIR);
    if (!engine::io::make_dirs(dir)) return "";
    // "<stamp>_<ms>.png", and a name of its own when that is taken: two players' photos in
    // one millisecond must not overwrite each other.
    std::string stamp = time;
    std::replace(stamp.begin(), stamp.end(), ':', '-');
    std::replace(stamp.begin(), stamp.end(), 'T', '_');
    const std::string base = stamp + "_" + std::to_string(engine::os::ticks_msec());
    std::string name = base + ".png";
    for (int n = 2; engine::io::exists(dir / name); ++n) {
        if (n > MAX_NAME_TRIES) return "";
        name = base + "-" + std::to_string(n) + ".png";
    }
    if (!engine::io::save_png(dir / name, picture)) return "";
    return std::string(DIR) + "/" + name;
}

void Scrapbook::append(Json entry) {
    Game* game = Game::get();
    if (!game) return;
    Json& list = scrapbook_album::writable_entries(game->extra());
    list.push_back(std::move(entry));
    // Past the manual limit the oldest manual entries go, with their files; automatic entries
    // are never removed, and what is no record is neither counted nor touched.
    auto is_manual = [](const Json& e) { return e.is_object() && !ej::flag(e, "auto", false); };
    auto manual = std::count_if(list.begin(), list.end(), is_manual);
    while (manual > MAX_MANUAL) {
        auto oldest = std::find_if(list.begin(), list.end(), is_manual);
        scrapbook_album::delete_photo(ej::text(*oldest, "file"));
        list.erase(oldest);
        --manual;
    }
    game->save_game();
}

void Scrapbook::flash(float strength) {
    engine::ColorRect* rect = _flash.get();
    if (!rect) return;
    rect->set_modulate({1.0f, 1.0f, 1.0f, strength});
    if (flash_tween_) flash_tween_->kill();
    const engine::Ref<engine::ColorRect> ref = rect;
    flash_tween_ = rect->create_tween();
    flash_tween_->tween_property<float>([ref] { return ref ? ref->modulate().a : 0.0f; },
                                        [ref](float a) {
                                            if (engine::ColorRect* r = ref.get())
                                                r->set_modulate({1.0f, 1.0f, 1.0f, a});
                                        },
                                        0.0f, FLASH_FADE);
}

// ---- automatic photos ----

bool Scrapbook::is_curated(std::string_view name) {
    // "stage", not "life_stage": no life-stage event matches it; the self-check raises
    // "stage_scrapbook_test" for it.
    return name.starts_with("built:") || name == "dug_treasure" || name == "magpie_foiled" ||
           name == "chickens_herded" || name.starts_with("event_done:") ||
           name.starts_with("stage");
}

Scrapbook::Moment Scrapbook::moment_of(std::string_view name, const Json& data) {
    const Registry* reg = Registry::get();
    if (name.starts_with("built:")) {
        const std::string_view id = name.substr(6);
        return {"We built the %s!",
                reg ? name_or_id(reg->blueprints, id) : blanks_for_underscores(id)};
    }
    if (name == "dug_treasure") {
        const std::string item = ej::text(data, "item");
        return {"Buried treasure: %s!", reg ? ej::text(reg->get_item(item), "name", item) : item};
    }
    if (name == "magpie_foiled") return {"Got it back from the magpie!", ""};
    if (name == "chickens_herded") return {"Chickens all home!", ""};
    if (name.starts_with("event_done:")) {
        const std::string_view id = name.substr(11);
        return {"Big day: %s!", reg ? name_or_id(reg->events, id) : blanks_for_underscores(id)};
    }
    if (name.starts_with("stage")) return {"Growing up!", ""};
    return {std::string(DEFAULT_CAPTION), ""};
}

void Scrapbook::on_game_event(const std::string& name, const Json& data) {
    // 1. Only curated events, and one automatic photo at a time.
    if (!world || _busy || !is_curated(name)) return;
    // 2. At most one every 20 s, and no more once 30 are saved.
    const auto now = int64_t(engine::os::ticks_msec());
    if (now - _last_auto_ms < AUTO_GAP_MS || auto_count() >= MAX_AUTO) return;
    // 3. The photo, 0.4 s later.
    _last_auto_ms = now;
    _busy = true;
    run(auto_photo(moment_of(name, data)));
}

engine::Task<> Scrapbook::auto_photo(Moment moment) {
    const engine::Ref<Scrapbook> self = this;
    if (engine::SceneTree* t = tree()) co_await t->create_timer(AUTO_DELAY, false);
    if (!self) co_return;
    if (Backyard* w = world.get(); w && w->pawn)
        co_await take_photo(w->pawn.get(), moment.caption, true, moment.arg);
    if (self) _busy = false;
}

}  // namespace grivvy

GRIVVY_PLUGIN(grivvy::Scrapbook);
