#pragma once
#include <array>
#include <string_view>

#include "engine/ui/containers.h"
#include "game/core/records.h"

namespace engine {
class Label;
}

namespace grivvy {

/// The HUD's "How to play" card: a grid of two rows a line, each a button chip (the player's
/// own button for the device used last) and what it does, for the verbs the pet's species has.
class HelpCard : public engine::PanelContainer {
  public:
    /// One row: the species verb it needs ("" for always), the chip's action and its text.
    struct Row {
        std::string_view verb;
        std::string_view action;
        std::string_view text;
    };
    static constexpr std::array<Row, 14> ROWS{{
        {"move", "move", "Move"},
        {"", "look", "Look around"},
        {"jump", "jump", "Jump"},
        {"zoomies", "zoomies", "Zoomies!"},
        {"bite", "bite", "Grab & carry"},
        {"bark", "bark", "Bark"},
        {"pounce", "pounce", "Pounce"},
        {"play_dead", "play_dead", "Flop"},
        {"dig", "dig", "Dig"},
        {"sniff", "sniff", "Sniff"},
        {"wag", "wag", "Wag"},
        {"build", "build", "Build"},
        {"", "pause", "Pause"},
        {"", "help", "Help"},
    }};
    static constexpr float CHIP_MIN_WIDTH = 46.0f, TEXT_MIN_WIDTH = 140.0f;  ///< px

    HelpCard();

    /// The grid of four columns: chip, text, chip, text.
    engine::Ref<engine::GridContainer> grid;
    /// Whether player 1 was on a pad when the card was last built.
    bool pad_flag = false;

    /// Builds the rows anew for a species record, in the current language and device.
    void rebuild(const Json& species);

  private:
    void add_chip(const std::string& text);
    void add_text(const std::string& text);

    engine::Ref<engine::Label> title_;
};

}  // namespace grivvy
