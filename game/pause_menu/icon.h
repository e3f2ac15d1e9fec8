#pragma once
#include <string>

#include "engine/core/color.h"
#include "engine/ui/control.h"

namespace grivvy {

/// A round badge with a white glyph, or a small flag, drawn from a kind name with vector
/// shapes only ("resume", "music", "sound", "critter", "borrower", "text", "restart", "quit",
/// "language", "house", "town", "new"; "flag_br", and any other "flag_" kind for English). A
/// kind without a glyph shows the badge alone. Drawn at whatever size its holder gives it; lets
/// the mouse through.
class Icon : public engine::Control {
  public:
    static constexpr const char* DEFAULT_KIND = "resume";
    static inline const engine::Color DEFAULT_TINT = engine::Color::hex("#ffd166");

    explicit Icon(std::string kind = DEFAULT_KIND, engine::Color tint = DEFAULT_TINT,
                  std::string name = "Icon");

    const std::string& kind() const { return kind_; }
    void set_kind(std::string kind);
    /// The badge's colour (flags ignore it).
    engine::Color tint() const { return tint_; }
    void set_tint(engine::Color tint);

  protected:
    void draw(engine::Canvas& canvas) override;

  private:
    std::string kind_;
    engine::Color tint_;
};

}  // namespace grivvy
