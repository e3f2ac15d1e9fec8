// Check plug-in: the clock's day and night words in two languages, dusk with the porch light
// and a blue night sky, rain with puddles that soak and muddy the pet, the rainbow after a
// daytime rain, and the yard put back to a dry day.
#include <glm/vec3.hpp>
#include <optional>
#include <string>

#include "engine/core/scene_tree.h"
#include "engine/io/format.h"
#include "engine/scene/environment.h"
#include "engine/scene/omni_light3d.h"
#include "game/autotest/autotest.h"
#include "game/core/hooks.h"
#include "game/core/i18n.h"
#include "game/day_night/puddle.h"
#include "game/pawn/pet_pawn.h"
#include "game/systems/day_night.h"

namespace grivvy {

namespace {

using glm::vec3;

bool begins_with(const std::string& text, const std::string& head) {
    return text.rfind(head, 0) == 0;
}

}  // namespace

class DayNightCheck : public CheckPlugin {
  public:
    DayNightCheck() : CheckPlugin("DayNightCheck") {}

    engine::Task<> run(Autotest& t) override {
        auto* dn = dynamic_cast<DayNight*>(t.tree()->first_node_in_group("day_night"));
        t._check("day_night: system attached", dn != nullptr);
        if (!dn) co_return;
        const engine::Ref<DayNight> sys = dn;
        I18n* i18n = I18n::get();

        // 1. Noon: the day word, in two languages that differ.
        sys->set_hour(12.0);
        std::string text = sys->clock_text();
        t._check("day_night: clock shows the (translated) day word", begins_with(text, tr("Day")),
                 text);
        std::optional<engine::Color> noon_sky;
        if (sys->_sky) noon_sky = sys->_sky->top_color;
        std::string en = text, pt = text;
        if (i18n) {
            const std::string language = i18n->language();
            i18n->set_language("en");
            en = sys->clock_text();
            i18n->set_language("pt_BR");
            pt = sys->clock_text();
            i18n->set_language(language);
        }
        t._check("day_night: clock text is localized", en != pt,
                 engine::format("%s / %s", {en, pt}));

        // 2. Dusk: its event, the porch light, the night word and a blue night sky that is not
        // the noon sky.
        const int dusk = t.event_count("dusk");
        sys->set_hour(19.8);
        co_await t._wait(1.8);
        if (!sys) co_return;
        t._check("day_night: dusk event", t.event_count("dusk") > dusk);
        const float energy = sys->porch_light ? sys->porch_light->energy() : 0.0f;
        t._check("day_night: porch light on at dusk", energy > 1.0f,
                 engine::format("e=%.2f", {energy}));
        text = sys->clock_text();
        t._check("day_night: clock shows the (translated) night word",
                 begins_with(text, tr("Night")), text);
        bool blue_night = !sys->_sky;
        if (sys->_sky) {
            const engine::Color night = sys->_sky->top_color;
            blue_night = night.b > 0.25f && noon_sky && !(night == *noon_sky);
        }
        t._check("day_night: night sky is blue, not black", blue_night);

        // 3. Rain at 15:00: its event, puddles, and the pet standing in the first one.
        sys->set_hour(15.0);
        sys->start_rain(30.0);
        t._check("day_night: rain_start event", t.event_count("rain_start") >= 1);
        Puddle* first = sys->puddles.empty() ? nullptr : sys->puddles.front().get();
        t._check("day_night: puddles exist", first != nullptr);
        const int splashes = t.event_count("puddle_splash");
        if (first) {
            const vec3 at = first->global_position();
            t._place(at + vec3(0.0f, 0.3f, 0.0f), at + vec3(0.0f, 0.0f, 2.0f));
        }
        co_await t._wait(1.0);
        if (!sys) co_return;
        t._check("day_night: puddle splash", t.event_count("puddle_splash") > splashes);
        if (Muddyable* coat = element_state(t)) {
            const float wet = coat->wet_level(), mud = coat->mud_level();
            t._check("day_night: puddle makes pet wet+muddy", wet > 0.5f && mud > 0.05f,
                     engine::format("wet=%.2f mud=%.2f", {wet, mud}));
        }
        co_await t._shot("day_night_rain");
        if (!sys) co_return;

        // 4. The rain ends by day: its event and the rainbow.
        const int rainbows = t.event_count("rainbow");
        sys->stop_rain();
        t._check("day_night: rain_end + rainbow",
                 t.event_count("rain_end") >= 1 && t.event_count("rainbow") > rainbows);
        co_await t._wait(2.5);
        co_await t._shot("day_night_rainbow");
        if (!sys) co_return;

        // 5. Back to a dry morning with a clean pet.
        sys->clear_weather();
        sys->set_hour(10.0);
        t._place({0.0f, 0.5f, 4.0f}, {0.0f, 0.5f, 8.0f});
        if (Muddyable* coat = element_state(t)) {
            coat->set_mud(0.0f);
            coat->set_wet(0.0f);
        }
        co_await t._wait(0.3);
        if (!sys) co_return;
        t._check("day_night: restored to day", sys->is_day() && !sys->raining);
    }

  private:
    static Muddyable* element_state(Autotest& t) {
        PetPawn* pet = t.pawn.get();
        return pet ? pet->get_component_as<Muddyable>("element_state") : nullptr;
    }
};

}  // namespace grivvy

GRIVVY_PLUGIN(grivvy::DayNightCheck);
