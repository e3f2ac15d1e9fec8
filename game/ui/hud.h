#pragma once
#include <string>
#include <vector>

#include "engine/ui/canvas_layer.h"
#include "engine/ui/control.h"
#include "game/ui/hud_widget.h"
#include "game/ui/player_pane.h"
#include "game/world/world_hooks.h"

namespace engine {
class GridContainer;
class Label;
class ProgressBar;
}  // namespace engine

namespace grivvy {

class DaresPanel;
class HelpCard;
class NeedIcon;
class ToastColumn;
class TuningPanel;
class WishesPanel;

/// The heads-up display of the main scene, a 2D layer over the 3D view and the split views.
/// For player 1 it shows the bones, the tail-wag bar with the need icon, the dares, the wishes,
/// the toasts and the help card; for every player a pane with that player's hint and charge
/// bar. It hosts the HUD widgets of game/ui/widgets, owns the feel-tuning panel and the held
/// reset key. It follows the game state's signals, never its events, and polls the pets every
/// frame; it stops while the game is paused. Member of "hud".
class Hud : public engine::CanvasLayer, public HudScript, public HudHost {
  public:
    static constexpr std::string_view WIDGETS_FOLDER = "game/ui/widgets";
    /// How long the help card shows by itself on the first start (s).
    static constexpr double HELP_AUTO = 10.0;
    /// How long "reset_save" must be held to start over (s).
    static constexpr double RESET_HOLD = 3.0;
    static constexpr float MARGIN = 16.0f;  ///< px from the screen's edges

    Hud();
    ~Hud() override;

    /// Builds the HUD for player 1's pet; called once by the world after the HUD entered.
    void setup(engine::Ref<PetPawn> p) override;
    Backyard* world() const override;

    /// Shows or hides the help card; `by_player` false shows it without the full dares list.
    void set_help(bool on, bool by_player = true);
    /// Rows in the dares panel now (open and done).
    int dare_rows_shown() const;
    int toast_count() const;
    /// The text of toast `i` (0 is the newest); empty past the end.
    std::string toast_text(int i) const;
    void clear_toasts();
    /// The kind of player 1's need icon while it shows, else "".
    std::string need_icon_kind() const;
    /// Whether the help card is open by the player (not the first-start showing).
    bool help_full() const { return help_full_; }
    /// Seconds left of the first-start showing of the help card (0 for none).
    double help_countdown() const { return help_countdown_; }
    /// Seconds "reset_save" has been held.
    double reset_held() const { return reset_t_; }

    // ---- read by the checks and tests ----
    engine::Ref<engine::Control> root;  ///< full screen; every panel, pane and widget is in it
    engine::Ref<engine::Label> _bones;
    engine::Ref<engine::ProgressBar> _wag_bar;
    engine::Ref<engine::Label> _wag_label;
    engine::Ref<NeedIcon> _need_icon;
    engine::Ref<engine::Label> _motives;
    engine::Ref<engine::Label> _dare_title, _dare_count, _dare_more;
    engine::Ref<engine::GridContainer> _help_grid;
    engine::Ref<DaresPanel> dares;
    engine::Ref<ToastColumn> toasts;
    engine::Ref<HelpCard> help;
    engine::Ref<WishesPanel> wishes;
    engine::Ref<TuningPanel> tuning;
    /// One pane per player, in player order.
    std::vector<PaneHud> _panes;

  protected:
    void process(double dt) override;
    void input(const engine::InputEvent& event) override;

  private:
    // Set-up steps, in order.
    void build_top_left();
    void build_panels();
    void build_wishes();
    void build_tuning();
    void load_widgets();
    void apply_touch_layout();
    void connect_signals();
    void first_start();

    void refresh_texts();
    void refresh_wishes();
    void rebuild_dares();
    void rebuild_help();
    void on_toast(const std::string& text, engine::Color color);

    // Frame steps.
    void read_help_key();
    void toggle_tuning();
    /// True when the reset fired this frame.
    bool hold_reset(double dt);
    void fit_panels();
    void sync_panes();
    void update_wag();

    std::vector<engine::Ref<PetPawn>> players() const;
    bool pressed_now(std::string_view action) const;

    bool help_full_ = false;
    double help_countdown_ = 0.0;
    bool panes_dirty_ = true;
    bool panes_merged_ = false;
    bool touch_layout_ = false;
    double reset_t_ = 0.0;
    bool set_up_ = false;
};

}  // namespace grivvy
