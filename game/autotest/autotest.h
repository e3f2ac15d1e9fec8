#pragma once
#include <glm/vec3.hpp>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/node.h"
#include "engine/core/task.h"
#include "game/core/records.h"

namespace grivvy {

class Autotest;
class Backyard;
class PetPawn;
class Prop;

/// One check plug-in: a node registered under "game/tests/<name>.cpp" (`GRIVVY_PLUGIN`). The
/// harness adds it under itself, awaits `run(t)` with itself as `t` for at most 25 s, then frees
/// it. A plug-in finds its own subject (one failing check and an early return when it is
/// missing), records results only through `t._check`, waits only through `t._wait`, physics
/// frames or short timers of its own that run while paused, saves pictures only through
/// `t._shot`, and undoes what it changed before it returns.
class CheckPlugin : public engine::Node {
  public:
    explicit CheckPlugin(std::string name = "CheckPlugin") : engine::Node(std::move(name)) {}
    /// The checks. It may return at once or wait over many frames.
    virtual engine::Task<> run(Autotest& t) = 0;
    using engine::Node::run;
};

/// The detail of a check, turned into text: a text as it is, a number in its shortest form,
/// a flag as "true" or "false", a record as compact JSON.
class CheckDetail {
  public:
    CheckDetail() = default;
    CheckDetail(std::string text) : text_(std::move(text)) {}
    CheckDetail(std::string_view text) : text_(text) {}
    CheckDetail(const char* text) : text_(text ? text : "") {}
    CheckDetail(bool flag) : text_(flag ? "true" : "false") {}
    template <class T>
    requires(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) CheckDetail(T number)
        : text_(number_text(static_cast<double>(number))) {}
    CheckDetail(const Json& value);

    const std::string& text() const { return text_; }

  private:
    static std::string number_text(double number);
    std::string text_;
};

/// The self-check harness: the world's last child under `--autotest`. It counts the game
/// events, waits 1 s, runs the scripted play-through (not with `--only=`), then every check
/// plug-in of game/tests in file-name order, one at a time; then it puts the save file back
/// as it stood, prints the report and quits with 0 when no check failed, else 1.
class Autotest : public engine::Node {
  public:
    /// Seconds that one check plug-in may take.
    static constexpr double PLUGIN_TIMEOUT = 25.0;
    /// Seconds between two looks at whether the running plug-in has returned.
    static constexpr double PLUGIN_POLL = 0.25;
    /// Seconds from entering the tree to the first step.
    static constexpr double START_DELAY = 1.0;
    /// Where the check plug-ins are registered.
    static constexpr std::string_view TESTS_FOLDER = "game/tests";
    /// Screenshots, in the game's own folder.
    static constexpr std::string_view SHOTS_FOLDER = "autotest_out";

    /// Whether this run is a self-check run (`--autotest`): the pet's autonomy, the day-night
    /// clock and the family kid's timer stand still then.
    static bool active();

    Autotest();
    ~Autotest() override;

    // ---- what the play-through and the check plug-ins read ----
    engine::Ref<Backyard> world;  ///< the parent, set on entering the tree
    engine::Ref<PetPawn> pawn;    ///< player 1's pet, the world's `pawn` on entering
    /// Every game event seen since the harness entered the tree: name to count.
    std::map<std::string, int, std::less<>> events;
    /// The count of a game event so far (0 for one not seen).
    int event_count(std::string_view event_name) const;
    /// The result lines and plug-in lines, in the order they were made.
    std::vector<std::string> results;
    int failures = 0;    ///< failed checks
    bool shots = false;  ///< screenshots on: there is a display
    /// The save file's whole text when the run started; none when there was no file.
    std::optional<std::string> _save_backup;
    std::string _only;          ///< the value of `--only=`, empty without it
    bool _plugin_done = false;  ///< the running plug-in's `run` has returned

    // ---- the members they call ----
    /// Records "PASS  <label> <detail>" or "FAIL  ..."; a failure is counted, never stops
    /// the run.
    void _check(std::string_view label, bool ok, const CheckDetail& detail = {});
    /// Returns after `seconds` counted in physics frames, also while the tree is paused.
    engine::Task<> _wait(double seconds);
    /// With screenshots on: after the current frame is drawn, saves the main viewport as
    /// autotest_out/<name>.png in the game's folder. Otherwise returns at once.
    engine::Task<> _shot(std::string shot_name);
    /// Teleports player 1's pet to `pos`, still, facing `look_at` in the horizontal plane, its
    /// camera turned and moved along at once.
    void _place(glm::vec3 pos, glm::vec3 look_at);
    /// The loose prop of item `id` (a direct child of the world, held by nobody) nearest to
    /// player 1's pet, the first in child order on a tie; empty when there is none.
    engine::Ref<Prop> _nearest_prop(std::string_view id) const;
    /// Props of item `id` among the world's direct children that are not queued to be freed.
    int _count(std::string_view id) const;

  protected:
    void enter_tree() override;
    void exit_tree() override;

  private:
    engine::Task<> _run();
    /// The scripted play-through of player 1's pet.
    engine::Task<> _play_through();
    engine::Task<> _run_plugins();
    engine::Task<> _run_plugin(std::string script);
    /// Awaits the plug-in's `run` under the plug-in, so it dies with it; marks the end only
    /// for the plug-in run it was started for.
    engine::Task<> _watch(CheckPlugin& plugin, std::string file, int run_id);
    void _recover_pet();
    /// Takes `_save_backup` and keeps it on disk; false, with nothing touched, when the save
    /// file is there but cannot be read.
    bool _take_save_backup();
    /// Ends the run at once with one failed check, leaving the save file alone.
    void _stop_unreadable_save();
    void _finish();
    void _print_report();

    bool started_ = false;
    bool finished_ = false;
    int plugin_run_ = 0;
};

}  // namespace grivvy
