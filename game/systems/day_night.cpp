#include "game/systems/day_night.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/core/math.h"
#include "engine/core/tween.h"
#include "engine/io/format.h"
#include "engine/io/json.h"
#include "engine/os/os.h"
#include "engine/os/random.h"
#include "engine/scene/cpu_particles3d.h"
#include "engine/scene/directional_light3d.h"
#include "engine/scene/environment.h"
#include "engine/scene/omni_light3d.h"
#include "game/autotest/autotest.h"
#include "game/core/game.h"
#include "game/core/i18n.h"
#include "game/core/registry.h"
#include "game/day_night/night_effects.h"
#include "game/day_night/puddle.h"
#include "game/day_night/rainbow.h"
#include "game/world/backyard.h"

namespace grivvy {

namespace math = engine::math;
using engine::Color;

namespace {

constexpr std::string_view TIME_ARG = "--time=";
constexpr double HOURS = 24.0;

/// The sun's path by day: from the east at 6:00 to the west at 19:00, highest at 12:30.
constexpr double SUN_RISE = 6.0, SUN_SPAN = 13.0;
constexpr float SUN_YAW_FROM = -80.0f, SUN_YAW_TO = 100.0f;
constexpr float SUN_PEAK = 60.0f, SUN_LOWEST = 14.0f;
/// The moon's fixed turn by night (pitch, yaw in degrees).
constexpr float NIGHT_PITCH = -50.0f, NIGHT_YAW = 35.0f;

const Color DAWN_TOAST = Color::hex("#ffe2a0");
const Color DUSK_TOAST = Color::hex("#ffb36b");
const Color RAIN_TOAST = Color::hex("#9fd3ff");
const Color RAINBOW_TOAST = Color::hex("#ffe066");
constexpr float CHIME_DB = -4.0f;

double wrap_hour(double h) {
    if (!std::isfinite(h)) return 0.0;
    double w = std::fmod(h, HOURS);
    if (w < 0.0) w += HOURS;
    return w >= HOURS ? 0.0 : w;
}

}  // namespace

DayNight::DayNight() : engine::Node("DayNight") {}

DayNight::~DayNight() = default;

Backyard* DayNight::world() const { return world_.get(); }

// ---- attach ----

void DayNight::attach(Backyard& w) {
    world_ = &w;
    add_to_group("day_night");
    std::optional<Json> file = Registry::_read_json(DayNightConfig::PATH);
    cfg = DayNightConfig::from(file ? *file : Json());
    // Unwrapped until the clock first runs.
    hour = cfg.start_hour;
    paused = Autotest::active();
    read_arguments();
    find_sun_and_sky(w);
    add_nodes(w);
    // No dawn or dusk is announced at start; the porch light is set at once, without a fade.
    was_day_ = is_day();
    porch_on_ = porch_should_be_on();
    if (porch_light) porch_light->set_energy(porch_on_ ? night_effects::PORCH_ENERGY : 0.0f);
    attached_ = true;
    update_fireflies();
    apply_look();
}

void DayNight::read_arguments() {
    // The last --time= with a number wins.
    for (const std::string& arg : engine::os::args()) {
        if (!arg.starts_with(TIME_ARG)) continue;
        const std::string value = arg.substr(TIME_ARG.size());
        char* end = nullptr;
        const double h = std::strtod(value.c_str(), &end);
        if (end != value.c_str() && std::isfinite(h)) hour = wrap_hour(h);
    }
}

void DayNight::find_sun_and_sky(Backyard& w) {
    for (const auto& child : w.children()) {
        if (auto* light = dynamic_cast<engine::DirectionalLight3D*>(child.get())) {
            sun = light;
            break;
        }
    }
    env_ = w.env;
    if (env_ && env_->background == engine::Environment::Background::Sky) _sky = env_->sky;
    if (env_ && _sky) {
        day_ground_ = _sky->ground_bottom_color;
        day_ambient_ = env_->ambient_light_energy;
    }
}

void DayNight::add_nodes(Backyard& w) {
    porch_light = w.add_child(night_effects::porch_light());
    fireflies = w.add_child(night_effects::fireflies());
    rain = w.add_child(night_effects::rain());
    rainbow = w.add_child(std::make_unique<Rainbow>());
}

// ---- the clock ----

bool DayNight::is_day() const { return cfg.dawn_hour <= hour && hour < cfg.dusk_hour; }

void DayNight::set_hour(double h) {
    hour = wrap_hour(h);
    run_transitions();
    apply_look();
}

std::string DayNight::clock_text() const {
    // A start hour from the file is used unwrapped until the clock runs; the dial wraps it.
    const double clock = wrap_hour(hour);
    const int h = std::clamp(int(std::floor(clock)), 0, 23);
    const int m = std::clamp(int(std::floor((clock - h) * 60.0)), 0, 59) / 10 * 10;
    const int dial = h % 12 == 0 ? 12 : h % 12;
    std::string text =
        tr(is_day() ? "Day" : "Night") + " " + trf(h < 12 ? "%d:%02d am" : "%d:%02d pm", {dial, m});
    if (raining) text += "  " + tr("~ rain");
    return text;
}

void DayNight::process(double dt) {
    if (!attached_) return;
    // The clock, unless it stands still.
    if (!paused) {
        hour = wrap_hour(hour + dt * HOURS / std::max(cfg.day_minutes * 60.0, 1.0));
        run_transitions();
        weather_tick(dt);
    }
    // What runs even while the clock stands still.
    paused_weather_bookkeeping(dt);
    apply_look();
}

bool DayNight::porch_should_be_on() const {
    return hour >= cfg.porch_on_hour || hour < cfg.porch_off_hour;
}

void DayNight::run_transitions() {
    // Dawn and dusk, each announced once.
    const bool day = is_day();
    if (day != was_day_) {
        was_day_ = day;
        if (Game* game = Game::get()) {
            if (day)
                game->say(tr("Good morning! A brand new day!"), DAWN_TOAST);
            else
                game->say(tr("The sun is setting... cozy time!"), DUSK_TOAST);
            game->emit_event(day ? "dawn" : "dusk");
        }
    }
    // The porch light fades on or off; its tween is the light's own.
    const bool porch = porch_should_be_on();
    if (porch != porch_on_) {
        porch_on_ = porch;
        if (engine::OmniLight3D* light = porch_light.get()) {
            if (porch_tween_) porch_tween_->kill();
            porch_tween_ = light->create_tween();
            porch_tween_->tween_property<float>(
                [light] { return light->energy(); }, [light](float e) { light->set_energy(e); },
                porch ? night_effects::PORCH_ENERGY : 0.0f, PORCH_FADE);
        }
    }
    update_fireflies();
}

void DayNight::update_fireflies() {
    // Fireflies fly on dry nights.
    engine::CpuParticles3D* flies = fireflies.get();
    if (!flies) return;
    const bool fly = (hour >= cfg.fireflies_from || hour < cfg.fireflies_to) && !raining;
    if (flies->emitting() != fly) flies->set_emitting(fly);
}

void DayNight::apply_look() {
    std::optional<DayLook> look = sample_day_keys(cfg.keys, hour);
    // Without keys the world keeps the sun and sky it built.
    if (!look) return;
    // Rain greys everything a little.
    const float gloom = raining ? RAIN_GLOOM : 0.0f;
    const Color grey = Color::hex(RAIN_GREY);
    if (engine::DirectionalLight3D* s = sun.get()) {
        s->set_energy(look->sun_energy * (1.0f - 0.6f * gloom));
        s->set_color(look->sun_color);
        if (is_day()) {
            // The sun moves on once a clock minute: while it stands, the shadows of whatever
            // keeps still stay cached.
            const double minute = std::floor(hour * 60.0 + 1e-6) / 60.0;
            const float t = float(std::clamp((minute - SUN_RISE) / SUN_SPAN, 0.0, 1.0));
            const float elevation = std::sin(t * math::PI) * SUN_PEAK;
            s->set_rotation({math::deg_to_rad(-std::max(elevation, SUN_LOWEST)),
                             math::deg_to_rad(math::lerp(SUN_YAW_FROM, SUN_YAW_TO, t)), 0.0f});
        } else {
            s->set_rotation({math::deg_to_rad(NIGHT_PITCH), math::deg_to_rad(NIGHT_YAW), 0.0f});
        }
    }
    if (_sky) {
        _sky->top_color = look->sky_top.lerp(grey, gloom);
        _sky->horizon_color = look->sky_horizon.lerp(grey, gloom);
        _sky->ground_horizon_color = _sky->horizon_color;
        // The far ground under the horizon dims with the light, or it would glow at night.
        if (day_ambient_ > 0.0f)
            _sky->ground_bottom_color =
                day_ground_.darkened(1.0f - std::min(look->ambient / day_ambient_, 1.0f));
    }
    if (env_) env_->ambient_light_energy = look->ambient;
}

// ---- the weather ----

void DayNight::weather_tick(double dt) {
    if (raining) {
        rain_left_ -= dt;
        if (rain_left_ <= 0.0) stop_rain();
        return;
    }
    check_t_ += dt;
    if (check_t_ >= cfg.weather.check_every_s) {
        check_t_ = 0.0;
        if (engine::os::global_random().randf() < cfg.weather.rain_chance) start_rain();
    }
}

void DayNight::paused_weather_bookkeeping(double dt) {
    // A rain under a still clock lasts until it is stopped.
    if (raining && paused) rain_left_ = std::max(rain_left_, 1.0);
    // Puddles dry on time, clock or no clock.
    if (puddle_left_ > 0.0) {
        puddle_left_ -= dt;
        if (puddle_left_ <= 0.0) dry_puddles();
    }
}

void DayNight::start_rain(double duration) {
    // The time left; a second call while it rains changes nothing else.
    const WeatherConfig& w = cfg.weather;
    rain_left_ = duration > 0.0
                     ? duration
                     : engine::os::global_random().randf_range(w.rain_min_s, w.rain_max_s);
    if (raining) return;
    raining = true;
    if (rain) rain->set_emitting(true);
    puddle_left_ = -1.0;
    spawn_puddles();
    if (rainbow) rainbow->hide_rainbow();
    if (Game* game = Game::get()) {
        game->say(tr("A sprinkle of rain! Splashy puddles!"), RAIN_TOAST);
        game->emit_event("rain_start");
    }
    update_fireflies();
}

void DayNight::spawn_puddles() {
    // Fresh puddles replace any left from the last rain.
    free_puddles();
    Backyard* w = world();
    if (!w) return;
    for (const PuddleSpot& spot : cfg.weather.puddles) {
        auto made = std::make_unique<Puddle>();
        made->set_name("Puddle" + std::to_string(puddles.size()));
        made->setup(spot.radius);
        made->set_position({spot.x, 0.0f, spot.z});
        Puddle* puddle = w->add_child(std::move(made));
        // The growth is the puddle's own tween, so it dies with it.
        puddle->grow(PUDDLE_START_SCALE, PUDDLE_GROW);
        puddles.emplace_back(puddle);
    }
}

void DayNight::free_puddles() {
    for (const engine::Ref<Puddle>& p : puddles)
        if (Puddle* puddle = p.get()) puddle->queue_free();
    puddles.clear();
}

void DayNight::dry_puddles() {
    puddle_left_ = -1.0;
    for (const engine::Ref<Puddle>& p : puddles)
        if (Puddle* puddle = p.get()) puddle->dry_up(PUDDLE_DRY);
    puddles.clear();
}

void DayNight::stop_rain() { end_rain(true); }

void DayNight::end_rain(bool rainbow_after) {
    if (!raining) return;
    raining = false;
    rain_left_ = 0.0;
    if (rain) rain->set_emitting(false);
    puddle_left_ = cfg.weather.puddle_linger_s;
    if (Game* game = Game::get()) game->emit_event("rain_end");
    if (rainbow_after && RAINBOW_FROM <= hour && hour < RAINBOW_TO) show_rainbow();
    update_fireflies();
}

void DayNight::clear_weather() {
    // The rain ends with its "rain_end", but no rainbow: it would be hidden at once.
    end_rain(false);
    puddle_left_ = -1.0;
    free_puddles();
    if (rainbow) rainbow->hide_rainbow();
}

void DayNight::show_rainbow() {
    Rainbow* bow = rainbow.get();
    if (!bow) return;
    bow->show_rainbow(cfg.weather.rainbow_s);
    if (Game* game = Game::get()) {
        game->say(tr("Look! A rainbow!"), RAINBOW_TOAST);
        game->play_sfx("chime", std::nullopt, 1.0f, CHIME_DB);
        game->emit_event("rainbow");
    }
}

}  // namespace grivvy

GRIVVY_PLUGIN(grivvy::DayNight);
