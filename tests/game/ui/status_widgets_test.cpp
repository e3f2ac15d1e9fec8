// The status widgets on the shipped yard, headless: the clock, the gear line, the bond heart,
// the mini-map and the life-stage lines, each following its partner and hidden while the
// partner is missing.
#include <algorithm>
#include <cmath>

#include "engine/io/json.h"
#include "engine/ui/geometry.h"
#include "game/components/extra/gear.h"
#include "game/components/extra/life_stage.h"
#include "game/core/hooks.h"
#include "game/gear/gear_db.h"
#include "game/systems/day_night.h"
#include "game/ui/prompts.h"
#include "game/ui/widgets/bond.h"
#include "game/ui/widgets/city_map.h"
#include "game/ui/widgets/clock.h"
#include "game/ui/widgets/gear_hud.h"
#include "game/ui/widgets/life_stage.h"
#include "hud_fixture.h"

using namespace grivvy;
using glm::vec2;

namespace {

struct StatusWidgets : HudFixture {
    // Null when the HUD has no child of that name or when it is of another type, so tests assert
    // the result before use.
    template <class T>
    T* widget(const char* name) const {
        return dynamic_cast<T*>(hud->root->find_child(name));
    }
};

// The tolerance absorbs float rounding but is smaller than one step of an 8-bit channel, 1/255 or
// about 0.004, so neighbouring hex colours still differ. Alpha is not compared.
bool same_colour(engine::Color a, const char* hex) {
    const engine::Color b = engine::Color::hex(hex);
    return std::abs(a.r - b.r) < 1e-3f && std::abs(a.g - b.g) < 1e-3f &&
           std::abs(a.b - b.b) < 1e-3f;
}

// ---- the clock ----

TEST_F(StatusWidgets, ClockShowsTheDayNightTextByDayAndByNightAndHidesWithoutTheSystem) {
    start_hud();
    auto* clock = widget<Clock>("Clock");
    auto* dn = dynamic_cast<DayNight*>(tree->first_node_in_group("day_night"));
    ASSERT_TRUE(clock && dn);
    tree->step();
    EXPECT_TRUE(clock->visible());
    EXPECT_EQ(clock->label->text(), dn->clock_text());
    EXPECT_TRUE(same_colour(clock->label->font_color(), "#fff4c2")) << "warm white by day";

    // 19.8 hours is 19:48, shown on a 12-hour clock as 7:48. Only the start up to the hour is
    // compared below, since the clock keeps running during the wait.
    dn->set_hour(19.8);
    dn->start_rain(60.0);
    run_for(0.55);  // one look at the clock at most half a second later
    EXPECT_EQ(clock->label->text().rfind("Night 7:", 0), 0u) << clock->label->text();
    EXPECT_NE(clock->label->text().find("  ~ rain"), std::string::npos);
    EXPECT_TRUE(same_colour(clock->label->font_color(), "#b9c8ff")) << "pale blue by night";

    // `dn` is gone after the next step. The clock notices at its next look, hence the same wait as
    // above.
    dn->queue_free();
    run_for(0.55);
    EXPECT_FALSE(clock->visible());
}

// ---- the gear line ----

TEST_F(StatusWidgets, GearLineNamesTheWornGearWithTheGearButtonOnceAnyIsOwned) {
    start_hud();
    auto* label = widget<GearLabel>("GearHud");
    Gear* gear = pet()->get_component_as<Gear>("gear");
    ASSERT_TRUE(label && gear);
    tree->step();
    EXPECT_FALSE(label->visible()) << "nothing owned yet";

    const std::string tag = Prompts::tag("gear_use", 0);
    // "[?]" is the tag for an action without a button; comparing against it would let the texts
    // below match while naming no button at all.
    ASSERT_NE(tag, "[?]") << "the gear actions exist in the yard";
    // Owned but not worn: that alone brings the line up, with "no gear" in it.
    GearDB::owned().push_back("cape_glider");
    struct Case {
        const char* language;
        const char* wear;
        std::string text;
    };
    // After the first row each one changes a single thing: the gear, then the language, then the
    // gear again. The label has to follow either change on its own within one step.
    for (const Case& c : {Case{"en", "", "Gear: no gear  " + tag},
                          Case{"en", "cape_glider", "Gear: Cape Glider  " + tag},
                          Case{"pt_BR", "cape_glider", "Acessório: Capa Planadora  " + tag},
                          Case{"pt_BR", "", "Acessório: sem acessório  " + tag}}) {
        i18n().set_language(c.language, false);
        gear->equip(c.wear, false);
        tree->step();
        EXPECT_TRUE(label->visible()) << c.text;
        EXPECT_EQ(label->label->text(), c.text);
    }
    i18n().set_language("en", false);

    // A save whose gear section is no record, and a pet without the component.
    game().extra()["gear"] = "junk";
    tree->step();
    EXPECT_FALSE(label->visible());
    // Something is owned again, so from here only the missing component can be what hides the
    // line.
    GearDB::owned().push_back("cape_glider");
    // The removed node is returned to the caller and dropped here, which destroys it; `gear` must
    // not be used afterwards.
    pet()->remove_child(pet()->find_child("Gear"));
    tree->step();
    EXPECT_FALSE(label->visible());
}

// ---- the bond heart ----

TEST_F(StatusWidgets, BondHeartShowsOnceMetFillsAtOnceThenFollowsTheBond) {
    start_hud();
    auto* heart = widget<BondHeart>("Bond");
    ASSERT_NE(heart, nullptr);
    tree->step();
    EXPECT_FALSE(heart->visible()) << "the kid was never met";

    // The save keeps the bond out of 100 and the heart's level out of 1, so 30 becomes 0.3.
    game().extra()["family"] = {{"bond", 30.0}, {"met", true}};
    tree->step();
    EXPECT_TRUE(heart->visible());
    EXPECT_FLOAT_EQ(heart->level, 0.3f) << "the first showing fills at once";

    game().extra()["family"]["bond"] = 60.0;
    // At 0.5 a second, 0.3 seconds add 0.15 to the 0.3 already there. The next 0.4 seconds could
    // add 0.2, but the level stops at its target of 0.6 without passing it.
    run_for(0.3);
    EXPECT_NEAR(heart->level, 0.45f, 0.01f) << "half a heart a second";
    run_for(0.4);
    EXPECT_FLOAT_EQ(heart->level, 0.6f);

    game().extra()["family"]["bond"] = "lots";
    // Draining from 0.6 at the same speed takes 1.2 seconds; the rest is margin.
    run_for(1.3);
    EXPECT_FLOAT_EQ(heart->level, 0.0f) << "a bond that is no number reads 0";
    // A section that is no record counts as a kid never met, which hides the heart rather than
    // showing it empty.
    game().extra()["family"] = "junk";
    tree->step();
    EXPECT_FALSE(heart->visible());
}

TEST(BondHeartShape, LiquidFillsTheHeartBelowItsLevel) {
    const std::vector<vec2> heart = BondHeart::heart_outline();
    ASSERT_EQ(heart.size(), size_t(BondHeart::OUTLINE_POINTS));
    ASSERT_TRUE(engine::geometry2d::is_simple_polygon(heart));
    const float heart_area = std::abs(engine::geometry2d::signed_area(heart));
    // y grows downwards here, so the tip is the largest y and the crest the smallest.
    float bottom = 0.0f, crest = 1e9f;
    for (vec2 p : heart) {
        bottom = std::max(bottom, p.y);
        crest = std::min(crest, p.y);
    }

    EXPECT_TRUE(BondHeart::liquid(heart, 0.0f).empty());
    float last = 0.0f;
    // The levels have to rise, because each area is compared with the one before. After the loop
    // `last` holds the area of the full heart.
    for (float level : {0.3f, 0.6f, 1.0f}) {
        float area = 0.0f, top = 1e9f, low = 0.0f;
        // The liquid comes as a list of polygons, so the area is summed and the top and the lowest
        // point are taken over all of them.
        for (const auto& part : BondHeart::liquid(heart, level)) {
            area += std::abs(engine::geometry2d::signed_area(part));
            for (vec2 p : part) {
                top = std::min(top, p.y);
                low = std::max(low, p.y);
            }
        }
        // The surface lies at H * (1 - level): 0.7 H at level 0.3. At level 1 it would be at 0,
        // and the crest takes over where the outline begins lower than that.
        EXPECT_NEAR(top, std::max(BondHeart::H * (1.0f - level), crest), 0.01f) << level;
        EXPECT_NEAR(low, bottom, 0.01f) << "down to the tip";
        EXPECT_GT(area, last) << level;
        last = area;
    }
    EXPECT_NEAR(last, heart_area, 0.01f * heart_area) << "a full heart is all liquid";
}

// ---- the mini-map ----

TEST_F(StatusWidgets, MiniMapOnlyOnATownMapThatExists) {
    start_hud();
    auto* map = widget<CityMap>("CityMap");
    ASSERT_NE(map, nullptr);
    tree->step();
    // `inert` is checked along with visibility, so the map is hidden because it has nothing to
    // show and not for some passing reason.
    EXPECT_TRUE(map->inert && !map->visible()) << "the backyard has no map";
}

TEST_F(StatusWidgets, MiniMapOfAMissingMapNeverShows) {
    // A map name without data has to end in the same state as a place without a map, with the rest
    // of the HUD started as usual.
    start_hud({"--map=nowhere"});
    auto* map = widget<CityMap>("CityMap");
    ASSERT_NE(map, nullptr);
    tree->step();
    EXPECT_TRUE(map->inert && !map->visible());
}

TEST_F(StatusWidgets, MiniMapReadsTheWholeTownOnceAndCentresOnPlayerOne) {
    start_hud({"--map=pimbora"});
    auto* map = widget<CityMap>("CityMap");
    ASSERT_NE(map, nullptr);
    // No step comes before these checks: the map is loaded and visible as soon as the HUD has
    // started.
    EXPECT_FALSE(map->inert);
    EXPECT_TRUE(map->visible());
    EXPECT_GT(map->roads.size(), 1000u) << "every chunk's roads, not only the loaded ones";
    EXPECT_FALSE(map->parks.empty());
    EXPECT_EQ(map->north, vec2(0.0f, -1.0f));
    pet()->set_global_position({300.0f, 0.5f, 0.0f});
    // World x and z become the map's x and y. The height of 0.5 is dropped and must not turn up in
    // the second number.
    EXPECT_EQ(map->centre(), vec2(300.0f, 0.0f));
}

TEST(CityMapOutline, KeepsOnlyWhatCanBeDrawn) {
    town_map::Outline outline;
    outline.north = {1.0f, 0.0f};
    outline.parks = {{{0, 0}, {10, 10}, {10, 0}, {0, 10}},  // a bow tie crosses itself
                     {{0, 0}, {10, 0}},                     // two points
                     {{0, 0}, {10, 0}, {10, 10}, {0, 10}}};
    outline.water = {{{0, 0}, {5, 0}, {10, 0}}};  // no area
    // The first road has a single point and no length, so only the second is kept.
    outline.roads = {{{{0, 0}}, 6.0f, "primary"}, {{{0, 0}, {50, 0}}, 6.0f, "primary"}};
    CityMap map;
    map.load(outline);
    EXPECT_FALSE(map.inert);
    EXPECT_EQ(map.north, vec2(1.0f, 0.0f));
    ASSERT_EQ(map.parks.size(), 1u);
    // Three corners for each triangle, so two triangles make six entries.
    EXPECT_EQ(map.parks[0].tris.size(), 6u) << "a square is two triangles";
    EXPECT_TRUE(map.water.empty());
    ASSERT_EQ(map.roads.size(), 1u);
    // The road runs from x 0 to 50 and is 6 wide, so 3 is added on every side: x from -3 to 53 is
    // 56 wide, y from -3 to 3 is 6 high.
    EXPECT_EQ(map.roads[0].bounds, engine::Rect2(-3.0f, -3.0f, 56.0f, 6.0f))
        << "a road's bounds take in its width";
}

// ---- the life-stage lines ----

TEST_F(StatusWidgets, ThePetsOwnLifeStagesDriveTheLines) {
    start_hud();
    auto* line = widget<LifeStageLine>("LifeStage");
    auto* stage = pet()->get_component_as<LifeStage>("life_stage");
    ASSERT_TRUE(line && stage);
    tree->step();
    // Both stages[0] and stages[1] are read below.
    ASSERT_GT(stage->stage_count(), 1);
    const std::string first = engine::json::text(stage->stages[0], "id");
    const std::string second = engine::json::text(stage->stages[1], "id");
    // Forced with an empty record, so no milestone is done yet and the count has to start at 0.
    stage->force_state(first, {});
    tree->step();
    const std::vector<LifeStage::Milestone> open = stage->milestones();
    ASSERT_FALSE(open.empty());
    EXPECT_EQ(line->title->text(),
              stage->current_stage_name() + "  0/" + std::to_string(open.size()));
    EXPECT_EQ(line->next->text(), "next: " + open[0].text);

    stage->force_state(second, {});
    tree->step();
    // Only the start is compared, as the count after the name depends on the stage's data. Any
    // text starts with an empty name, which is why the name itself is checked next.
    EXPECT_EQ(line->title->text().rfind(stage->current_stage_name(), 0), 0u) << line->title->text();
    EXPECT_NE(stage->current_stage_name(), "");
}

/// Stands in for the pet's life-stage component.
class FakeStages : public engine::Node, public StageProgress {
  public:
    // The name matters: it is the same one under which the real component sits on the pet, and
    // which SetUp() looks for to remove it.
    FakeStages() : engine::Node("LifeStage") {}
    // Independent of `list`, so a test can report no stages while milestones are still there.
    int count = 4;
    std::string name = "Puppy";
    std::vector<Milestone> list;
    // Tests emit the two signals by hand. Changing a field tells the widget nothing by itself.
    engine::Signal<> progress;
    engine::Signal<const std::string&> stage;

    int stage_count() const override { return count; }
    std::string current_stage_name() const override { return name; }
    std::vector<Milestone> milestones() const override { return list; }
    engine::Signal<>& progress_signal() override { return progress; }
    engine::Signal<const std::string&>& stage_signal() override { return stage; }
};

struct LifeStageLines : StatusWidgets {
    LifeStageLine* line = nullptr;
    FakeStages* stages = nullptr;

    // The real component goes first and a step proves the lines empty; then the fake is added and
    // filled before the next step, so the widget's first look at it finds the whole list.
    void SetUp() override {
        StatusWidgets::SetUp();
        start_hud();
        line = widget<LifeStageLine>("LifeStage");
        ASSERT_NE(line, nullptr);
        if (engine::Node* real = pet()->find_child("LifeStage")) pet()->remove_child(real);
        tree->step();
        EXPECT_EQ(line->title->text(), "") << "no component, no lines";
        EXPECT_EQ(line->next->text(), "");
        stages = pet()->make_child<FakeStages>();
        stages->list = {{"fetch", "Fetch a stick", false},
                        {"dig", "Dig a hole", true},
                        {"nap", "Take a nap", false}};
        tree->step();
    }
    // Joins both lines with a bar, so one comparison shows which of the two is empty.
    std::string shown() const { return line->title->text() + " | " + line->next->text(); }
};

TEST_F(LifeStageLines, StageWithItsCountAndTheFirstOpenMilestone) {
    // One of three is done, the second in the list. The next line names the first that is open,
    // not the one after the last done.
    EXPECT_EQ(shown(), "Puppy  1/3 | next: Fetch a stick");
}

TEST_F(LifeStageLines, RefreshOnlyOnTheComponentsSignalsAndALanguageChange) {
    stages->list[0].done = true;
    run_for(0.2);
    EXPECT_EQ(shown(), "Puppy  1/3 | next: Fetch a stick") << "never per frame";
    stages->progress.emit();
    EXPECT_EQ(shown(), "Puppy  2/3 | next: Take a nap");

    stages->list[2].done = true;
    stages->progress.emit();
    EXPECT_EQ(shown(), "Puppy  3/3 | ") << "all done: no next line";

    stages->name = "Teen";
    // No milestones means no count, rather than "0/0".
    stages->list.clear();
    stages->stage.emit("teen");
    EXPECT_EQ(shown(), "Teen | ") << "a stage without milestones has no count";

    stages->list = {{"swim", "Swim", false}};
    // No signal is emitted for the new list; the language change alone has to rebuild the lines.
    i18n().set_language("pt_BR", false);
    EXPECT_EQ(line->next->text().rfind("próximo: ", 0), 0u) << line->next->text();
    i18n().set_language("en", false);
}

TEST_F(LifeStageLines, EmptyWithoutStagesOrOnceTheComponentIsGone) {
    // The milestones are still in the list, yet a count of 0 has to empty both lines.
    stages->count = 0;
    stages->progress.emit();
    EXPECT_EQ(shown(), " | ");

    // Brings the lines back first, so the emptiness at the end can only come from the removal.
    stages->count = 4;
    stages->progress.emit();
    EXPECT_NE(line->title->text(), "");
    // The fake emits nothing as it goes; the widget has to notice by itself and must not keep
    // using the pointer.
    stages->queue_free();
    run_for(0.1);
    EXPECT_EQ(shown(), " | ");
}

}  // namespace
