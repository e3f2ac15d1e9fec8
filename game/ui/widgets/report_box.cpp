/*
 * Collects a short note from the player together with facts about the game and a picture of it,
 * and posts it as JSON, or keeps it in a file when that fails. open() asks for the picture while
 * the box is transparent; a full hold on the button, counted in process(), calls send_now(), which
 * builds the report and hands it to post(). The reply either thanks the player or leads to
 * queue_report(). After setup, flush_pending() sends the queued reports one by one, oldest first.
 * sending_ and flushing_ keep the two from using the request node together.
 */
#include "game/ui/widgets/report_box.h"

#include <algorithm>
#include <cmath>

#include "engine/app/window.h"
#include "engine/core/console.h"
#include "engine/core/frame_rate_meter.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input_map.h"
#include "engine/input/keys.h"
#include "engine/io/files.h"
#include "engine/io/format.h"
#include "engine/io/image_codec.h"
#include "engine/io/json.h"
#include "engine/io/paths.h"
#include "engine/io/utf8.h"
#include "engine/net/http_request.h"
#include "engine/os/os.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/panel.h"
#include "engine/ui/text_edit.h"
#include "engine/ui/ui_server.h"
#include "game/core/game.h"
#include "game/core/hooks.h"
#include "game/core/i18n.h"
#include "game/core/registry.h"
#include "game/pause_menu/hold_ring.h"
#include "game/pause_menu/icon.h"
#include "game/pawn/pet_pawn.h"
#include "game/systems/online.h"
#include "game/ui/widgets/touch_controls.h"
#include "game/world/backyard.h"

namespace grivvy {

namespace {

namespace ej = engine::json;
using board::ReportOutcome;
using board::trim;
using board::version_text;
using board::without_trailing_slashes;
using engine::Color;

constexpr int DRAW_ORDER = 60;
/// A picture smaller than this either way is no screenshot (px).
constexpr int SHOT_MIN = 8;
/// Samples across and down the frame for the black test, and their brightness limit.
constexpr int BLACK_GRID = 8;
constexpr float BLACK_LIMIT = 0.05f;
/// Frames the screenshot may take to come back before the window shows without one.
constexpr int SHOT_FRAMES = 5;

const Color DIM{0.05f, 0.03f, 0.12f, 0.72f};
const char* PANEL = "#2b2140";
const char* GOLD = "#ffd166";
const char* CREAM = "#fff3c4";
const char* COUNTER = "#ffe8b0";
const char* CHIP_ON = "#7b3fb0";
const char* THANKS_COLOR = "#7fb04f";
const char* QUEUED_COLOR = "#ffd166";
const char* FAILED_COLOR = "#ef476f";

constexpr const char* TITLE = "Tell us something";
constexpr const char* PLACEHOLDER = "What happened? Or what would be fun?";
constexpr const char* SEND = "Hold to send";
constexpr const char* SENDING = "Sending...";
constexpr const char* THANKS = "Thanks! Your note went to the family board.";
constexpr const char* QUEUED = "No connection: saved, I'll send it next time.";
constexpr const char* NOT_SAVED =
    "No connection, and the note could not be saved. Try again later.";

// Rounds in double, halves away from zero: 1.26 gives 1.3 and 0.25 gives 0.3. A float result would
// show up in the JSON with a tail such as 1.2999999523.
double tenth(float v) { return std::round(double(v) * 10.0) / 10.0; }

// border_color is read only with a border above 0, so a caller that asks for a border must name a
// colour too.
engine::StyleBoxFlat box(const char* fill, float radius, float border = 0.0f,
                         const char* border_color = nullptr) {
    engine::StyleBoxFlat b = engine::StyleBoxFlat::filled(Color::hex(fill), radius);
    if (border > 0.0f) {
        b.set_border_width_all(border);
        b.border_color = Color::hex(border_color);
    }
    return b;
}

engine::io::fs::path pending_path() { return engine::io::user_path(ReportBox::PENDING_FILE); }

}  // namespace

// Both records start as JSON null; exit_tree() takes an in-flight record that is no object to mean
// that nothing is on its way.
ReportBox::ReportBox()
    : engine::Control("ReportBox"),
      last_sent_(std::make_unique<Json>()),
      in_flight_(std::make_unique<Json>()) {}

ReportBox::~ReportBox() = default;

// ---- set-up ----

void ReportBox::setup(engine::Ref<PetPawn> p) {
    // The pet; the name; alive under the pause; the whole screen, catching the mouse; hidden;
    // above the other widgets and the pause menu.
    pawn = p;
    set_name("ReportBox");
    set_process_mode(engine::ProcessMode::Always);
    set_anchors_and_offsets_preset(engine::LayoutPreset::FullRect);
    set_mouse_filter(engine::MouseFilter::Stop);
    hide();
    set_z_index(DRAW_ORDER);
    // The request node and the window.
    http_ = make_child<engine::net::HttpRequest>("Http", TIMEOUT_SECONDS);
    build_window();
    // open() and the N and B keys are refused until this is set, as open() uses the note field
    // without testing for null.
    built_ = true;
    // The frame counter the context reads, counting from now.
    if (tree()) tree()->server<engine::FrameRateMeter>();
    // The queue goes out once the scene is up.
    if (tree()) {
        engine::Ref<ReportBox> self(this);
        tree()->call_deferred([self] {
            if (self) self->flush_pending();
        });
    }
}

void ReportBox::setup(HudHost& hud) {
    // Set before the other setup(), which builds the window and with it the labels; set later,
    // they would be made by make_label()'s own fallback.
    label_maker = &HudHost::_label;
    setup(hud.pawn);
}

engine::Label* ReportBox::make_label(engine::Control& parent, int size, Color color) {
    if (label_maker) return label_maker(parent, size, color);
    auto* label = parent.make_child<engine::Label>();
    label->set_font(engine::Font::Bold);
    label->set_font_size(size);
    label->set_font_color(color);
    label->set_mouse_filter(engine::MouseFilter::Ignore);
    return label;
}

void ReportBox::build_window() {
    // The dim layer and the centred panel with its column of rows.
    auto* dim = make_child<engine::ColorRect>(DIM, "Dim");
    dim->set_anchors_and_offsets_preset(engine::LayoutPreset::FullRect);
    auto* center = make_child<engine::CenterContainer>("Center");
    center->set_anchors_and_offsets_preset(engine::LayoutPreset::FullRect);
    center->set_mouse_filter(engine::MouseFilter::Ignore);
    auto* panel = center->make_child<engine::PanelContainer>("Panel");
    engine::StyleBoxFlat panel_box = box(PANEL, 28.0f, 4.0f, GOLD);
    panel_box.set_content_margin_all(28.0f);
    panel->set_style(panel_box);
    auto* column = panel->make_child<engine::VBoxContainer>("Rows");
    column->set_separation(10.0f);

    // The heading.
    engine::Label* title = make_label(*column, 44, Color::hex(CREAM));
    title->set_text(tr(TITLE));
    title->set_horizontal_alignment(engine::HAlign::Center);

    // The kind row: a badge and two chips of which one is pressed.
    auto* kinds = column->make_child<engine::HBoxContainer>("Kinds");
    kinds->set_separation(12.0f);
    kinds->make_child<Icon>("critter", Color::hex(GOLD))->set_custom_minimum_size({54, 54});
    auto group = std::make_shared<engine::ButtonGroup>();
    engine::StyleBoxFlat chip_on = box(CHIP_ON, 10.0f, 4.0f, CREAM);
    for (std::string_view k : KINDS) {
        const std::string label = k == "bug" ? tr("Bug") : tr("Idea");
        auto* chip =
            kinds->make_child<engine::Button>(label, std::string("Kind_") + std::string(k));
        chip->set_custom_minimum_size({184, 54});
        chip->set_font_size(26);
        chip->set_focus_mode(engine::FocusMode::All);
        chip->set_button_group(group);
        chip->set_style(engine::ButtonState::Pressed, chip_on);
        chip->set_style(engine::ButtonState::HoverPressed, chip_on);
        engine::Ref<ReportBox> self(this);
        const std::string id(k);
        // The chip that goes off signals too; only the one going on sets the kind, so the order of
        // the two signals does not matter.
        chip->toggled.connect(this, [self, id](bool on) {
            if (self && on) self->kind = id;
        });
        _kind_buttons[id] = chip;
    }

    // The note and its counter.
    auto* note = column->make_child<engine::TextEdit>("Note");
    note->set_custom_minimum_size({520, 170});
    note->set_font_size(24);
    note->set_wrap(true);
    note->set_placeholder(tr(PLACEHOLDER));
    note->text_changed.connect(this, [this] { apply_limit(); });
    _text = note;
    engine::Label* counter = make_label(*column, 20, Color::hex(COUNTER));
    counter->set_horizontal_alignment(engine::HAlign::Right);
    _counter = counter;

    // The send row: a badge, the hold button and its ring.
    auto* send_row = column->make_child<engine::HBoxContainer>("SendRow");
    send_row->set_separation(16.0f);
    send_row->make_child<Icon>("house", Color::hex("#06d6a0"))->set_custom_minimum_size({54, 54});
    auto* send = send_row->make_child<engine::Button>(tr(SEND), "Send");
    send->set_custom_minimum_size({380, 54});
    send->set_font_size(28);
    send->set_focus_mode(engine::FocusMode::All);
    // These only raise and drop a flag; process() counts the time, and also drops the flag when no
    // button is held any more.
    send->button_down.connect(this, [this] { holding_ = true; });
    send->button_up.connect(this, [this] { holding_ = false; });
    _send = send;
    auto* ring = send_row->make_child<HoldRing>("Ring");
    ring->set_custom_minimum_size({60, 60});
    _ring = ring;

    // The cancel row.
    auto* cancel_row = column->make_child<engine::HBoxContainer>("CancelRow");
    cancel_row->set_separation(16.0f);
    cancel_row->make_child<Icon>("quit", Color::hex("#8d99ae"))->set_custom_minimum_size({54, 54});
    auto* cancel_button = cancel_row->make_child<engine::Button>(tr("Cancel"), "Cancel");
    cancel_button->set_custom_minimum_size({380, 54});
    cancel_button->set_font_size(28);
    cancel_button->set_focus_mode(engine::FocusMode::All);
    cancel_button->pressed.connect(this, [this] { cancel(); });
    _cancel = cancel_button;

    // Focus moves between the parts.
    using engine::Side;
    engine::Button* bug = _kind_buttons["bug"].get();
    engine::Button* idea = _kind_buttons["idea"].get();
    bug->set_focus_neighbor(Side::Right, idea);
    bug->set_focus_neighbor(Side::Left, idea);
    idea->set_focus_neighbor(Side::Left, bug);
    idea->set_focus_neighbor(Side::Right, bug);
    bug->set_focus_neighbor(Side::Bottom, note);
    idea->set_focus_neighbor(Side::Bottom, note);
    note->set_focus_neighbor(Side::Top, bug);
    note->set_focus_neighbor(Side::Bottom, send);
    send->set_focus_neighbor(Side::Top, note);
    send->set_focus_neighbor(Side::Bottom, cancel_button);
    cancel_button->set_focus_neighbor(Side::Top, send);

    set_kind("bug");
    refresh_counter();
}

// ---- opening and closing ----

bool ReportBox::is_open() const { return visible(); }

// Refused while open, which keeps a note being written, and outside a tree or before setup. The
// picture is asked for first, then the fields are reset and the box is shown, still transparent,
// so it already takes input while the frame is being read.
void ReportBox::open() {
    if (is_open() || !built_ || !tree()) return;
    // The game as it is on screen now, before the window shows.
    begin_shot();
    // A fresh note of the kind "bug", the hold at rest.
    set_kind("bug");
    _text->set_text("");
    refresh_counter();
    reset_hold();
    show_send_ready();
    // Shown on top, first for input; the game paused.
    show();
    move_to_front();
    tree()->set_paused(true);
    // The pointer free to click, unless there is no display or the fingers have it.
    if (auto* window = tree()->find_server<engine::Window>();
        window && window->is_open() && !engine::os::is_headless() && !TouchControls::enabled) {
        // Remembered so that close() puts back the state found here, whether the pointer was
        // captured or free.
        mouse_was_captured_ = window->mouse_captured();
        window->set_mouse_captured(false);
    }
    _text->grab_focus();
    if (Game* game = Game::get()) game->play_sfx("pop", std::nullopt, 0.8f);
}

void ReportBox::close() {
    if (!is_open()) return;
    hide();
    if (tree()) tree()->set_paused(false);
    reset_hold();
    screenshot_.clear();
    // Ends the wait for a picture: await_shot() stops at its next step when it sees the flag down.
    // The box is made opaque again here too, as it would otherwise stay transparent until then.
    shot_pending_ = false;
    set_modulate(engine::colors::WHITE);
    if (auto* window = tree() ? tree()->find_server<engine::Window>() : nullptr;
        window && window->is_open() && !engine::os::is_headless() && !TouchControls::enabled)
        window->set_mouse_captured(mouse_was_captured_);
}

void ReportBox::cancel() {
    if (!is_open()) return;
    if (sending_) {
        // The report being sent is dropped: neither confirmed nor queued.
        if (http_) http_->cancel();
        // Cleared before the box closes so that exit_tree() does not put the dropped report into
        // the queue; close() alone leaves both untouched.
        sending_ = false;
        *in_flight_ = Json();
    }
    close();
}

void ReportBox::reset_hold() {
    holding_ = false;
    hold_ = 0.0;
    if (_ring) _ring->set_progress(0.0f);
}

// Undoes the label and the disabled state that send_now() sets; needed on each opening and when a
// failed report could not be saved, so the note can be tried again.
void ReportBox::show_send_ready() {
    if (!_send) return;
    _send->set_text(tr(SEND));
    _send->set_disabled(false);
}

// ---- the screenshot ----

void ReportBox::begin_shot() {
    screenshot_.clear();
    shot_pending_ = false;
    engine::Window* window = tree()->find_server<engine::Window>();
    // Without an open window or a display there is no frame to read; the box stays opaque and the
    // report goes without a picture.
    if (!window || !window->is_open() || engine::os::is_headless()) return;
    // The box stays see-through until the frame it asks for has been read back.
    window->request_capture();
    shot_pending_ = true;
    // Marks the request, so that await_shot() can tell a new frame from one captured for an
    // earlier note.
    shot_frame_ = tree()->process_frames();
    set_modulate(engine::colors::TRANSPARENT);
    run(await_shot());
}

engine::Task<> ReportBox::await_shot() {
    for (int i = 0; i < SHOT_FRAMES && shot_pending_; ++i) {
        co_await tree()->frame_drawn();
        engine::Window* window = tree()->find_server<engine::Window>();
        if (!window || !shot_pending_) break;
        // Waits on while the capture is outstanding or the last one is older than the request:
        // with a request at frame 200, a capture of frame 150 is passed over and one of 200 or
        // later is used.
        if (window->capture_pending() || window->last_capture_frame() < shot_frame_) continue;
        screenshot_ = shot_jpeg(window->last_capture());
        break;
    }
    shot_pending_ = false;
    set_modulate(engine::colors::WHITE);
}

std::vector<uint8_t> ReportBox::shot_jpeg(const engine::Image& frame) {
    // An empty result means no picture, and send_now() then leaves the field out of the report.
    // The size limit also gives the grid below at least one pixel per sample.
    if (frame.empty() || frame.width() < SHOT_MIN || frame.height() < SHOT_MIN) return {};
    // A black frame (nothing drawn yet) is no picture.
    bool lit = false;
    for (int gy = 0; gy < BLACK_GRID && !lit; ++gy) {
        for (int gx = 0; gx < BLACK_GRID && !lit; ++gx) {
            // Samples the middle of each grid cell: at 1280 px wide the columns are 80, 240 and so
            // on to 1200. The last one lies at 7.5 / 8 of the size, so x and y stay inside the
            // frame.
            const int x = static_cast<int>((gx + 0.5) * frame.width() / BLACK_GRID);
            const int y = static_cast<int>((gy + 0.5) * frame.height() / BLACK_GRID);
            const Color c = frame.get_pixel(x, y);
            // The three channels are added up: 0.02 in each makes 0.06 and counts as lit, 0.01 in
            // each makes 0.03 and does not. One lit sample is enough and ends both loops.
            lit = c.r + c.g + c.b > BLACK_LIMIT;
        }
    }
    if (!lit) return {};
    engine::Image shot = frame;
    // Only shrinks, keeping the proportions: a frame twice SHOT_WIDTH wide and 1000 px high
    // becomes 500 px high. A very flat frame still keeps one row.
    if (shot.width() > SHOT_WIDTH) {
        const int height = std::max(
            1, static_cast<int>(std::lround(double(shot.height()) * SHOT_WIDTH / shot.width())));
        shot.resize(SHOT_WIDTH, height, engine::Image::Interpolation::Bilinear);
    }
    return engine::io::encode_jpeg(shot, static_cast<int>(std::lround(SHOT_QUALITY * 100.0)));
}

// ---- the note ----

void ReportBox::set_kind(std::string_view k) {
    // A kind not in KINDS turns into "bug", so no unknown one gets into the report through here.
    // The chips are then set without signals, as kind is already right.
    kind = std::find(KINDS.begin(), KINDS.end(), k) != KINDS.end() ? std::string(k) : "bug";
    for (auto& [id, chip] : _kind_buttons)
        if (chip) chip->set_pressed_no_signal(id == kind);
}

void ReportBox::set_text(std::string_view s) {
    if (!_text) return;
    _text->set_text(s);
    apply_limit();
}

// Without surrounding blanks, so a note of spaces only counts as empty and can be neither held to
// send nor sent.
std::string ReportBox::text() const { return _text ? trim(_text->text()) : std::string(); }

// Runs on every change of the note. Cutting sets the text again, but by then it is within the
// limit, so a call raised by that change just refreshes the counter.
void ReportBox::apply_limit() {
    if (_text && _text->length() > static_cast<size_t>(MAX_CHARS)) {
        // Cut by characters, never inside one; the caret to the end.
        _text->set_text(engine::utf8::cut(_text->text(), MAX_CHARS));
        _text->set_caret(_text->length());
    }
    refresh_counter();
}

void ReportBox::refresh_counter() {
    if (!_counter) return;
    const int n = _text ? static_cast<int>(_text->length()) : 0;
    _counter->set_text(engine::format("%d/%d", {n, MAX_CHARS}));
}

// ---- the report ----

PetPawn* ReportBox::player_pet() const {
    // The pet given at setup may be gone or never have been set; the first pawn of the current
    // scene then stands in, if the scene is a Backyard.
    if (PetPawn* pet = pawn.get()) return pet;
    auto* world = tree() ? dynamic_cast<Backyard*>(tree()->current_scene()) : nullptr;
    return world && !world->pawns.empty() ? world->pawns[0].get() : nullptr;
}

// Facts that need a game, a pet or a tree have a fallback, such as an empty string, 0 or
// "backyard", so the report keeps the same keys whatever is there at the time.
Json ReportBox::build_report() const {
    Game* game = Game::get();
    PetPawn* pet = player_pet();
    Json context = Json::object();
    context["version"] = version_text();
    context["platform"] = engine::utf8::lower(engine::os::os_name());
    context["lang"] = I18n::get() ? I18n::get()->language() : std::string("en");
    context["map"] = game && !game->map_id.empty() ? game->map_id : std::string("backyard");
    context["species"] = pet ? ej::text(pet->species(), "id") : std::string();
    std::string stage;
    if (pet)
        if (auto* stages = pet->get_component_as<StageName>("life_stage"))
            stage = stages->current_stage_id();
    context["stage"] = stage;
    context["bones"] = game ? game->bones : 0;
    const Json identity = game ? ej::object(game->extra(), OnlineSystem::SAVE_KEY) : Json::object();
    context["nickname"] = ej::text(identity, "nickname");
    context["player_id"] = ej::text(identity, "player_id");
    const glm::vec3 at = pet ? pet->global_position() : glm::vec3(0.0f);
    context["pos"] = Json::array({tenth(at.x), tenth(at.y), tenth(at.z)});
    context["fps"] = tree() ? tree()->server<engine::FrameRateMeter>().frames_last_second() : 0;
    engine::Node* scene = tree() ? tree()->current_scene() : nullptr;
    context["scene"] = scene ? scene->name() : std::string();
    std::string time;
    if (tree())
        if (auto* clock = dynamic_cast<ClockText*>(tree()->first_node_in_group("day_night")))
            time = clock->clock_text();
    context["time"] = time;

    Json body = Json::object();
    body["kind"] = kind;
    body["text"] = engine::utf8::cut(text(), MAX_CHARS);
    body["context"] = std::move(context);
    return body;
}

std::string ReportBox::resolve_url() const {
    // The first address that is not blank wins: the one set on this box, then the online system's,
    // then the data file's, which is read just when both others are empty. Trailing slashes go,
    // because post() appends API to the result.
    std::string url = trim(server_url);
    if (url.empty() && tree())
        if (auto* online =
                dynamic_cast<OnlineSystem*>(tree()->first_node_in_group("online_system")))
            url = trim(online->server_url);
    if (url.empty()) {
        std::optional<Json> data = Registry::_read_json(DATA_PATH);
        if (data) url = trim(ej::text(*data, "url"));
    }
    return without_trailing_slashes(url);
}

// ---- sending ----

bool ReportBox::send_now() {
    // Refused while a request is out, while hidden, and for an empty note.
    if (sending_ || flushing_ || !is_open()) return false;
    Json body = build_report();
    if (ej::text(body, "text").empty()) return false;
    // queue_report() and exit_tree() take this field out again, so a queued report goes out
    // without its picture.
    if (!screenshot_.empty()) body["screenshot"] = engine::io::base64_encode(screenshot_);
    *last_sent_ = body;
    const bool posted = post(body, [this](ReportOutcome outcome) {
        sending_ = false;
        // Taken out of the member before anything else, so a scene change from here on finds no
        // report in flight to queue a second time.
        Json report = std::move(*in_flight_);
        *in_flight_ = Json();
        if (outcome == ReportOutcome::Delivered) {
            ++sent_ok;
            close();
            if (Game* game = Game::get()) game->say(tr(THANKS), Color::hex(THANKS_COLOR));
            return;
        }
        // queue_report() closes the window itself when it succeeds. When it fails the window stays
        // open with the note, and the button is made usable again.
        if (!queue_report(report)) show_send_ready();
    });
    if (!posted) return queue_report(body);
    // Set once post() has accepted the request, along with the copy that exit_tree() needs. The
    // handler clears both and so has to run after post() has returned.
    sending_ = true;
    *in_flight_ = body;
    // The button says so while the reply is awaited.
    _send->set_text(tr(SENDING));
    _send->set_disabled(true);
    return true;
}

// True means done will be called with the outcome; false means it will not, and the caller does
// the follow-up itself: send_now() queues the report, flush_next() lowers flushing_.
bool ReportBox::post(const Json& body, Done done) {
    const std::string url = resolve_url();
    if (url.empty() || !http_ || !is_inside_tree()) return false;
    std::string address = url;
    address += API;
    engine::net::SendError error = http_->post_json(
        address, ej::dump_compact(body), [url, done](const engine::net::HttpReply& reply) {
            const int result = static_cast<int>(reply.result);
            ReportOutcome outcome = board::report_outcome(result, reply.status, reply.body);
            if (outcome != ReportOutcome::Delivered)
                engine::console::log(
                    engine::console::Level::Warn, "Report",
                    engine::format("%s answered result=%d code=%d", {url, result, reply.status}));
            done(outcome);
        });
    if (error != engine::net::SendError::None) {
        engine::console::log(
            engine::console::Level::Warn, "Report",
            engine::format("could not send to %s (error %d)", {url, static_cast<int>(error)}));
        return false;
    }
    return true;
}

bool ReportBox::queue_report(const Json& body) {
    Json entry = body;
    if (entry.is_object()) entry.erase("screenshot");
    // A queue file that is no list is set aside, never written over.
    Json queue = Json::array();
    // No file means a new list. One that does not parse has to be out of the way first; if it
    // cannot be moved, the report is refused so that the old contents stay.
    if (std::optional<std::string> old = engine::io::read_file(pending_path())) {
        if (std::optional<Json> parsed = board::parse_queue(*old)) {
            queue = std::move(*parsed);
        } else if (!engine::io::move_to_free_name(pending_path(),
                                                  pending_path().string() + ".bad")) {
            engine::console::log(engine::console::Level::Warn, "Report",
                                 engine::format("could not set aside %s", {PENDING_FILE}));
            if (Game* game = Game::get()) game->say(tr(NOT_SAVED), Color::hex(FAILED_COLOR));
            return false;
        }
    }
    queue.push_back(std::move(entry));
    if (!write_queue(queue)) {
        engine::console::log(engine::console::Level::Warn, "Report",
                             engine::format("could not write %s", {PENDING_FILE}));
        if (Game* game = Game::get()) game->say(tr(NOT_SAVED), Color::hex(FAILED_COLOR));
        return false;
    }
    // Only after the write has succeeded: on a failure above, the window stays open with the note
    // still in it.
    close();
    if (Game* game = Game::get()) game->say(tr(QUEUED), Color::hex(QUEUED_COLOR));
    return true;
}

bool ReportBox::write_queue(const Json& queue) const {
    if (queue.empty()) return engine::io::remove_file(pending_path());
    return engine::io::write_file_atomic(pending_path(), ej::dump_compact(queue));
}

Json ReportBox::pending() const {
    std::optional<std::string> text = engine::io::read_file(pending_path());
    if (!text) return Json::array();
    return board::parse_queue(*text).value_or(Json::array());
}

void ReportBox::flush_pending() {
    // There is one request node: the queue is not started during a send, and send_now() refuses
    // while the queue is going out.
    if (sending_ || flushing_ || !is_inside_tree()) return;
    flush_next();
}

void ReportBox::flush_next() {
    // Entries that are no record are dropped at once.
    Json queue = pending();
    bool dropped = false;
    while (!queue.empty() && !queue[0].is_object()) {
        queue.erase(queue.begin());
        dropped = true;
    }
    if (dropped) write_queue(queue);
    if (queue.empty()) {
        flushing_ = false;
        return;
    }
    // Stays up from one entry to the next and comes down when the queue is empty, an outcome is
    // Temporary or nothing could be posted.
    flushing_ = true;
    const bool posted = post(queue[0], [this](ReportOutcome outcome) {
        if (outcome == ReportOutcome::Temporary) {
            // The rest waits for the next scene load.
            flushing_ = false;
            return;
        }
        // Delivered, or refused for good (sending it again would only block the rest).
        if (outcome == ReportOutcome::Rejected)
            engine::console::log(engine::console::Level::Warn, "Report",
                                 "the server refused a queued report; it is dropped");
        // The entry leaves the file only now, after the verdict, so a game closed while waiting
        // sends it again next time. With three queued, the first delivered and the second
        // Temporary, two stay in the file.
        Json now = pending();
        if (!now.empty()) now.erase(now.begin());
        write_queue(now);
        flush_next();
    });
    if (!posted) flushing_ = false;
}

// ---- input ----

void ReportBox::unhandled_input(const engine::InputEvent& event) {
    // N then B within 1.5 s opens the window, while hidden and the game runs.
    if (event.type != engine::InputType::Key || !event.pressed || event.echo) return;
    if (is_open() || !built_ || !tree() || tree()->paused()) return;
    const uint64_t now = engine::os::ticks_msec();
    if (event.key == static_cast<int>(engine::Key::N)) {
        // Each N starts the time again: with 1.5 s allowed, N at 10.0 s and B at 11.4 s open the
        // window, B at 11.6 s does not. Other keys pressed in between do not matter.
        last_n_msec_ = now;
        n_seen_ = true;
    } else if (event.key == static_cast<int>(engine::Key::B) && n_seen_ &&
               now - last_n_msec_ <= static_cast<uint64_t>(COMBO_SECONDS * 1000.0)) {
        // One N opens the window once; after closing it the next B needs a new N.
        n_seen_ = false;
        open();
        tree()->set_input_as_handled();
    }
}

void ReportBox::input(const engine::InputEvent& event) {
    // While open, cancel and the pause buttons close it before the pause menu sees them.
    if (!is_open() || event.echo || !tree()) return;
    engine::InputMap& map = engine::InputMap::of(*tree());
    bool closing = map.has_action("ui_cancel") && map.is_action_pressed(event, "ui_cancel");
    for (std::string_view action : PAUSE_ACTIONS)
        closing = closing || (map.has_action(action) && map.is_action_pressed(event, action));
    if (!closing) return;
    // cancel() and not close(), so a report still being sent is dropped with the window.
    cancel();
    tree()->set_input_as_handled();
}

// ---- every frame ----

void ReportBox::process(double dt) {
    if (!is_open() || !tree()) return;
    // The hold ends with the send button's release, or when nothing holds it down.
    auto* ui = tree()->find_server<engine::UiServer>();
    engine::InputMap& map = engine::InputMap::of(*tree());
    const bool pressing =
        (ui && ui->is_mouse_button_pressed(1)) || map.is_action_pressed("ui_accept");
    if (holding_ && !pressing) holding_ = false;
    const bool held = holding_ && !sending_ && !flushing_ && !text().empty();
    if (held) {
        hold_ += dt;
        if (hold_ >= HOLD_SECONDS) {
            hold_ = 0.0;
            // Lowered before sending, so one hold sends once; another try needs a new press of the
            // button.
            holding_ = false;
            send_now();
        }
    } else {
        hold_ = std::max(0.0, hold_ - 3.0 * dt);
    }
    if (_ring) _ring->set_progress(static_cast<float>(hold_ / HOLD_SECONDS));
}

void ReportBox::exit_tree() {
    // A report still on its way is kept in the queue; an open window lets the game go on.
    if (sending_ && in_flight_->is_object()) {
        Json entry = *in_flight_;
        entry.erase("screenshot");
        Json queue = pending();
        queue.push_back(std::move(entry));
        write_queue(queue);
    }
    sending_ = false;
    flushing_ = false;
    // The pause belongs to the tree and outlasts the box; without this the game would stay paused
    // with no box left to end it.
    if (is_open() && tree()) tree()->set_paused(false);
}

}  // namespace grivvy

GRIVVY_PLUGIN(grivvy::ReportBox);
