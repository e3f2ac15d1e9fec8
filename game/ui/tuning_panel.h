#pragma once
#include <array>
#include <string_view>

#include "engine/ui/containers.h"

namespace grivvy {

class PetPawn;

/// The feel-tuning panel, a developer tool over player 1's pet: a live slider for each of a
/// few locomotion and mouth numbers of the pet's own species copy, and a button that prints
/// the copy as JSON. Moving a slider changes that pet at once; other pets keep their numbers.
/// Opening the panel changes nothing: the sliders only read the values until one is moved.
class TuningPanel : public engine::PanelContainer {
  public:
    /// One slider: the species section, the key, and the slider's range.
    struct Tunable {
        std::string_view section;
        std::string_view key;
        float min, max;
    };
    static constexpr std::array<Tunable, 13> TUNABLES{{
        {"locomotion", "walk_speed", 1.0f, 12.0f},
        {"locomotion", "zoomies_speed", 4.0f, 20.0f},
        {"locomotion", "zoomies_accel", 2.0f, 40.0f},
        {"locomotion", "zoomies_turn_rate", 1.0f, 15.0f},
        {"locomotion", "turn_rate", 2.0f, 25.0f},
        {"locomotion", "jump_velocity", 2.0f, 14.0f},
        {"locomotion", "double_jump_velocity", 0.0f, 12.0f},
        {"locomotion", "gravity_scale", 0.5f, 3.0f},
        {"locomotion", "air_accel", 1.0f, 30.0f},
        {"locomotion", "push_strength", 0.0f, 3.0f},
        {"mouth", "carry_mass_max", 0.1f, 5.0f},
        {"mouth", "drag_mass_max", 1.0f, 20.0f},
        {"mouth", "toss_speed", 2.0f, 20.0f},
    }};
    static constexpr double STEP = 0.05;
    static constexpr float WIDTH = 430.0f, HEIGHT = 540.0f;  ///< px

    TuningPanel();

    /// Builds the title, a row per tunable the pet's species copy holds, and the print button.
    void build(PetPawn* pet);
    /// The sliders in row order (for tests and tools).
    std::vector<engine::Control*> sliders() const;

  private:
    void add_row(engine::Control& column, const Tunable& row, double value);
    void print_species() const;

    engine::Ref<PetPawn> pet_;
    engine::Ref<engine::VBoxContainer> rows_;
};

}  // namespace grivvy
