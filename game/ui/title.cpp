/*
 * Runs the opening screen, from arguments and saved settings to the switch into the main scene.
 * enter_tree either skips ahead at once or picks the map, builds the widgets and sets the focus;
 * process then animates the name, counts the New game hold and refits the layout. Play and New
 * game both end in start_game, while the map chips store their choice through choose_map.
 * map_choice and hold_ carry state between these steps, and _starting blocks a second start. A
 * language change loads the screen again, so what must outlast it is kept as metadata on the game.
 */
#include "game/ui/title.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "engine/app/window.h"
#include "engine/core/console.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input_map.h"
#include "engine/io/files.h"
#include "engine/io/format.h"
#include "engine/io/image_codec.h"
#include "engine/io/json.h"
#include "engine/io/paths.h"
#include "engine/os/os.h"
#include "engine/render/render_server.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/panel.h"
#include "engine/ui/ui_server.h"
#include "game/core/game.h"
#include "game/core/i18n.h"
#include "game/core/map_folder.h"
#include "game/pause_menu/hold_ring.h"
#include "game/pause_menu/settings.h"
#include "game/ui/title_backdrop.h"
#include "game/ui/title_button.h"

namespace grivvy {

namespace ej = engine::json;
using engine::Color;
using glm::vec2;

namespace {

constexpr std::string_view TITLE_MAP_ARG = "--title-map=";
constexpr std::string_view BACKYARD = "backyard";
// The two metadata keys live on the game, not on the title, so they are still there when the title
// is built a second time.
constexpr std::string_view SEEN_META = "title_seen";
constexpr std::string_view FOCUS_META = "title_focus";
constexpr std::string_view FOCUS_LANG = "lang:";

// The game's name, bobbing at the top.
constexpr const char* NAME = "Grivvy";
constexpr int NAME_SIZE = 150;
const Color NAME_FILL = Color::hex("#ffcf3f"), NAME_OUTLINE = Color::hex("#8a4a17");
constexpr int NAME_OUTLINE_SIZE = 22;
const Color NAME_SHADOW{0.35f, 0.17f, 0.05f, 0.45f};
constexpr float NAME_SHADOW_DROP = 10.0f, NAME_PIVOT_Y = 100.0f;
constexpr float NAME_TOP = 14.0f, NAME_BOB = 6.0f, NAME_BOB_RATE = 1.6f;
constexpr float NAME_TURN = 0.015f, NAME_TURN_RATE = 0.9f;

// The column and its items (px).
constexpr float COLUMN_WIDTH = 560.0f, COLUMN_TOP = 214.0f, COLUMN_GAP = 10.0f;
constexpr float ROW_GAP = 12.0f;
constexpr float FIT_MARGIN = 16.0f;  // px kept free under the column's foot
constexpr vec2 PLAY_SIZE{560, 104}, NEW_SIZE{480, 80}, RING_SIZE{68, 68}, CHIP_SIZE{274, 76};
constexpr vec2 QUIT_SIZE{260, 62};
constexpr int PLAY_TEXT = 52, NEW_TEXT = 36, CHIP_TEXT = 32, QUIT_TEXT = 28;
constexpr int HINT_SIZE = 22, HEADING_SIZE = 26, BUSY_SIZE = 64;
const Color HINT = Color::hex("#fff8e1"), BUSY_TEXT = Color::hex("#fff3c4");
const Color BUSY_DIM{0.1f, 0.06f, 0.2f, 0.6f};
const Color LABEL_OUTLINE = Color::hex("#2f6b2a");
constexpr int LABEL_OUTLINE_SIZE = 9;
const Color LABEL_SHADOW{0.1f, 0.2f, 0.05f, 0.5f};
constexpr float LABEL_SHADOW_DROP = 3.0f;

constexpr float POP_PITCH = 1.2f, FANFARE_PITCH = 1.1f, FANFARE_DB = -6.0f;
constexpr int LEFT_BUTTON = 1;

std::string lowered_trimmed(std::string_view text) {
    // The unsigned char casts matter: std::isspace and std::tolower are undefined for negative
    // values other than EOF, which a signed char holds for bytes above 127.
    const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    while (!text.empty() && blank(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && blank(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool map_folder_exists(std::string_view id) {
    const std::optional<std::filesystem::path> dir = map_folder::map_dir(id);
    std::error_code ec;
    // No path means the id gave no folder. With ec, is_directory answers false on an error instead
    // of throwing.
    return dir && std::filesystem::is_directory(*dir, ec);
}

/// The settings section, made an object when it is missing or not one.
Json& settings_section(Game& game) {
    // The returned reference points into the game's own data, so a write through it edits that in
    // place. A value of another type under the section's key is replaced by an empty object and
    // lost.
    Json& extra = game.extra();
    Json* found =
        extra.contains(settings::SECTION) ? &extra[std::string(settings::SECTION)] : nullptr;
    if (!found || !found->is_object()) extra[std::string(settings::SECTION)] = Json::object();
    return extra[std::string(settings::SECTION)];
}

/// Exactly the chip of `key` pressed, no handler run.
void press_only(const std::map<std::string, engine::Ref<engine::Button>, std::less<>>& chips,
                std::string_view key) {
    for (const auto& [id, chip] : chips)
        if (chip) chip->set_pressed_no_signal(id == key);
}

}  // namespace

Title::Title() : Control("Title") { set_anchors_preset(engine::LayoutPreset::FullRect); }

Title::~Title() = default;

// ---- rules ----

bool Title::should_skip(const std::vector<std::string>& args) {
    // Looked for in the whole list first, so the picture flag wins wherever it stands:
    // "--map=pimbora --title-shot" still shows the title.
    if (std::find(args.begin(), args.end(), SHOT_FLAG) != args.end()) return false;
    for (const std::string& arg : args) {
        // Flags must match whole, prefixes only at the start: "--players=2" skips the title,
        // "--title-map=pimbora" does not.
        if (std::find(SKIP_FLAGS.begin(), SKIP_FLAGS.end(), arg) != SKIP_FLAGS.end()) return true;
        for (std::string_view prefix : SKIP_PREFIXES)
            if (arg.starts_with(prefix)) return true;
    }
    return false;
}

std::string Title::normalize_map(std::string_view map) {
    const std::string id = lowered_trimmed(map);
    // Answered before the disk is asked, so the backyard is valid even without a folder and can
    // serve as the fallback. " Pimbora " becomes "pimbora" when that folder exists.
    if (id.empty() || id == BACKYARD) return std::string(BACKYARD);
    // Only the folder counts, not its manifest; an id that is not a plain name has none.
    return map_folder_exists(id) ? id : std::string(BACKYARD);
}

std::string Title::initial_map(const std::vector<std::string>& args, const Json& settings) {
    // The first matching argument decides even when its map does not exist: the result is then
    // "backyard", not the saved map.
    for (const std::string& arg : args)
        if (arg.starts_with(TITLE_MAP_ARG)) return normalize_map(arg.substr(TITLE_MAP_ARG.size()));
    return normalize_map(ej::text(settings, "map", BACKYARD));
}

void Title::clear_progress() {
    if (Game* game = Game::get()) game->clear_progress();
}

std::string Title::map_label(std::string_view map) {
    if (map == BACKYARD) return tr("Backyard");
    if (map == "pimbora") return tr("Pimbora");
    std::string out;
    bool word_start = true;
    // Underscores turn into spaces and the letter after one is raised: "old_mill" gives "Old
    // Mill". Names built this way are not translated.
    for (char c : map) {
        if (c == '_') {
            out += ' ';
            word_start = true;
            continue;
        }
        out += word_start ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
        word_start = false;
    }
    return out;
}

// ---- what the buttons do ----

void Title::apply_map(std::string_view map) {
    // The argument may be a view into map_choice itself, as Play and start_new_game pass it, so it
    // must not be read after this assignment.
    map_choice = normalize_map(map);
    Game* game = Game::get();
    if (!game) return;
    // The same choice is stored in two forms: the backyard is an empty map_id for the game but the
    // word "backyard" in the settings.
    game->map_id = map_choice == BACKYARD ? std::string() : map_choice;
    settings_section(*game)["map"] = map_choice;
}

void Title::start_game(std::string_view map) {
    apply_map(map);
    if (Game* game = Game::get()) game->save_game();
    // A title outside the tree (the self-check's) only stores the map.
    if (!is_inside_tree() || _starting) return;
    // Not cleared again here, so another click during the wait only stores and saves the map once
    // more. process() reads the flag too.
    _starting = true;
    if (busy) busy->show();
    if (Game* game = Game::get())
        game->play_sfx("fanfare", std::nullopt, FANFARE_PITCH, FANFARE_DB);
    run(change_after_frames());
}

engine::Task<> Title::change_after_frames() {
    engine::SceneTree* t = tree();
    if (!t) co_return;
    // Two frames pass so that the overlay shown by start_game can appear before the scene changes.
    co_await t->next_frame();
    co_await t->next_frame();
    // The tree is asked for again after the waits: if the title has left it meanwhile, no scene
    // change follows.
    if (engine::SceneTree* now = tree()) now->change_scene(MAIN_SCENE);
}

void Title::start_new_game() {
    // Clearing comes first, so the save inside start_game already holds the cleared progress along
    // with the current map.
    clear_progress();
    start_game(map_choice);
}

void Title::choose_map(std::string_view map) {
    apply_map(map);
    // Takes map_choice, not the argument: if the folder has vanished since the chips were built,
    // normalize_map falls back and the backyard chip is the one shown pressed.
    press_only(map_buttons, map_choice);
    if (Game* game = Game::get()) {
        game->save_game();
        game->play_sfx("pop", std::nullopt, POP_PITCH);
    }
}

void Title::choose_language(std::string_view code) {
    // Done before the early return, so a click on the current language's chip leaves it pressed.
    press_only(lang_buttons, code);
    I18n* i18n = I18n::get();
    if (!i18n || i18n->language() == code) return;
    Game* game = Game::get();
    if (game) {
        game->play_sfx("pop", std::nullopt, POP_PITCH);
        // Stored before set_language, because the title that comes up next reads it: "lang:en"
        // makes focus_first pick the "en" chip.
        game->set_meta(std::string(FOCUS_META), std::string(FOCUS_LANG) + std::string(code));
    }
    i18n->set_language(std::string(code), true);
}

// ---- start-up ----

void Title::enter_tree() {
    // 1. Development and self-check arguments go straight to the main scene.
    const std::vector<std::string>& args = engine::os::args();
    // Nothing is built on this path, so built_ stays false and process() returns at once.
    if (should_skip(args)) {
        tree()->change_scene(MAIN_SCENE);
        return;
    }
    // 2. The saved settings; their levels and text size hold from the first frame on.
    const Json& saved = settings::saved();
    // These come before build_ui(), so the text size is already in force when the labels are made.
    settings::apply_sound(*tree(), saved);
    settings::apply_music(saved);
    settings::apply_text_size(*tree(), saved);
    // 3. "--title-map=" counts on the first show of a run only.
    Game* game = Game::get();
    const bool seen = game && game->has_meta(std::string(SEEN_META));
    // An empty list makes initial_map use the settings. Without the mark, a language change would
    // bring the argument's map back over one chosen since.
    map_choice = initial_map(seen ? std::vector<std::string>{} : args, saved);
    if (game) game->set_meta(std::string(SEEN_META), true);
    // 4. The screen.
    build_ui();
    // 5. The pointer is free on the title.
    if (auto* window = tree()->find_server<engine::Window>(); window && window->is_open())
        window->set_mouse_captured(false);
    // 6. The focus: the language chip just chosen, else Play.
    std::string focus;
    if (game) {
        if (const Json* meta = game->meta(std::string(FOCUS_META)); meta && meta->is_string())
            focus = meta->get<std::string>();
        // Removed once read, so the wish holds for a single showing and a later title starts on
        // Play again.
        game->remove_meta(std::string(FOCUS_META));
    }
    focus_first(std::move(focus));
    // 7. While the title idles, the renderer prepares the yard's shaders.
    tree()->server<engine::RenderServer>().set_warm_up(true);
    // 8. The title's own picture.
    if (std::find(args.begin(), args.end(), SHOT_FLAG) != args.end()) run(take_picture());
}

void Title::focus_first(std::string focus) {
    engine::Ref<Title> self = this;
    // The call runs later, so it carries its own copy of the text and a handle that is tested
    // before use.
    tree()->call_deferred([self, focus = std::move(focus)] {
        Title* title = self.get();
        if (!title) return;
        // Play stays the target when the stored code matches no chip. For "lang:pt_BR", dropping
        // the five characters of the prefix leaves "pt_BR" as the key.
        engine::Button* target = title->play_button.get();
        if (focus.starts_with(FOCUS_LANG)) {
            auto chip = title->lang_buttons.find(std::string_view(focus).substr(FOCUS_LANG.size()));
            if (chip != title->lang_buttons.end() && chip->second) target = chip->second.get();
        }
        if (target) target->grab_focus();
    });
}

engine::Task<> Title::take_picture() {
    engine::SceneTree* t = tree();
    if (!t) co_return;
    co_await t->create_timer(SHOT_DELAY);
    auto* window = t->find_server<engine::Window>();
    // Without an open window there is nothing to capture; exit status 1 tells the caller that the
    // run failed.
    if (!window || !window->is_open()) {
        engine::console::log(engine::console::Level::Error, "Title",
                             "cannot take the title picture without a display");
        t->quit(1);
        co_return;
    }
    // The request has to precede the wait: last_capture() is read only after the frame has been
    // drawn.
    window->request_capture();
    co_await t->frame_drawn();
    // Into the per-user folder: the game's own folder may well be read-only.
    const std::string code = I18n::get() ? I18n::get()->language() : "en";
    const std::filesystem::path folder = engine::io::user_path(SHOTS_FOLDER);
    const std::filesystem::path file = folder / ("title_" + code + ".png");
    // The order of the chain counts: an empty capture stops it before a folder is made, and a
    // folder that cannot be made stops it before the file is written.
    const bool saved = !window->last_capture().empty() && engine::io::make_dirs(folder) &&
                       engine::io::save_png(file, window->last_capture());
    if (saved)
        engine::console::log(engine::console::Level::Info, "Title",
                             engine::format("saved %s", {file.string()}));
    else
        engine::console::log(engine::console::Level::Error, "Title",
                             engine::format("could not save %s", {file.string()}));
    t->quit(saved ? 0 : 1);
}

// ---- the screen ----

void Title::build_ui() {
    // Lets a title that was built outside the tree enter it later without getting every widget
    // twice.
    if (built_) return;
    built_ = true;
    backdrop_ = make_child<TitleBackdrop>();
    auto* s = make_child<engine::Control>("Stage");
    s->set_anchors_preset(engine::LayoutPreset::FullRect);
    // The stage only groups and scales its children, so it takes no mouse input of its own.
    s->set_mouse_filter(engine::MouseFilter::Ignore);
    stage = s;
    build_heading();
    build_column();
    build_busy();
    fit_stage();
}

// Common look for the headings, the hint and the busy text. The label becomes a child of parent;
// the pointer is returned so the caller can set more on it or keep it.
engine::Label* Title::screen_label(engine::Control& parent, std::string text, int size,
                                   Color color) {
    auto* label = parent.make_child<engine::Label>(std::move(text));
    label->set_font(engine::Font::Bold);
    label->set_font_size(size);
    label->set_font_color(color);
    label->set_outline_size(LABEL_OUTLINE_SIZE);
    label->set_outline_color(LABEL_OUTLINE);
    label->set_shadow_color(LABEL_SHADOW);
    label->set_shadow_offset({0.0f, LABEL_SHADOW_DROP});
    label->set_horizontal_alignment(engine::HAlign::Center);
    label->set_mouse_filter(engine::MouseFilter::Ignore);
    return label;
}

void Title::build_heading() {
    auto* name = stage->make_child<engine::Label>(NAME, "Name");
    name->set_font(engine::Font::Bold);
    name->set_font_size(NAME_SIZE);
    name->set_font_color(NAME_FILL);
    name->set_outline_size(NAME_OUTLINE_SIZE);
    name->set_outline_color(NAME_OUTLINE);
    name->set_shadow_color(NAME_SHADOW);
    name->set_shadow_offset({0.0f, NAME_SHADOW_DROP});
    name->set_horizontal_alignment(engine::HAlign::Center);
    name->set_mouse_filter(engine::MouseFilter::Ignore);
    // Spans the full width, so the centred text stays in the middle on any screen. Top and bottom
    // share one offset, and process() moves both together.
    name->set_anchors(0.0f, 0.0f, 1.0f, 0.0f);
    name->set_offsets(0.0f, NAME_TOP, 0.0f, NAME_TOP);
    name_ = name;
}

void Title::build_column() {
    auto* col = stage->make_child<engine::VBoxContainer>("Column");
    col->set_separation(COLUMN_GAP);
    // Both side anchors sit at the middle with offsets of -280 and 280, which keeps the 560 px
    // column centred at any width. fit_stage() later reads the height it ends up with.
    col->set_anchors(0.5f, 0.0f, 0.5f, 0.0f);
    col->set_offsets(-COLUMN_WIDTH / 2, COLUMN_TOP, COLUMN_WIDTH / 2, COLUMN_TOP);
    column = col;
    const auto centred_row = [col](const char* name) {
        auto* row = col->make_child<engine::HBoxContainer>(name);
        row->set_separation(ROW_GAP);
        row->set_alignment(engine::BoxContainer::Alignment::Center);
        return row;
    };

    // Play.
    play_button = make_title_button(*col, {tr("Play!"), COL_PLAY, "resume", PLAY_SIZE, PLAY_TEXT});
    engine::Ref<Title> self = this;
    // map_choice is read at the click, not when the button is made, so Play starts the chip chosen
    // last.
    play_button->pressed.connect(this, [self] {
        if (self) self->start_game(self->map_choice);
    });

    // New game with its ring and hint, once there is something to start over from.
    std::error_code ec;
    // Without a save file, new_button, new_ring and hint stay null, which process() and
    // update_hold() test for. An error while looking counts as no save.
    if (std::filesystem::exists(Game::save_path(), ec)) {
        auto* row = centred_row("NewGameRow");
        new_button = make_title_button(*row, {tr("New game"), COL_NEW, "new", NEW_SIZE, NEW_TEXT});
        // Only the press is noted here; update_hold() checks in each frame whether the button is
        // still down.
        new_button->gui_input_event.connect(this, [self](const engine::InputEvent& e) {
            if (self && e.type == engine::InputType::MouseButton && e.button == LEFT_BUTTON &&
                e.pressed)
                self->mouse_on_new_ = true;
        });
        auto* ring = row->make_child<HoldRing>();
        ring->set_custom_minimum_size(RING_SIZE);
        ring->set_v_size_flags(engine::size_flags::SHRINK_CENTER);
        new_ring = ring;
        hint = screen_label(*col, tr("Hold to start over"), HINT_SIZE, HINT);
        // Starts transparent; process() raises the alpha to 1 while New game has the focus.
        hint->set_modulate(engine::colors::WHITE.with_alpha(0.0f));
    }

    // Where to play: one chip per map whose folder is there.
    screen_label(*col, tr("Where to play?"), HEADING_SIZE, engine::colors::WHITE);
    auto* maps = centred_row("Maps");
    for (const MapRow& m : MAPS) {
        // The backyard is offered even without a folder, matching the fallback in normalize_map.
        if (m.id != BACKYARD && !map_folder_exists(m.id)) continue;
        engine::Button* chip = make_title_button(
            *maps, {map_label(m.id), COL_CHIP, std::string(m.icon), CHIP_SIZE, CHIP_TEXT, true});
        chip->set_pressed_no_signal(m.id == map_choice);
        const std::string id(m.id);
        chip->pressed.connect(this, [self, id] {
            if (self) self->choose_map(id);
        });
        map_buttons[id] = chip;
    }

    // The language chips keep their own names in every language.
    screen_label(*col, tr("Language"), HEADING_SIZE, engine::colors::WHITE);
    auto* langs = centred_row("Languages");
    // Has to equal a code in LANGS for a chip to start out pressed; "en" is used when there is no
    // I18n.
    const std::string current = I18n::get() ? I18n::get()->language() : "en";
    for (const LangRow& l : LANGS) {
        engine::Button* chip = make_title_button(
            *langs,
            {std::string(l.chip), COL_CHIP, std::string(l.icon), CHIP_SIZE, CHIP_TEXT, true});
        chip->set_pressed_no_signal(l.code == current);
        const std::string code(l.code);
        chip->pressed.connect(this, [self, code] {
            if (self) self->choose_language(code);
        });
        lang_buttons[code] = chip;
    }

    // Quit, at once and without saving; a web page has nothing to quit to.
    auto* quit_row = centred_row("QuitRow");
    quit_button =
        make_title_button(*quit_row, {tr("Quit"), COL_QUIT, "quit", QUIT_SIZE, QUIT_TEXT});
    quit_button->pressed.connect(this, [self] {
        if (self && self->tree()) self->tree()->quit(0);
    });
    // The row is hidden rather than left out, so quit_button is set on the web as well.
    if (engine::os::has_feature("web")) quit_row->hide();
}

void Title::build_busy() {
    // Built in advance and hidden, so start_game has only to show it.
    auto* dim = make_child<engine::ColorRect>(BUSY_DIM, "Busy");
    dim->set_anchors_preset(engine::LayoutPreset::FullRect);
    auto* label = screen_label(*dim, tr("Here we go!"), BUSY_SIZE, BUSY_TEXT);
    label->set_anchors_preset(engine::LayoutPreset::FullRect);
    label->set_vertical_alignment(engine::VAlign::Center);
    dim->hide();
    busy = dim;
    busy_label = label;
}

// ---- every frame ----

void Title::process(double dt) {
    if (!built_) return;
    t_ += dt;
    // The name bobs and sways about its middle.
    if (engine::Label* name = name_.get()) {
        const float t = static_cast<float>(t_);
        // The top moves between 8 and 20 px (14 plus or minus 6), one full swing taking about 3.9
        // s (2 pi / 1.6). The bottom gets the same value, so the label shifts without being
        // stretched.
        const float top = NAME_TOP + NAME_BOB * std::sin(NAME_BOB_RATE * t);
        name->set_offset(engine::Side::Top, top);
        name->set_offset(engine::Side::Bottom, top);
        // Taken from the current width each frame, so the sway stays about the middle after a
        // resize.
        name->set_pivot_offset({name->size().x / 2.0f, NAME_PIVOT_Y});
        name->set_rotation(NAME_TURN * std::sin(NAME_TURN_RATE * t));
    }
    // Once a start is under way the hold stops counting, so a button still held during the wait
    // cannot clear the progress a second time.
    if (!_starting) update_hold(dt);
    if (hint && new_button)
        hint->set_modulate(engine::colors::WHITE.with_alpha(new_button->has_focus() ? 1.0f : 0.0f));
    fit_stage();
}

void Title::update_hold(double dt) {
    engine::Button* button = new_button.get();
    if (!button) return;
    engine::SceneTree* t = tree();
    // 1. Held by the mouse that went down on it, or by accept while it has the focus.
    const auto* ui = t->find_server<engine::UiServer>();
    // Only the release is tested, not the pointer's place, so sliding off the button does not end
    // the hold. Without a UI server the button counts as released.
    if (mouse_on_new_ && !(ui && ui->is_mouse_button_pressed(LEFT_BUTTON))) mouse_on_new_ = false;
    const auto* map = t->find_server<engine::InputMap>();
    // Read as a state, since a hold needs an answer in each frame. The focus test keeps accept
    // held on another button from counting.
    const bool accept = map && button->has_focus() && map->is_action_pressed("ui_accept");
    const bool held = mouse_on_new_ || accept;
    // 2. Held long enough: start over.
    if (held && button->is_visible_in_tree()) {
        // Adds up seconds, not frames, so the wait is the same at 30 and at 60 frames per second.
        hold_ += dt;
        if (hold_ >= HOLD_SECONDS) {
            // Emptied before the start, so no held time is left over if the title stays on screen.
            hold_ = 0.0;
            if (new_ring) new_ring->set_progress(0.0f);
            start_new_game();
            return;
        }
    } else {
        // 3. Let go: the ring drains three times as fast.
        hold_ = std::max(0.0, hold_ - 3.0 * dt);
    }
    // 4. The ring.
    if (new_ring) new_ring->set_progress(static_cast<float>(hold_ / HOLD_SECONDS));
}

void Title::fit_stage() {
    engine::Control* s = stage.get();
    engine::VBoxContainer* col = column.get();
    if (!s || !col) return;
    const vec2 screen = s->size();
    // The column's lower edge in the stage's own pixels, with 16 px added as a free margin.
    const float foot = col->position().y + col->size().y + FIT_MARGIN;
    // Shrinks but does not enlarge: a foot at 900 on a 720 px high screen gives 0.8, a foot at 600
    // gives 1. The test for a positive foot keeps zero out of the division.
    const float scale = foot > screen.y && foot > 0.0f ? screen.y / foot : 1.0f;
    // Scaling about the top centre keeps the name at the top and the column in the middle, while
    // the foot moves up to the screen's edge.
    s->set_pivot_offset({screen.x / 2.0f, 0.0f});
    s->set_scale({scale, scale});
}

}  // namespace grivvy

// The same text as Title::SCENE, so the two have to change together.
GRIVVY_PLUGIN_AT("scenes/title", grivvy::Title);
