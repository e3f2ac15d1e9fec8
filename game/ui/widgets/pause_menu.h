#pragma once
#include <array>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/ui/control.h"
#include "game/core/records.h"
#include "game/ui/hud_widget.h"
#include "game/ui/pause_menu_hooks.h"

namespace engine {
class Button;
class CheckButton;
class HSlider;
class Label;
class PanelContainer;
}  // namespace engine

namespace grivvy {

class HoldRing;

/// The pause menu, a HUD widget ("PauseMenu"): it pauses the game and shows the player's
/// settings (music and sound levels, critters, sneaky birds, big text, sharing, language), a
/// row that opens the report box, start over and quit. It owns the settings record, the save
/// section "settings", writes it whole on every close and applies it to the audio, the window
/// and `Game::borrowers_enabled`. It keeps running while the tree is paused.
class PauseMenu : public engine::Control, public HudWidget, public PauseMenuHooks {
  public:
    /// How long "Hold to start over" must be held (s).
    static constexpr double HOLD_SECONDS = 3.0;
    /// How long the share toggle must be held to switch sharing on (s).
    static constexpr double SHARE_HOLD_SECONDS = 1.0;
    /// The actions that open and close the menu.
    static constexpr std::array<std::string_view, 4> PAUSE_ACTIONS{"pause", "p2_pause", "p3_pause",
                                                                   "p4_pause"};
    /// Draws above the other widgets.
    static constexpr int DRAW_ORDER = 50;
    /// The sibling the report row opens.
    static constexpr std::string_view REPORT_BOX = "ReportBox";

    PauseMenu();
    ~PauseMenu() override;

    void setup(HudHost& hud) override;

    bool is_open() const override { return visible(); }
    /// Shows the menu on top, pauses the tree, frees the pointer, focuses "Keep playing!".
    void open() override;
    /// Hides it, unpauses, writes the settings into the save and saves, captures the pointer.
    void close() override;
    void toggle();
    /// Closes, then opens the report box when there is one.
    void open_report() override;
    /// Stores a setting with its knock-on rules, applies the settings and updates the controls.
    void set_setting(const std::string& key, const Json& value);
    /// Another language than the current one: closes (saving) and reloads the scene in it.
    void choose_language(std::string_view code);
    /// Applying the settings: sound, music, the borrowers when asked, the text size.
    void _apply(bool apply_borrowers);
    /// The music player's level the settings ask for (dB).
    float music_db() const;

    // ---- read and driven by the checks and tests ----
    /// The record being edited (a JSON object).
    Json& settings() { return *settings_; }
    const Json& settings() const { return *settings_; }
    std::map<std::string, engine::Ref<engine::Button>, std::less<>> lang_buttons;
    std::map<std::string, engine::Ref<engine::HSlider>, std::less<>> sliders;
    std::map<std::string, engine::Ref<engine::CheckButton>, std::less<>> toggles;
    engine::Ref<engine::CheckButton> _share;
    engine::Ref<engine::Label> _share_sub;
    engine::Ref<HoldRing> _share_ring;
    bool _share_down = false;
    engine::Ref<engine::Button> _report;
    engine::Ref<engine::Button> keep_playing, restart_button, quit_button;
    engine::Ref<HoldRing> restart_ring;
    engine::Ref<engine::PanelContainer> panel;
    double restart_hold() const { return restart_t_; }
    double share_hold() const { return share_t_; }

    // ---- PauseMenuHooks: the same members, for the sharing and report checks ----
    Json& menu_settings() override { return settings(); }
    engine::Button* share_toggle() override;
    engine::Label* share_sub() override;
    float share_ring_progress() const override;
    void set_share_down(bool down) override { _share_down = down; }
    engine::Button* report_row() override;

  protected:
    void input(const engine::InputEvent& event) override;
    void process(double dt) override;

  private:
    void build_window();
    void build_rows(engine::Control& column);
    /// The controls and their texts from `settings`, handlers silenced.
    void update_controls();
    void on_share_pressed(bool on);
    /// Whether a pause press comes from a player in the game (a pad that never joined does not
    /// pause anyone's game).
    bool from_player(const engine::InputEvent& event) const;
    void hold_restart(double dt);
    void hold_share(double dt);
    void fit_window();
    void set_pointer_free(bool free);
    void reset_holds();

    std::unique_ptr<Json> settings_;
    engine::Ref<engine::Node> hud_;
    engine::Ref<engine::Label> heading_, music_label_, sound_label_, critter_label_;
    double restart_t_ = 0.0;
    bool mouse_on_restart_ = false;
    double share_t_ = 0.0;
    bool updating_ = false;
};

}  // namespace grivvy
