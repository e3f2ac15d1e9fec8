#pragma once
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/core/node.h"

namespace engine {
class Control;
class Label;
class ProgressBar;
}  // namespace engine

namespace grivvy {

class NeedIcon;
class Needs;
class PetPawn;

/// One player's pane of the HUD: a screen area laid out like that player's split-screen view
/// (or the whole screen while the pets share one camera) with the player's context hint, the
/// charge bar of a held bark or pounce, the sniff-mode banner and, with two or more players,
/// a player tag, a tail-wag bar and a need icon.
struct PaneHud {
    engine::Ref<PetPawn> pawn;
    int index = 0;                            ///< its position in the world's `pawns`
    engine::Ref<engine::Control> pane;        ///< the pane's screen rectangle
    engine::Ref<engine::Label> hint;          ///< the context hint
    engine::Ref<engine::ProgressBar> charge;  ///< 0..1, shown while charging
    engine::Ref<engine::Label> sniff;         ///< "~ SNIFF MODE ~"
    engine::Ref<engine::Label> tag;           ///< "P%d"
    engine::Ref<engine::ProgressBar> wag;     ///< the pane's tail-wag bar, 0..1
    engine::Ref<NeedIcon> need;

    /// The hint's bottom-most line in a shared view (px above the bottom edge) and the step
    /// between the players' lines.
    static constexpr float MERGED_HINT_Y = 110.0f, MERGED_HINT_STEP = 40.0f;
    /// How far a split pane's hint sits above the pane's bottom: the bottom-right pane clears
    /// the wishes panel.
    static constexpr float LIFT = 130.0f, LIFT_CORNER = 250.0f;

    /// Builds the pane of player `index` of `n` under `root`, behind every other HUD element.
    static PaneHud build(engine::Control& root, PetPawn* pet, int index, int n, bool merged,
                         bool touch);
    /// The pane's cell of the screen: (left, top, right, bottom) anchors.
    static glm::vec4 cell(int index, int n, bool merged);
    /// The hint's lift for a split pane (px).
    static float lift(int index, int n);

    /// This frame's hint, charge, sniff banner, wag bar and need icon. In a shared view the
    /// hints of the players who have one stack upward from the bottom; `stack` counts them.
    void update(bool merged, int& stack);
};

/// A tail-wag bar: 0..1, no percentage text.
engine::ProgressBar* make_wag_bar(engine::Control& parent, glm::vec2 size);
/// Shows `value` (0..1) on a wag bar, red when empty to green when full.
void show_wag(engine::ProgressBar& bar, float value);
/// Shows the pet's most urgent need on a need icon, hidden when nothing is wanted.
void feed_need_icon(NeedIcon& icon, const Needs& needs);

}  // namespace grivvy
