#pragma once
#include <array>
#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/task.h"
#include "game/world/backyard.h"

namespace grivvy {

class Prop;

/// The stress scene, a developer scene (`--scene=stress`): the whole yard, built as the main
/// scene builds it, then 23 timed runs that vary the players (1, 2, 4), the extra props (0 to
/// 1000), a quality preset and a "chaos" moment (a full-power bark at the yard centre). It
/// prints one line a run, writes the table STRESS_RESULTS.md to the game folder (or, when that
/// cannot be written, to the per-user folder, saying where) and quits. It never saves the
/// player's game: it plays on the loaded save and leaves it as it was.
class Stress : public Backyard {
  public:
    /// The items of the extra props, in turn.
    static constexpr std::array<std::string_view, 6> IDS = {"box",   "ball",  "stick",
                                                            "crate", "gnome", "bucket"};
    static constexpr double SETTLE = 3.0;   ///< s of waiting before each measurement
    static constexpr double MEASURE = 2.0;  ///< s of measuring
    static constexpr double START_WAIT = 2.0;
    static constexpr std::string_view RESULTS_FILE = "STRESS_RESULTS.md";
    /// The low preset's render scale of every view.
    static constexpr float LOW_SCALE = 0.6f;
    /// Props spawned between frames.
    static constexpr int SPAWN_BATCH = 50;

    enum class Quality { High, Low };
    struct Step {
        int players = 1;
        int props = 0;
        Quality quality = Quality::High;
        bool chaos = false;
    };
    /// One result row.
    struct Row {
        std::string label;  ///< "steady" or "chaos"
        int players = 0, props = 0;
        std::string quality;  ///< "high" or "low"
        double fps = 0, avg_ms = 0, worst_ms = 0, phys_ms = 0, proc_ms = 0;
        int active = 0, awake = 0, draws = 0;
    };
    /// What the header of the results says about the machine.
    struct Setup {
        std::string date, engine, gpu, cpu, window;
        double settle = SETTLE, measure = MEASURE;  ///< s
    };

    /// The 23 runs, in order.
    static std::vector<Step> standard_steps();

    Stress();
    ~Stress() override;

    // ---- the plan (tests shorten it before the scene enters the tree) ----
    std::vector<Step> steps = standard_steps();
    double settle = SETTLE, measure = MEASURE, start_wait = START_WAIT;
    /// Where the table goes; the per-user folder's copy when this cannot be written.
    std::filesystem::path results_path;

    // ---- what it found ----
    std::vector<Row> rows;
    /// The extra props, oldest first. The toy box may store and free them: they are handles.
    std::vector<engine::Ref<Prop>> extra_props;
    /// Where the table was written (empty when it could not be).
    std::filesystem::path written_to;
    bool finished = false;

    // ---- the results' text ----
    /// The console line of a row.
    static std::string console_line(const Row& row);
    /// The whole Markdown file: header, table, one line break after the last line.
    static std::string results_markdown(const Setup& setup, const std::vector<Row>& rows);

  protected:
    void enter_tree() override;
    void process(double dt) override;

  private:
    engine::Task<> run_all();
    engine::Task<> run_step(const Step& step);
    engine::Task<> wait(double seconds);
    /// Spawns extra props until there are `wanted`, a frame after every batch.
    engine::Task<> top_up(int wanted);
    void switch_off_autonomy();
    void apply_quality(Quality quality);
    void keep_views_split();
    /// Drops the handles of props that are gone (stored, eaten, freed).
    void drop_freed_props();
    Setup describe() const;
    void write_results();

    // The measuring window.
    bool measuring_ = false;
    std::chrono::steady_clock::time_point last_frame_;
    int frames_ = 0;
    double time_ = 0, longest_ = 0, physics_ = 0, process_ = 0;
};

}  // namespace grivvy
