#pragma once
#include <string>
#include <vector>

#include "engine/ui/containers.h"
#include "game/systems/bulletin_board.h"
#include "game/ui/hud_widget.h"

namespace engine {
class Label;
}

namespace grivvy {

/// The shop's window: a centred 760 x 480 px window over the game while the bulletin board's
/// menu is open, with the shop's rows on the left and the open dares on the right. It reads
/// the menu pet's own actions: forward and back choose, bite buys, bark closes. Hidden while
/// the shop is missing or closed; it stops while the game is paused.
class BoardMenu : public engine::PanelContainer, public HudWidget {
  public:
    static constexpr float WIDTH = 760.0f, HEIGHT = 480.0f;  ///< px
    /// Dares listed in the right column.
    static constexpr int MAX_DARES = 7;
    /// Presses after opening are ignored this long (s).
    static constexpr double INPUT_DELAY = 0.3;
    /// Rows shown at once; a longer list scrolls with the selection.
    static constexpr int ROWS_SHOWN = 12;

    BoardMenu();
    ~BoardMenu() override;

    void setup(HudHost& hud) override;

    engine::Ref<BulletinBoard> system;  ///< the shop found
    std::vector<ShopRow> rows;          ///< the rows shown
    int selected = -1;                  ///< the selected row (-1 before the first build)
    double open_time = 0.0;             ///< since the window opened (s)

    // ---- read by the checks and tests ----
    engine::Ref<engine::Label> _title, _bones, _help, _dare_title, _dare_done, _dare_more;
    engine::Ref<engine::VBoxContainer> _rows, _dares;

  protected:
    void process(double dt) override;

  private:
    void read_input(PetPawn& pet);
    void move(int d);
    void rebuild_rows();
    void redraw();
    void draw_rows();
    void draw_dares();
    engine::Label* line(engine::Control& parent, int size, engine::Color color,
                        const std::string& text);

    bool was_open_ = false;
};

}  // namespace grivvy
