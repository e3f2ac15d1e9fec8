#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/node.h"
#include "game/core/hooks.h"
#include "game/day_night/day_night_config.h"
#include "game/world/world_hooks.h"

namespace engine {
class CpuParticles3D;
class DirectionalLight3D;
class OmniLight3D;
class Tween;
struct Environment;
struct ProceduralSky;
}  // namespace engine

namespace grivvy {

class Backyard;
class Puddle;
class Rainbow;

/// The 24-hour clock of the yard and its weather (group "day_night"). The clock turns once in
/// `day_minutes` real minutes; keyframes recolour the world's sun, sky and ambient light; the
/// porch light and fireflies come on at night; dawn and dusk are announced once each. Now and
/// then it rains: puddles grow, soak and muddy the pets, and dry up after the rain; a daytime
/// rain ends with a rainbow. Under `--autotest` the clock stands still unless `set_hour` moves
/// it. The clock widget reads `hour`, `is_day()`, `raining` and `clock_text()`.
class DayNight : public engine::Node, public AttachesToWorld, public ClockText {
  public:
    /// How much the rain greys the look (0..1), and the grey it turns toward.
    static constexpr float RAIN_GLOOM = 0.35f;
    static constexpr const char* RAIN_GREY = "#8a96a8";
    /// The rainbow shows after a rain that ends between these hours.
    static constexpr double RAINBOW_FROM = 6.0, RAINBOW_TO = 20.0;
    /// Seconds the puddles take to grow in and to dry up, and the scale they grow from.
    static constexpr double PUDDLE_GROW = 4.0, PUDDLE_DRY = 3.0;
    static constexpr float PUDDLE_START_SCALE = 0.2f;
    /// Seconds the porch light takes to come on or go off.
    static constexpr double PORCH_FADE = 1.5;

    DayNight();
    ~DayNight() override;

    // ---- the clock ----
    Backyard* world() const;
    /// The configuration as read at attach (all defaults when the file is missing).
    DayNightConfig cfg;
    /// The time of day (0 up to 24 once the clock runs).
    double hour = 9.0;
    /// The clock stands still: true exactly under `--autotest`.
    bool paused = false;
    /// Day from `dawn_hour` up to `dusk_hour`.
    bool is_day() const;
    /// Sets the hour (wrapped into 0..24), announces a change of day or night and applies the
    /// look; also while paused.
    void set_hour(double h);
    /// "Day 9:00 am" or "Night 7:40 pm" (translated), and "  ~ rain" while it rains: what the
    /// clock widget shows.
    std::string clock_text() const override;

    // ---- the weather ----
    bool raining = false;
    /// The puddles of the last rain, lingering or growing.
    std::vector<engine::Ref<Puddle>> puddles;
    /// Starts a rain of `duration` seconds (random between the configured bounds when 0 or
    /// less); while it rains already, only the time left is set.
    void start_rain(double duration = -1.0);
    /// Ends the rain at once: "rain_end", the puddles linger, and a rainbow by day.
    void stop_rain();
    /// Ends the rain and takes puddles and rainbow away at once (no rainbow is announced).
    void clear_weather();

    // ---- the nodes it added to the world ----
    engine::Ref<engine::OmniLight3D> porch_light;
    engine::Ref<engine::CpuParticles3D> fireflies;
    engine::Ref<engine::CpuParticles3D> rain;
    engine::Ref<Rainbow> rainbow;
    /// The world's sun (its first directional light) and sky, when found at attach.
    engine::Ref<engine::DirectionalLight3D> sun;
    std::shared_ptr<engine::ProceduralSky> _sky;

    void attach(Backyard& world) override;

  protected:
    void process(double dt) override;

  private:
    void read_arguments();
    void find_sun_and_sky(Backyard& world);
    void add_nodes(Backyard& world);
    /// Dawn and dusk, the porch light and the fireflies, by the hour.
    void run_transitions();
    bool porch_should_be_on() const;
    void update_fireflies();
    void apply_look();
    void weather_tick(double dt);
    void paused_weather_bookkeeping(double dt);
    void end_rain(bool rainbow_after);
    void spawn_puddles();
    void free_puddles();
    void dry_puddles();
    void show_rainbow();

    engine::Ref<Backyard> world_;
    std::shared_ptr<engine::Environment> env_;
    /// The sky's ground colour and the ambient light as the world built them (its day look).
    engine::Color day_ground_;
    float day_ambient_ = 0.0f;
    std::shared_ptr<engine::Tween> porch_tween_;
    bool attached_ = false;
    bool porch_on_ = false;  ///< the porch state last applied
    bool was_day_ = true;    ///< the day state last announced
    /// Seconds of rain left, dry seconds since the last chance of rain, seconds until the
    /// puddles dry (-1 when no drying is pending).
    double rain_left_ = 0.0, check_t_ = 0.0, puddle_left_ = -1.0;
};

}  // namespace grivvy
