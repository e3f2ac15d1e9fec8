#pragma once
#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/color.h"
#include "engine/ui/control.h"
#include "game/core/records.h"

namespace engine {
class Button;
class ColorRect;
class Label;
class VBoxContainer;
}  // namespace engine

namespace grivvy {

class HoldRing;
class TitleBackdrop;

/// The title screen, the game's first scene ("scenes/title"): where to play, the language,
/// play, start over with a held button, quit, over an animated drawn backdrop. Development and
/// self-check arguments skip it straight to the main scene. Nothing leads back to it in play.
class Title : public engine::Control {
  public:
    /// The scene the title starts.
    static constexpr std::string_view MAIN_SCENE = "scenes/main";
    /// The title's own scene name.
    static constexpr std::string_view SCENE = "scenes/title";
    /// How long New game must be held (s).
    static constexpr double HOLD_SECONDS = 3.0;
    static constexpr std::array<std::string_view, 3> SKIP_FLAGS{"--autotest", "--skip-title",
                                                                "--fresh"};
    static constexpr std::array<std::string_view, 4> SKIP_PREFIXES{
        "--map=", "--players=", "--species=", "--time="};
    /// The picture the title takes of itself, and when (s after start-up).
    static constexpr std::string_view SHOT_FLAG = "--title-shot";
    static constexpr std::string_view SHOTS_FOLDER = "autotest_out";
    static constexpr double SHOT_DELAY = 1.2;

    struct MapRow {
        std::string_view id, icon;
    };
    static constexpr std::array<MapRow, 2> MAPS{{{"backyard", "house"}, {"pimbora", "town"}}};
    struct LangRow {
        std::string_view code, chip, icon;
    };
    static constexpr std::array<LangRow, 2> LANGS{
        {{"pt_BR", "Português", "flag_br"}, {"en", "English", "flag_en"}}};
    static inline const engine::Color COL_PLAY = engine::Color::hex("#2fbf71");
    static inline const engine::Color COL_NEW = engine::Color::hex("#ff8a3d");
    static inline const engine::Color COL_CHIP = engine::Color::hex("#3d8fe0");
    static inline const engine::Color COL_QUIT = engine::Color::hex("#8d7f9e");

    Title();
    ~Title() override;

    // ---- rules ----
    /// False with "--title-shot"; else true when an argument is one of `SKIP_FLAGS` or begins
    /// with one of `SKIP_PREFIXES`.
    static bool should_skip(const std::vector<std::string>& args);
    /// Trimmed and lower-cased; "" and "backyard" give "backyard", another id itself when its
    /// folder data/maps/<id> exists, else "backyard".
    static std::string normalize_map(std::string_view map);
    /// The first "--title-map=" value, else the settings' "map", normalized.
    static std::string initial_map(const std::vector<std::string>& args, const Json& settings);
    /// New game and start over: progress cleared, the settings kept, saved.
    static void clear_progress();
    /// "Backyard", "Pimbora" (translated), else the id in capitalised words.
    static std::string map_label(std::string_view map);

    // ---- what the buttons do ----
    /// Stores the map in `Game.map_id` and the settings (no save).
    void apply_map(std::string_view map);
    /// Stores the map and saves; in the tree, once: the busy overlay, a fanfare and, two
    /// frames later, the main scene.
    void start_game(std::string_view map);
    void start_new_game();
    void choose_map(std::string_view map);
    /// Another language than the current one reloads the title in it, that chip focused.
    void choose_language(std::string_view code);

    /// Builds the screen (also on a title outside the tree).
    void build_ui();

    // ---- read by the checks and tests ----
    std::string map_choice = "backyard";
    engine::Ref<engine::Button> play_button, new_button, quit_button;
    std::map<std::string, engine::Ref<engine::Button>, std::less<>> map_buttons, lang_buttons;
    engine::Ref<HoldRing> new_ring;
    engine::Ref<engine::Label> hint, busy_label;
    engine::Ref<engine::ColorRect> busy;
    /// The column of buttons, and what holds it with the name (scaled down to fit).
    engine::Ref<engine::VBoxContainer> column;
    engine::Ref<engine::Control> stage;
    bool _starting = false;
    /// Seconds New game has been held.
    double hold() const { return hold_; }

  protected:
    void enter_tree() override;
    void process(double dt) override;

  private:
    void build_heading();
    void build_column();
    void build_busy();
    engine::Label* screen_label(engine::Control& parent, std::string text, int size,
                                engine::Color color);
    void focus_first(std::string focus);
    void update_hold(double dt);
    /// Scales the stage so the column's foot stays on screen.
    void fit_stage();
    engine::Task<> change_after_frames();
    engine::Task<> take_picture();

    engine::Ref<TitleBackdrop> backdrop_;
    engine::Ref<engine::Label> name_;
    double t_ = 0.0;
    double hold_ = 0.0;
    bool mouse_on_new_ = false;
    bool built_ = false;
};

}  // namespace grivvy
