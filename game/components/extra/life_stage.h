#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/node.h"
#include "engine/core/signal.h"
#include "engine/scene/transform.h"
#include "game/core/hooks.h"
#include "game/core/records.h"

namespace engine {
class Node3D;
}

namespace grivvy {

class PetPawn;

/// The pet grows up through life stages read from data (for the dog: puppy, teen, adult,
/// senior). Each stage has milestones completed by game events; completing them all holds a
/// small ceremony and moves the pet on, and completing the last stage's makes it a master. A
/// stage scales the body and multiplies the locomotion, the mouth limits and the need decay of
/// the species, always from the values the pet started with, and may give quirks. Player 1's
/// pet counts the progress and saves it; the other pets follow the saved stage. An extra
/// component on every pet, inert when no stages apply.
class LifeStage : public engine::Node, public StageQuirks, public StageProgress, public StageName {
  public:
    /// The save section of `Game.extra`: {"version": 1, "stage": id, "milestones": [ids]}.
    static constexpr std::string_view SAVE_KEY = "life_stage";
    static constexpr int SAVE_VERSION = 1;
    /// The stages by species id ("default" for a species without its own).
    static constexpr std::string_view DATA_PATH = "data/packs/life_stages/stages.json";
    /// How long the ceremony lasts before the next stage is current (s).
    static constexpr float CEREMONY_TIME = 0.8f;

    /// One counting milestone of the current stage, as the life-stage line shows it (its text
    /// is the id when the record has none).
    using Milestone = StageProgress::Milestone;

    LifeStage();
    ~LifeStage() override;

    /// A milestone was met, or the stage changed.
    engine::Signal<> progress_changed;
    /// A stage was applied to the pet: its id.
    engine::Signal<const std::string&> stage_changed;

    engine::Ref<PetPawn> pawn;  ///< the parent, set when the component enters the tree
    /// The species' stage records in growing-up order (empty: the component is inert).
    std::vector<Json> stages;
    int stage_index = 0;
    /// Completed milestone ids of every stage, in the order they were met.
    IdSet done;
    /// Between the last milestone of a stage and the next stage.
    bool ceremony_running = false;

    /// The current stage record; an empty record past the end or without stages.
    const Json& current_stage() const;
    std::string current_stage_id() const override;
    /// The index is at or past the last stage.
    bool is_final_stage() const;
    /// StageQuirks: the current stage's `quirks[id]` when both are records, else null.
    const Json* quirk(std::string_view id) const override;
    /// The current stage's milestones that count for this pet (no `verb`, or one it has).
    std::vector<Milestone> milestones() const override;
    /// StageProgress, for the HUD's life-stage line.
    int stage_count() const override;
    std::string current_stage_name() const override;
    engine::Signal<>& progress_signal() override { return progress_changed; }
    engine::Signal<const std::string&>& stage_signal() override { return stage_changed; }
    /// Sets the stage by id (unchanged when no stage has it) and the completed milestones,
    /// saves and applies the stage at once when the pet is not locked.
    void force_state(const std::string& stage_id, const std::vector<std::string>& milestone_ids);
    /// The game-event handler of player 1's pet (also called directly by the checks).
    void _on_event(const std::string& name, const Json& data);

    /// The index of the stage applied last (-1 before the first).
    int applied_index() const { return applied_; }

  protected:
    void enter_tree() override;
    void exit_tree() override;
    void process(double dt) override;

  private:
    bool is_player_one() const;
    bool locked() const;
    void read_stages();
    void take_bases();
    /// The saved stage and milestones, repaired: a field of the wrong type counts as absent.
    void load();
    /// The saved stage id, or the first stage's id without a usable save section.
    std::string saved_stage_id() const;
    void save() const;
    /// A stage that is not the last with every milestone done moves on at once.
    bool catch_up();
    bool stage_complete(int index) const;
    bool counts(const Json& milestone) const;
    void apply();
    void apply_body(float scale);
    void master();
    void start_ceremony();
    void finish_ceremony();
    /// A text of the stage record with the pet's translated name in its "%s".
    std::string stage_toast(std::string_view key, std::string_view fallback) const;

    bool set_up_ = false;
    int applied_ = -1;
    float ceremony_left_ = 0.0f;
    int event_connection_ = 0;
    // The species' values the multipliers act on, taken when the pet first entered the tree.
    struct Bases;
    std::unique_ptr<Bases> bases_;
    // The body root and its transform before any stage scaled it.
    engine::Ref<engine::Node3D> body_;
    std::optional<engine::Transform3D> body_rest_;
};

}  // namespace grivvy
