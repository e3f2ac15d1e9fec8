#pragma once
#include <array>
#include <string_view>

#include "engine/core/color.h"
#include "engine/core/node.h"

namespace engine {
class Control;
class Label;
}  // namespace engine

namespace grivvy {

class Backyard;
class PetPawn;

/// What a HUD widget may use of the HUD: player 1's pet, the world, the player colours and the
/// two layout helpers. Nothing else of the HUD is a widget's business.
class HudHost {
  public:
    /// Players 1 to 4; player i uses colour i modulo 4.
    static constexpr std::array<std::string_view, 4> PLAYER_COLORS{"#ffcf4a", "#4ad1ff", "#ff7ad9",
                                                                   "#9dff6a"};
    /// The colour of player index `index` (0 is player 1).
    static engine::Color player_color(int index);

    /// Player 1's pet (empty when there is none).
    engine::Ref<PetPawn> pawn;
    /// The HUD's parent, the world, for its `pawns`; null when the HUD hangs elsewhere.
    virtual Backyard* world() const = 0;

    /// Sets all four anchors of `control` to the point (ax, ay) of its parent (0..1 each) and its
    /// rectangle to (ox, oy) .. (ox + w, oy + h) from that point (px); a width or height of 0
    /// leaves that size to the content.
    static void _pin(engine::Control& control, float ax, float ay, float ox, float oy, float w,
                     float h);
    /// A new label under `parent` in the screen font: that size (px) and colour, a black
    /// outline (85 % opacity, 6 px), letting the mouse through.
    static engine::Label* _label(engine::Control& parent, int size, engine::Color color);

  protected:
    ~HudHost() = default;
};

/// A HUD widget: a control of game/ui/widgets that the HUD makes, adds under its root control
/// and then hands itself with `setup`. A widget works from its own frame callback afterwards
/// and hides itself while its partner is missing.
class HudWidget {
  public:
    virtual ~HudWidget() = default;
    /// Called once, after the widget entered the tree; the HUD's own panels exist by then and
    /// `hud.pawn` is set, the player panes do not exist yet.
    virtual void setup(HudHost& hud) = 0;
};

}  // namespace grivvy
