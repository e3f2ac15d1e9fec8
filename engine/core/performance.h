#pragma once
#include "engine/core/scene_tree.h"

namespace engine {

/// The main loop's monitors and pacing, a server of the tree (`tree.server<Performance>()`):
/// how long the last physics step and the last frame's callbacks took, and the two knobs a
/// developer scene turns off to measure (the frame-rate cap and vertical sync). The App fills
/// the times and follows the knobs; tests stepping a tree by hand leave the times at 0.
class Performance : public TreeServer {
  public:
    explicit Performance(SceneTree&) {}

    /// Seconds the last physics step took: its callbacks and the simulation.
    double physics_time() const { return physics_time_; }
    /// Seconds the last frame's callbacks (with tweens, deferred calls and frees) took.
    double process_time() const { return process_time_; }

    /// Frames a second the loop paces itself to; 0 runs as fast as it can.
    double max_fps() const { return max_fps_; }
    void set_max_fps(double fps) { max_fps_ = fps > 0.0 ? fps : 0.0; }
    /// Whether showing a frame waits for the screen's refresh.
    bool vsync() const { return vsync_; }
    void set_vsync(bool on) { vsync_ = on; }

    // ---- for the main loop ----
    void set_times(double physics, double process) {
        physics_time_ = physics;
        process_time_ = process;
    }

  private:
    double physics_time_ = 0.0, process_time_ = 0.0;
    double max_fps_ = 60.0;
    bool vsync_ = true;
};

}  // namespace engine
