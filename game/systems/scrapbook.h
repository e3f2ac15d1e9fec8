#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/node.h"
#include "engine/core/task.h"
#include "game/core/records.h"
#include "game/world/world_hooks.h"

namespace engine {
class ColorRect;
class Image;
class SceneTree;
class Tween;
class Viewport;
}  // namespace engine

namespace grivvy {

class Backyard;
class PetPawn;

/// The album viewer as the scrapbook system reaches it: the first member of
/// "scrapbook_viewer" (a HUD widget).
class AlbumViewer {
  public:
    virtual ~AlbumViewer() = default;
    /// Whether the album shows.
    virtual bool is_open() const = 0;
    /// Shows the album on its last page.
    virtual void open_book() = 0;
};

/// The scrapbook: photos of the game. A tap of a player's photo button photographs that
/// player's own view with a sticker and a caption chosen from what the pet is doing; a few
/// curated game events take an automatic photo of player 1's pet. Every photo is an entry of
/// the save section "scrapbook" and, when a picture could be captured, a PNG in the per-user
/// folder. A hold of the photo button or the scrapbook button opens the album viewer.
/// Member of "scrapbook_system"; it stops while the game is paused.
class Scrapbook : public engine::Node, public AttachesToWorld {
  public:
    static constexpr std::string_view GROUP = "scrapbook_system";
    static constexpr std::string_view VIEWER_GROUP = "scrapbook_viewer";
    /// The sticker keys (translation keys; the last takes the species name).
    static constexpr std::array<std::string_view, 7> STICKERS{
        "LEGENDARY FLOP", "Napping", "Zoomies!", "Fetch!", "Splash!", "Playing", "Best %s Ever"};
    /// The caption keys (translation keys).
    static constexpr std::array<std::string_view, 14> CAPTIONS{
        "The flop of the century.",
        "Sweet dreams.",
        "Gone at top speed!",
        "Look what I found!",
        "Splish splash!",
        "Silly moment.",
        "Just being awesome.",
        "We built the %s!",
        "Buried treasure: %s!",
        "Got it back from the magpie!",
        "Chickens all home!",
        "Big day: %s!",
        "Growing up!",
        "A day to remember.",
    };
    /// Where photos are written, in the per-user folder.
    static constexpr std::string_view DIR = "scrapbook";
    /// Least time between the starts of two automatic photos (ms).
    static constexpr int64_t AUTO_GAP_MS = 20000;
    /// Automatic entries after which no more automatic photos are taken.
    static constexpr int MAX_AUTO = 30;
    /// Manual entries kept; older ones are dropped with their files.
    static constexpr int MAX_MANUAL = 120;
    /// Holding the photo button this long opens the album instead of taking a photo (s).
    static constexpr double HOLD_BOOK_SEC = 0.6;
    /// Time from a curated event to its automatic photo (s).
    static constexpr double AUTO_DELAY = 0.4;
    /// A ragdoll faster than this makes a flop photo (m/s).
    static constexpr float FLOP_SPEED = 3.0f;
    /// Photos wider than this are scaled down to it before encoding (px).
    static constexpr int MAX_WIDTH = 1280;
    /// The flash overlay's 2D layer (above the HUD) and its fade (s).
    static constexpr int FLASH_LAYER = 50;
    static constexpr double FLASH_FADE = 0.35;
    static constexpr float FLASH_MANUAL = 0.9f, FLASH_AUTO = 0.45f;
    static constexpr std::string_view NOTE_NO_IMAGE = "no image (headless/empty viewport)";
    static constexpr std::string_view NOTE_SAVE_FAILED = "save failed";

    Scrapbook();
    ~Scrapbook() override;

    engine::Ref<Backyard> world;  ///< the world given to `attach`
    /// The millisecond clock at the start of the last automatic photo.
    int64_t _last_auto_ms = -AUTO_GAP_MS;
    /// Player index to the seconds the photo button has been held.
    std::map<int, double> _hold;
    /// Player index to whether this hold already opened the album.
    std::map<int, bool> _hold_fired;
    bool _busy = false;  ///< an automatic photo is under way
    /// The white flash overlay (transparent at rest).
    engine::Ref<engine::ColorRect> _flash;
    /// The `file` texts of the PNGs written during this scene.
    std::vector<std::string> session_files;

    /// Keeps the world, joins the group, adds the actions, prepares the save section, listens
    /// to the game events and builds the flash overlay.
    void attach(Backyard& world) override;
    /// Adds "photo" (P, D-pad left, with pad copies for players 2 to 4) and "scrapbook" (B,
    /// player 1 only), each only when missing.
    static void add_actions(engine::SceneTree& tree);

    /// The live saved list of entries (an empty one when the section has none).
    const Json& entries() const;
    /// Takes a photo of `pet` (player 1's pet when null); it completes after the next drawn
    /// frame with the new entry (null when the system or the world went away meanwhile). An
    /// empty caption takes the sticker's own.
    engine::Task<Json> take_photo(PetPawn* pet, std::string caption = "", bool automatic = false,
                                  std::string caption_arg = "");
    /// The sticker key for what the pet is doing now.
    std::string sticker_for(const PetPawn& pet) const;
    /// The translated key; when the translation holds "%s" it is filled with the translated
    /// argument.
    static std::string label_text(std::string_view key, std::string_view arg = "");
    static std::string sticker_text(const Json& entry);
    static std::string caption_text(const Json& entry);
    /// Whether a game event takes an automatic photo.
    static bool is_curated(std::string_view event_name);
    /// The automatic entries in the save.
    int auto_count() const;

  protected:
    void process(double dt) override;

  private:
    struct Moment {
        std::string caption, arg;
    };
    /// The caption and argument of a curated event.
    static Moment moment_of(std::string_view event_name, const Json& data);
    void build_flash();
    void on_game_event(const std::string& event_name, const Json& data);
    engine::Task<> auto_photo(Moment moment);
    engine::Task<> manual_photo(engine::Ref<PetPawn> pet);
    /// The view that shows `pet` now.
    engine::Viewport* view_for(PetPawn* pet) const;
    /// Writes the picture (taken at `time`) as a PNG of its own; the entry's `file`, or ""
    /// when writing failed.
    std::string write_photo(engine::Image& picture, const std::string& time);
    void append(Json entry);
    void flash(float strength);
    AlbumViewer* viewer() const;

    std::shared_ptr<engine::Tween> flash_tween_;
};

}  // namespace grivvy
