#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/ui/containers.h"

namespace engine {
class Label;
class Tween;
}  // namespace engine

namespace grivvy {

/// The HUD's dares panel: the title, the done count, a row per listed dare and a line under
/// them. Closed, it lists the open dares closest to done; opened from the help key, every dare,
/// the open ones first, then the done ones ticked off in green.
class DaresPanel : public engine::PanelContainer {
  public:
    /// Open dares listed while the panel is closed.
    static constexpr int DARES_SHOWN = 3;
    static constexpr float WIDTH = 360.0f;  ///< px

    DaresPanel();

    engine::Ref<engine::Label> title;  ///< "DOGGY DARES"
    engine::Ref<engine::Label> count;  ///< done / total
    engine::Ref<engine::Label> more;   ///< "+N more  [F1]", or "All done! Great job!"

    /// The open dares in listing order: nearest to done first, ties in dare order.
    static std::vector<std::string> open_dares();
    /// Rebuilds the rows and texts in the current language; `full` lists every dare.
    void rebuild(bool full);
    /// The rows in the panel now (open and done).
    int rows_shown() const;
    /// The rows: each a line of the dare's text and, when it takes more than one go, its count.
    const engine::VBoxContainer* rows() const { return rows_.get(); }
    /// The done count swells to 1.5 times its size and back.
    void pulse_count();

  private:
    void add_row(const std::string& text, const std::string& progress, engine::Color color);

    engine::Ref<engine::VBoxContainer> rows_;
    std::shared_ptr<engine::Tween> pulse_;
};

}  // namespace grivvy
