#pragma once
#include <string>
#include <string_view>

#include "engine/ui/containers.h"
#include "game/systems/wardrobe.h"
#include "game/ui/hud_widget.h"

namespace engine {
class Label;
}

namespace grivvy {

/// The wardrobe's window: a centred window of up to 600 x 640 px listing the catalog for the
/// pet whose wardrobe menu is open, with what that player owns and wears. It only draws: the
/// wardrobe moves the cursor and acts, and says when to redraw through `menu_changed`. On a
/// screen too low for it (big text) the window shrinks and the list scrolls with the cursor.
class WardrobeMenu : public engine::PanelContainer, public HudWidget {
  public:
    static constexpr float WIDTH = 600.0f, HEIGHT = 640.0f;  ///< px
    /// Kept free above and below the window on a low screen (px).
    static constexpr float SCREEN_MARGIN = 16.0f;

    WardrobeMenu();
    ~WardrobeMenu() override;

    void setup(HudHost& hud) override;

    /// The shown name of a slot ("Hat", "Fur color", ...), translated.
    static std::string slot_name(std::string_view slot);

    engine::Ref<Wardrobe> wardrobe;  ///< the wardrobe found
    // ---- read by the checks and tests ----
    engine::Ref<engine::Label> _title, _bones, _help;
    engine::Ref<engine::VBoxContainer> _list;
    /// The first item row shown (the list scrolls on a low screen).
    int first_row = 0;

    /// Redraws from the wardrobe, or hides without one or without a menu pet.
    void refresh();
    /// The window's height on the screen now (px).
    float window_height() const;

  protected:
    void process(double dt) override;

  private:
    void add_row(const std::string& id, int player_index, bool selected);
    int rows_fitting() const;
};

}  // namespace grivvy
