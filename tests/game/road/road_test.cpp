// The main road of the game, played headless by bot input on the shipped data: the pet fetches
// four sticks and drags two planks to the doghouse site, the site turns into the doghouse,
// pays its bones, raises its event and the save keeps it built.
#include <algorithm>
#include <cmath>
#include <map>

#include "engine/input/input_map.h"
#include "engine/physics/bodies.h"
#include "engine/scene/label3d.h"
#include "game/components/mouth_carry.h"
#include "game/pawn/pet_pawn.h"
#include "game/world/bot_pet_fixture.h"
#include "game/world/ghost_blueprint.h"
#include "game/world/prop.h"

using namespace grivvy;
namespace ej = engine::json;
using glm::vec3;

namespace {

constexpr const char* DOGHOUSE = "Blueprint_stick_doghouse";
// The way round the picnic table and the tree to the doghouse, which stands by the house.
constexpr vec3 CROSSING{-9.0f, 0.0f, -2.0f};
constexpr vec3 DOORSTEP{-10.0f, 0.0f, -9.0f};
constexpr vec3 PLANK_TURN{-10.5f, 0.0f, -4.5f};

struct RoadTest : BotPetFixture {
    Bite* bite = nullptr;
    GhostBlueprint* site = nullptr;
    std::vector<std::string> order;  // every game event, in the order raised
    std::vector<std::string> toasts;

    void begin() {
        start_world();
        pet = world->pawn.get();
        ASSERT_NE(pet, nullptr);
        bite = pet->get_component_as<Bite>("bite");
        ASSERT_NE(bite, nullptr);
        site = dynamic_cast<GhostBlueprint*>(world->find_child(DOGHOUSE));
        ASSERT_NE(site, nullptr);
        game().game_event.connect(
            [this](const std::string& name, const Json&) { order.push_back(name); });
        game().toast.connect([this](const std::string& t, engine::Color) { toasts.push_back(t); });
        run_for(0.5);  // the pet lands
    }

    /// Runs at `prop` until it is the bite's candidate, then bites it.
    bool fetch(Prop* prop, double limit = 20.0) {
        engine::Ref<Prop> target(prop);
        for (int f = 0; f < int(limit * 60) && target; ++f) {
            if (bite->candidate() == prop) {
                pet->bot_input = {0.0f, 0.0f};
                tap_bite();
                if (bite->held == prop) return true;
            }
            steer(prop->global_position(), 0.0f);
        }
        pet->bot_input = {0.0f, 0.0f};
        return false;
    }
    /// Takes what the pet holds along `route` until the site has taken it, with no button.
    bool deliver(std::vector<vec3> route, double limit = 30.0) {
        size_t leg = 0;
        for (int f = 0; f < int(limit * 60); ++f) {
            if (!bite->is_carrying()) {
                pet->bot_input = {0.0f, 0.0f};
                return true;
            }
            if (!steer(route[leg], 0.6f)) continue;
            if (leg + 1 < route.size())
                ++leg;
            else
                tree->step();  // there and still holding: the site did not take it
        }
        pet->bot_input = {0.0f, 0.0f};
        return false;
    }
    /// The loose props of an item, nearest to `from` first.
    std::vector<Prop*> loose(const std::string& id, vec3 from) {
        std::vector<Prop*> out;
        for (auto& c : world->children())
            if (auto* p = dynamic_cast<Prop*>(c.get());
                p && p->item_id == id && !p->held_by && p->global_position().y < 0.5f)
                out.push_back(p);
        std::sort(out.begin(), out.end(), [&](Prop* a, Prop* b) {
            return glm::length(a->global_position() - from) <
                   glm::length(b->global_position() - from);
        });
        return out;
    }
    std::string where() const {
        vec3 p = pet->global_position();
        return engine::format("pet at (%.2f, %.2f, %.2f)", {p.x, p.y, p.z});
    }
};

}  // namespace

TEST_F(RoadTest, SticksAndPlanksToTheDoghouse) {
    begin();
    // The stick's smell opens the doghouse (the sniff verb's job, not on this road).
    game().discover_smell("stick");
    ASSERT_TRUE(site->unlocked());
    const int bones_before = game().bones;

    // Four sticks, one at a time, carried in the mouth.
    std::vector<Prop*> sticks = loose("stick", CROSSING);
    ASSERT_GE(sticks.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE("stick " + std::to_string(i));
        Prop* stick = sticks[size_t(i)];
        ASSERT_TRUE(walk_to(CROSSING, 0.8f)) << where();
        ASSERT_TRUE(fetch(stick)) << where();
        EXPECT_EQ(bite->mode, Bite::Mode::Carry);
        ASSERT_TRUE(deliver({CROSSING, DOORSTEP})) << where();
        tree->step();
        EXPECT_EQ(site->remaining_of("stick"), 3 - i);
    }
    EXPECT_EQ(site->_label->text(), "Stick Doghouse\nStick  4 / 4\nPlank  0 / 2");
    EXPECT_TRUE(site->_label->visible());  // the pet stands by it

    // Two planks, too heavy to carry: dragged.
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE("plank " + std::to_string(i));
        ASSERT_TRUE(walk_to(CROSSING, 0.8f)) << where();
        std::vector<Prop*> planks = loose("plank", pet->global_position());
        ASSERT_FALSE(planks.empty());
        ASSERT_TRUE(fetch(planks[0])) << where();
        EXPECT_EQ(bite->mode, Bite::Mode::Drag);
        ASSERT_TRUE(deliver({PLANK_TURN, DOORSTEP})) << where();
    }
    tree->step();

    // The doghouse stands: solid walls and roof, the sign, no ghost.
    ASSERT_TRUE(site->is_built());
    EXPECT_FALSE(site->is_in_group("blueprint"));
    int solids = 0;
    for (auto& c : site->children()) solids += dynamic_cast<engine::StaticBody3D*>(c.get()) != 0;
    EXPECT_EQ(solids, 8);
    ASSERT_NE(site->find_child("Sign"), nullptr);
    EXPECT_EQ(site->find_child("Ghost"), nullptr);
    EXPECT_EQ(pet->speed_mult, 1.0f);

    // The events: every pick before the completion, which comes once and last of the road.
    std::map<std::string, int> counts;
    for (const std::string& e : order) ++counts[e];
    EXPECT_EQ(counts["picked:stick"], 4);
    EXPECT_EQ(counts["picked:plank"], 2);
    EXPECT_EQ(counts["built:stick_doghouse"], 1);
    size_t last_pick = 0, built_at = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        if (order[i].starts_with("picked:")) last_pick = i;
        if (order[i] == "built:stick_doghouse") built_at = i;
    }
    EXPECT_GT(built_at, last_pick);

    // The bones: the doghouse's 10, the dares of picking a stick and building the doghouse.
    EXPECT_NE(std::find(toasts.begin(), toasts.end(), "You built the Stick Doghouse!  +10 bones"),
              toasts.end());
    EXPECT_TRUE(game().dares_done.contains("build_doghouse"));
    EXPECT_TRUE(game().dares_done.contains("pick_stick"));
    EXPECT_GE(game().bones, bones_before + 10 + 10 + 2);

    // The save holds it: the next start builds the doghouse again, silently.
    const Json save = save_json();
    EXPECT_EQ(ej::array(save, "built"), Json::array({"stick_doghouse"}));
    EXPECT_EQ(ej::whole(save, "bones", -1), game().bones);
    const int bones = game().bones;
    tree.reset();
    start_world();
    auto* again = dynamic_cast<GhostBlueprint*>(world->find_child(DOGHOUSE));
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->is_built());
    EXPECT_EQ(game().bones, bones);
    EXPECT_FALSE(again->wants("stick"));
}
