#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/image.h"
#include "engine/core/task.h"
#include "engine/ui/control.h"
#include "game/core/hooks.h"
#include "game/core/records.h"
#include "game/online/board_protocol.h"
#include "game/ui/hud_widget.h"

namespace engine {
class Button;
class Label;
class TextEdit;
namespace net {
class HttpRequest;
}
}  // namespace engine

namespace grivvy {

class HoldRing;
class PetPawn;

/// The window in which a player sends the family board a short note, a bug or an idea, with
/// a screenshot of the game and a record of its state. Opened with N then B or from the pause
/// menu's row; it pauses the game while open. A note that cannot be delivered waits in the
/// per-user queue `reports_pending.json` and is sent again at the next scene load.
class ReportBox : public engine::Control, public HudWidget, public MenuWindow {
  public:
    static constexpr std::string_view API = "/api/v1/report";
    static constexpr std::string_view DATA_PATH = "data/online.json";
    /// The queue, in the per-user folder.
    static constexpr std::string_view PENDING_FILE = "reports_pending.json";
    static constexpr int MAX_CHARS = 600;         ///< code points of a note
    static constexpr double COMBO_SECONDS = 1.5;  ///< from N to B at most
    static constexpr double HOLD_SECONDS = 1.0;   ///< holding "Hold to send"
    static constexpr double TIMEOUT_SECONDS = 8.0;
    static constexpr int SHOT_WIDTH = 640;       ///< px; wider pictures are scaled down
    static constexpr double SHOT_QUALITY = 0.6;  ///< JPEG quality, 0..1
    static constexpr std::array<std::string_view, 4> PAUSE_ACTIONS{"pause", "p2_pause", "p3_pause",
                                                                   "p4_pause"};
    static constexpr std::array<std::string_view, 2> KINDS{"bug", "idea"};

    ReportBox();
    ~ReportBox() override;

    /// The widget's set-up with player 1's pet: builds the hidden window, then, at the end of
    /// the frame, sends the queue again.
    void setup(engine::Ref<PetPawn> pawn);
    /// The HUD's set-up: its label maker, then `setup(hud.pawn)`.
    void setup(HudHost& hud) override;

    bool is_open() const;
    /// Takes the screenshot (of the game as it is on screen before the window shows), clears
    /// the note, shows the window on top and pauses the game.
    void open() override;
    void close();
    /// Drops a report being sent (neither confirmed nor queued), then closes.
    void cancel();
    /// "bug" or "idea" (anything else is "bug"); marks that chip alone pressed.
    void set_kind(std::string_view k);
    /// Puts a text into the note, cut to `MAX_CHARS` as typing is.
    void set_text(std::string_view s);
    /// The note, trimmed.
    std::string text() const;
    /// Sends the report; false while a request is in flight, the window is hidden, the note is
    /// empty, or when it could neither be posted nor queued.
    bool send_now();
    /// Sends the queue again, oldest first, until one fails.
    void flush_pending();
    /// A report is being sent, or the queue sent again.
    bool busy() const { return sending_ || flushing_; }
    /// The queue as its file holds it (empty when missing or not a list).
    Json pending() const;
    /// The report body without its screenshot.
    Json build_report() const;
    /// The server's base URL: `server_url`, else the online system's, else the data's.
    std::string resolve_url() const;

    /// The screenshot's JPEG bytes from a drawn frame: none when the frame is missing,
    /// smaller than 8 px either way or black; scaled to `SHOT_WIDTH` when wider.
    static std::vector<uint8_t> shot_jpeg(const engine::Image& frame);

    engine::Ref<PetPawn> pawn;
    /// A base URL over every other (the self-check sets it); "" by default.
    std::string server_url;
    std::string kind = "bug";
    /// The last body handed to sending (null before the first).
    const Json& last_sent() const { return *last_sent_; }
    int sent_ok = 0;  ///< reports delivered in this scene
    /// Makes the window's labels (the HUD's label maker); plain labels when empty.
    std::function<engine::Label*(engine::Control& parent, int size, engine::Color color)>
        label_maker;

    // The window's parts.
    std::map<std::string, engine::Ref<engine::Button>, std::less<>> _kind_buttons;
    engine::Ref<engine::TextEdit> _text;
    engine::Ref<engine::Label> _counter;
    engine::Ref<HoldRing> _ring;
    engine::Ref<engine::Button> _send;
    engine::Ref<engine::Button> _cancel;

  protected:
    void input(const engine::InputEvent& event) override;
    void unhandled_input(const engine::InputEvent& event) override;
    void process(double dt) override;
    void exit_tree() override;

  private:
    using Done = std::function<void(board::ReportOutcome)>;

    void build_window();
    engine::Label* make_label(engine::Control& parent, int size, engine::Color color);
    void apply_limit();
    void refresh_counter();
    void reset_hold();
    void show_send_ready();
    void begin_shot();
    engine::Task<> await_shot();
    /// Posts one body; false when it cannot be posted at all.
    bool post(const Json& body, Done done);
    /// Appends the body (without its screenshot) to the queue; false when the file could not
    /// be written.
    bool queue_report(const Json& body);
    bool write_queue(const Json& queue) const;
    void flush_next();
    PetPawn* player_pet() const;

    engine::Ref<engine::net::HttpRequest> http_;
    bool sending_ = false;   ///< a fresh report is in flight
    bool flushing_ = false;  ///< the queue is being sent again
    std::unique_ptr<Json> last_sent_;
    std::unique_ptr<Json> in_flight_;  ///< the fresh report in flight (null when none)
    std::vector<uint8_t> screenshot_;
    bool shot_pending_ = false;
    uint64_t shot_frame_ = 0;
    bool mouse_was_captured_ = false;
    uint64_t last_n_msec_ = 0;
    bool n_seen_ = false;
    bool holding_ = false;
    double hold_ = 0.0;  ///< s
    bool built_ = false;
};

}  // namespace grivvy
