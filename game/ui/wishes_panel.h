#pragma once
#include "engine/ui/containers.h"
#include "game/core/records.h"

namespace engine {
class Label;
}

namespace grivvy {

/// The HUD's wishes panel: what the pet wants right now, one line per active wish with its
/// progress when the wish needs more than one go.
class WishesPanel : public engine::PanelContainer {
  public:
    static constexpr float WIDTH = 340.0f;  ///< px

    WishesPanel();

    /// Rewrites the text for a species record, in the current language.
    void refresh(const Json& species);
    const engine::Label* label() const { return label_.get(); }

  private:
    engine::Ref<engine::Label> label_;
};

}  // namespace grivvy
