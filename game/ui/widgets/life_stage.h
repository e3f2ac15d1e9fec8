#pragma once
#include "engine/core/node.h"
#include "engine/ui/control.h"
#include "game/ui/hud_widget.h"

namespace engine {
class Label;
}

namespace grivvy {

class StageProgress;

/// The life-stage lines at the bottom left: player 1's pet's stage with its milestones done
/// ("Puppy  1/3") and the next milestone to do ("next: Fetch a stick"). They refresh when the
/// stage or its progress changes and when the language does, never per frame; both stay empty
/// while the pet has no life stages.
class LifeStageLine : public engine::Control, public HudWidget {
  public:
    static constexpr float WIDTH = 300.0f, HEIGHT = 44.0f;  ///< px
    static constexpr float LEFT = 16.0f, ABOVE_BOTTOM = 190.0f;
    static constexpr int TITLE_SIZE = 18, NEXT_SIZE = 15;

    LifeStageLine();
    void setup(HudHost& hud) override;

    engine::Ref<engine::Label> title, next;
    /// Player 1's pet's life-stage component, once found.
    engine::Ref<engine::Node> component;

    /// Writes both lines from the component (empty without one or without stages).
    void refresh();

  protected:
    void process(double dt) override;

  private:
    StageProgress* progress() const;

    HudHost* hud_ = nullptr;
    bool found_ = false;  ///< a component was found (it may be gone since)
};

}  // namespace grivvy
