#pragma once
#include <array>
#include <cstdint>
#include <glm/vec2.hpp>
#include <string_view>

#include "engine/ui/control.h"
#include "game/systems/scrapbook.h"
#include "game/ui/hud_widget.h"

namespace engine {
class Label;
class PanelContainer;
class TextureRect;
}  // namespace engine

namespace grivvy {

class PetPawn;

/// The photo album: a window over a dimmed screen showing two photos a page, each in a tilted
/// white frame with its sticker and caption, read from the save section "scrapbook" at every
/// page show. The scrapbook system opens it; it turns its pages and closes itself with player
/// 1's actions, and holds player 1's pet while it shows. It stops while the game is paused.
/// Member of "scrapbook_viewer".
class ScrapbookViewer : public engine::Control, public HudWidget, public AlbumViewer {
  public:
    static constexpr std::string_view GROUP = "scrapbook_viewer";
    /// The pet's lock holder while the album shows.
    static constexpr std::string_view LOCK = "scrapbook";
    /// Photos a page.
    static constexpr int PER_PAGE = 2;
    /// A photo's size on the page (px).
    static constexpr glm::ivec2 THUMB{320, 180};
    /// The window's size (px).
    static constexpr glm::vec2 WINDOW{780.0f, 460.0f};
    /// The picture of an entry without a photo (px), stretched to the frame.
    static constexpr glm::ivec2 PLACEHOLDER{80, 45};
    static constexpr std::string_view PLACEHOLDER_COLOR = "#cfc2a8";
    /// The frames' tilt, left and right (degrees).
    static constexpr float TILT_DEG = 2.0f;

    ScrapbookViewer();
    ~ScrapbookViewer() override;

    void setup(HudHost& hud) override;

    /// The page shown (0-based).
    int page = 0;
    /// One photo of the page: its column (the tilted frame), picture and two lines.
    struct Slot {
        engine::Ref<engine::PanelContainer> column;
        engine::Ref<engine::TextureRect> picture;
        engine::Ref<engine::Label> sticker, caption;
    };
    std::array<Slot, PER_PAGE> slots;
    engine::Ref<engine::Label> title, footer;

    /// Shows the album on its last page, holds player 1's pet, plays "chime".
    void open_book() override;
    /// Hides it, drops the pictures, lets go of the pet it held.
    void close_book();
    /// max(1, photos / 2 rounded up).
    int page_count() const;
    bool is_open() const override { return visible(); }

  protected:
    void process(double dt) override;
    void exit_tree() override;

  private:
    void build();
    Slot build_slot(engine::Control& row, float tilt_deg);
    void show_page();
    void show_photo(Slot& slot, const Json& entry);
    void turn(int by);
    void release_pet();

    engine::Ref<PetPawn> pawn_;        ///< player 1's pet, from the HUD
    engine::Ref<PetPawn> locked_pet_;  ///< the pet it holds while open
    uint64_t opened_frame_ = 0;        ///< the frame in which it opened
};

}  // namespace grivvy
