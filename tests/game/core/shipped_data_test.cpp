/*
 * Tests the data and translations that ship with the game instead of made-up records. The fixture
 * starts the services on the real game folder, and the tests then read the loaded records through
 * reg(). One test compares the start-up log with the registry, one fixes the ids and limits that
 * must hold, and the last gathers texts from the records and the C++ sources and looks each one up
 * in the pt_BR catalogue. For that last step, translated_literals works as a small scanner over
 * source text.
 */
#include <cctype>
#include <filesystem>
#include <regex>

#include "core_fixture.h"
#include "game/components/extra/life_stage.h"

using namespace grivvy;
namespace ej = engine::json;

namespace {

// Starts the services on the game's own data folder (with an empty per-user folder).
struct ShippedData : CoreFixture {
    // The order matters: the base SetUp prepares the folders first, the game folder is changed
    // next, and start() comes last because it loads the data from there.
    void SetUp() override {
        CoreFixture::SetUp();
        engine::io::set_game_dir({});
        start();
    }
};

bool has(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

// The texts that the game's sources hand to tr() or trf() as literals: the literals that open
// the text argument or follow a "?" or ":" inside it ("carry" in `mode == "carry" ? ...` is
// compared, not shown).
std::vector<std::string> translated_literals(const std::string& code) {
    std::vector<std::string> out;
    // The cast is needed because isalnum is undefined for negative values, which bytes of UTF-8
    // text can be where char is signed.
    auto ident = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    // The search goes on one character further, not behind the call, so a tr() nested in another
    // call's arguments is found too.
    for (size_t at = code.find("tr"); at != std::string::npos; at = code.find("tr", at + 1)) {
        size_t i = at + 2;
        if (i < code.size() && code[i] == 'f') ++i;
        // Accepts only "tr(" and "trf(" that start a name: "str(" is refused for the letter before
        // it, and "tree" because no parenthesis follows.
        if (i >= code.size() || code[i] != '(' || (at > 0 && ident(code[at - 1]))) continue;
        ++i;
        // The last character that is not a space decides whether the next literal is shown or
        // merely compared.
        char before = '(';
        int depth = 0;
        for (; i < code.size(); ++i) {
            char c = code[i];
            if (c == '"') {
                std::string text;
                for (++i; i < code.size() && code[i] != '"'; ++i) {
                    // Skips the backslash and takes the next character as it is, so an escaped
                    // quote becomes part of the text and does not end it.
                    if (code[i] == '\\' && i + 1 < code.size()) ++i;
                    text += code[i];
                }
                // In `on ? "Music: on" : "Music: off"` the literals follow "?" and ":", so both
                // are taken. In `mode == "carry"` the character before is "=", so it is left out.
                // Literals inside nested parentheses or braces have a depth above 0 and are left
                // out as well.
                if (depth == 0 && (before == '(' || before == '?' || before == ':'))
                    out.push_back(text);
                before = '"';
                continue;
            }
            if (c == '(' || c == '{') ++depth;
            // The depth is compared before it is lowered: a closing sign at depth 0 belongs to the
            // call itself and ends the scan, while an inner one only steps back out.
            if ((c == ')' || c == '}') && depth-- == 0) break;
            // A comma at the top level ends the text argument, so literals among the values given
            // to trf() are not collected.
            if (c == ',' && depth == 0) break;
            if (!std::isspace(static_cast<unsigned char>(c))) before = c;
        }
    }
    return out;
}

// Counts %s and %d only: "Wish granted: %s  +%d" gives 2. The pattern is static so that it is
// compiled once and not for each text.
int placeholders(const std::string& s) {
    static const std::regex re("%[sd]");
    return static_cast<int>(std::distance(std::sregex_iterator(s.begin(), s.end(), re), {}));
}

}  // namespace

// The expected lines are built from the registry's own sizes, so adding records does not break the
// test.
TEST_F(ShippedData, StartUpLinesCarryTheRealCounts) {
    std::string packs = "[";
    // Builds the list as it is logged, with a comma before each name but the first: two packs a
    // and b give ["a", "b"].
    for (size_t i = 0; i < reg().packs_loaded.size(); ++i)
        packs += (i ? ", \"" : "\"") + reg().packs_loaded[i] + "\"";
    packs += "]";
    // The base data must come first in the load order.
    EXPECT_EQ(reg().packs_loaded.front(), "data");
    EXPECT_TRUE(console_has(
        engine::format("[Registry] packs=%s species=%d items=%d blueprints=%d dares=%d events=%d",
                       {packs, reg().species.size(), reg().items.size(), reg().blueprints.size(),
                        reg().dares.size(), reg().events.size()})));
    EXPECT_TRUE(
        console_has(engine::format("[I18n] pt_BR: %d strings", {I18n::catalog("pt_BR").size()})));
    EXPECT_GE(reg().species.size(), 2u);
    EXPECT_EQ(game().impulses.size(), static_cast<size_t>(Game::IMPULSE_SLOTS));
}

// Fixes ids and values by name. Many numbers are checked against bounds, which leaves room for
// tuning within them.
TEST_F(ShippedData, RecordsTheGameRelyOn) {
    const Json& dog = reg().get_species("dog");
    ASSERT_EQ(ej::text(dog, "id"), "dog");
    std::vector<std::string> verbs = ej::texts(dog, "verbs");
    for (const char* v : {"bite", "bark", "pounce", "play_dead", "dig", "sniff", "wag", "build",
                          "jump", "double_jump", "zoomies", "swim"})
        EXPECT_TRUE(has(verbs, v)) << v;
    // The cat must have its own verb list: it shares "bark" with the dog but must lack "dig".
    std::vector<std::string> cat_verbs = ej::texts(reg().get_species("cat"), "verbs");
    EXPECT_TRUE(has(cat_verbs, "bark"));
    EXPECT_FALSE(has(cat_verbs, "dig"));

    const Json& needs = ej::object(dog, "needs");
    const Json& motives = ej::object(needs, "motives");
    for (auto [motive, icon] : {std::pair{"tummy", "bone"}, std::pair{"slurp", "drop"},
                                std::pair{"play", "ball"}, std::pair{"snooze", "zzz"}})
        EXPECT_EQ(ej::text(ej::object(motives, motive), "icon"), icon) << motive;
    EXPECT_EQ(ej::text(needs, "nap_motive"), "snooze");
    // Each lookup's fallback is chosen to fail its own check: 0 is not above 0, and 1 is not below
    // 0.4. A missing field therefore cannot pass unnoticed. The added 1e-9 lets 0.4 itself
    // through.
    EXPECT_GT(ej::num(ej::object(needs, "decay_per_min"), "play", 0), 0);
    EXPECT_LT(ej::num(ej::object(needs, "mood_speed"), "below", 1), 0.4 + 1e-9);

    // The mouth: a stick is carried, a plank and the crate dragged, the rope handles dragged.
    const Json& mouth = ej::object(dog, "mouth");
    double carry = ej::num(mouth, "carry_mass_max", 0), drag = ej::num(mouth, "drag_mass_max", 0);
    // An unknown item weighs 0 here, which fails the comparisons with `carry` below.
    auto mass = [&](const char* id) { return ej::num(reg().get_item(id), "mass", 0); };
    EXPECT_LT(carry, 1.5);
    EXPECT_LT(carry, mass("plank"));
    EXPECT_EQ(mass("crate"), 6.0);
    // The crate weighs 6.0, so the drag limit must reach at least that.
    EXPECT_GE(drag, 6.0);
    EXPECT_LT(drag, 20.0);
    // The handle must lie above the carry limit and within the drag limit; a lighter one would be
    // carried instead of dragged.
    EXPECT_GT(mass("rope_handle"), carry);
    EXPECT_LE(mass("rope_handle"), drag);
    EXPECT_TRUE(ej::flag(reg().get_item("rope_handle"), "no_store", false));
    for (const char* id :
         {"stick", "plank", "ball",        "box",       "crate",    "gnome",       "bucket",
          "sock",  "bone",  "golden_bone", "sausage",   "hat",      "letter",      "sandwich",
          "tire",  "cup",   "croissant",   "newspaper", "rope_toy", "rope_handle", "fort_plans"})
        EXPECT_TRUE(reg().items.contains(id)) << id;
    // These ids must stay unknown, so that they can stand for missing records.
    for (const char* id : {"frisbee", "does_not_exist", "mystery_toy_xyz"})
        EXPECT_FALSE(reg().items.contains(id)) << id;

    for (const char* id : {"stick_doghouse", "ball_pile", "crate_fort", "lookout", "stick_wall",
                           "stick_floor", "cardboard_tunnel", "cushion_pile", "lookout_tower"})
        EXPECT_TRUE(reg().blueprints.contains(id)) << id;
    // The save tests use this id for a blueprint without a record.
    EXPECT_FALSE(reg().blueprints.contains("mystery_bp_xyz"));
    EXPECT_EQ(ej::text(reg().blueprints.get("crate_fort"), "name"), "Crate Fort");
    // Compares the whole object, so a third ingredient would fail as well as a wrong amount.
    EXPECT_EQ(ej::object(reg().blueprints.get("stick_doghouse"), "needs"),
              (Json{{"stick", 4}, {"plank", 2}}));
    EXPECT_EQ(ej::vec3(reg().blueprints.get("stick_wall"), "footprint", {}).x, 2.0f);
    EXPECT_EQ(ej::vec3(reg().blueprints.get("stick_wall"), "footprint", {}).y, 1.0f);
    const Json& stamp = ej::array(reg().blueprints.get("lookout_tower"), "stamp");
    // Stops here on a wrong size, since back() below needs at least one piece.
    ASSERT_EQ(stamp.size(), 6u);
    EXPECT_EQ(ej::text(stamp.back(), "piece_id"), "stick_floor");
    EXPECT_EQ(ej::vec3(stamp.back(), "offset", {}).y, 1.0f);
    EXPECT_GE(reg().blueprints_unlocked_by("fort_plans").size(), 2u);
    // Checks the order in one pass: once a build-only blueprint has appeared, the ones after it
    // must be build-only too. The sequence normal, stamp, normal fails at the third.
    bool seen_build_only = false;
    for (auto [id, bp] : reg().blueprints) {
        // A blueprint with a stamp counts as build-only even without the flag.
        bool build_only = ej::flag(bp, "build_only", false) || bp.contains("stamp");
        EXPECT_FALSE(seen_build_only && !build_only) << id << " comes after a build-only one";
        seen_build_only = seen_build_only || build_only;
    }

    EXPECT_GT(reg().dares.size(), 3u);
    for (auto [id, dare] : reg().dares) {
        EXPECT_FALSE(ej::text(dare, "event").empty()) << id;
        EXPECT_FALSE(ej::text(dare, "name").empty()) << id;
        // The fallback of 0 makes a dare without a count fail.
        EXPECT_GE(ej::whole(dare, "count", 0), 1) << id;
    }
    EXPECT_GE(reg().impulses.size(), 4u);
    for (auto [id, wish] : reg().impulses) {
        EXPECT_FALSE(ej::text(wish, "event").empty()) << id;
        EXPECT_FALSE(ej::text(wish, "text").empty()) << id;
        EXPECT_GE(ej::whole(wish, "count", 0), 1) << id;
        EXPECT_GT(ej::num(wish, "bones", 0), 0) << id;
    }
    for (const char* id : {"mail_carrier", "picnic", "sprinkler"}) {
        std::string script = ej::text(reg().events.get(id), "script");
        // The path follows from the id: "picnic" must name game/world/event_picnic.cpp.
        EXPECT_EQ(script, std::string("game/world/event_") + id + ".cpp");
    }
}

// The English text is itself the key of the catalogue, so rewording a shown text in the data or
// the code makes this fail until the catalogue follows.
TEST_F(ShippedData, EveryShownTextHasABrazilianTranslation) {
    auto pt = I18n::catalog("pt_BR");
    // Texts found again later do no harm: they are just looked up twice.
    std::vector<std::string> texts = {"DARE DONE: %s  +%d bones",
                                      "Wish granted: %s  +%d",
                                      "New smell: %s!",
                                      "Unlocked: %s",
                                      "Music: on",
                                      "Music: off",
                                      "Mystery Thing"};
    // Skips absent fields, since not every record has each of them; an empty text would otherwise
    // be looked up as a key.
    auto add = [&](const Json& rec, const char* key) {
        std::string t = ej::text(rec, key);
        if (!t.empty()) texts.push_back(t);
    };
    for (const RecordMap* m : {&reg().items, &reg().blueprints, &reg().dares, &reg().events})
        for (auto [id, rec] : *m) {
            add(rec, "name");
            add(rec, "sign");
        }
    for (auto [id, wish] : reg().impulses) add(wish, "text");
    for (auto [id, sp] : reg().species) {
        add(sp, "display_name");
        for (const char* k : {"tap", "call", "big", "muffled"}) add(ej::object(sp, "sounds"), k);
        const Json& needs = ej::object(sp, "needs");
        add(needs, "nap_line");
        add(needs, "wake_line");
        for (const auto& [k, motive] : ej::object(needs, "motives").items())
            add(motive, "telegraph");
    }
    // The life stages' shown fields.
    const std::optional<Json> stages = Registry::_read_json(LifeStage::DATA_PATH);
    ASSERT_TRUE(stages.has_value());
    for (const auto& [species, entry] : stages->items())
        for (const Json& stage : ej::array(entry, "stages")) {
            for (const char* k : {"name", "line", "done_toast", "next_toast"}) add(stage, k);
            for (const Json& m : ej::array(stage, "milestones")) add(m, "text");
            for (const auto& [id, q] : ej::object(stage, "quirks").items()) add(q, "line");
        }
    // Every text the code translates, found in the sources so a new one cannot be missed.
    size_t from_code = 0;
    // Walks the sources under the game folder that SetUp selected, so the test needs the source
    // tree and not only the data.
    for (const auto& e :
         std::filesystem::recursive_directory_iterator(engine::io::game_path("game"))) {
        if (e.path().extension() != ".cpp" && e.path().extension() != ".h") continue;
        for (const std::string& t :
             translated_literals(engine::io::read_file(e.path()).value_or(""))) {
            texts.push_back(t);
            ++from_code;
        }
    }
    // Guards the scanner itself: if it found nothing, the lookups below would still pass with the
    // texts from the data alone.
    EXPECT_GT(from_code, 20u);
    EXPECT_TRUE(has(texts, "hup!"));
    EXPECT_TRUE(has(texts, "Music: off"));
    // Shows that compared literals are left out; otherwise the lookup would demand a translation
    // for an internal word.
    EXPECT_FALSE(has(texts, "carry"));
    for (const std::string& t : texts) EXPECT_TRUE(pt.contains(t)) << t;
    EXPECT_EQ(pt["Crate Fort"], "Forte de Caixote");
    EXPECT_EQ(I18n::language_name("pt_BR"), "Português (Brasil)");
    // Translations keep their placeholders.
    for (const auto& [key, value] : pt) EXPECT_EQ(placeholders(key), placeholders(value)) << key;
}
