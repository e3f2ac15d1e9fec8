// The translation scan: the keys of the translate calls in source text, the shown texts of
// data by the fields list, placeholders, and what a catalog lacks, named with where it was
// found. Also the texts the code shows from its own tables, which no call names literally.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "engine/io/json.h"
#include "engine/io/paths.h"
#include "game/autotest/translation_scan.h"
#include "game/components/needs.h"
#include "game/core/i18n.h"
#include "game/systems/scrapbook.h"
#include "game/ui/help_card.h"
#include "game/world/yard_layout.h"
#include "support/temp_dir.h"

using namespace grivvy;
namespace scan = grivvy::translation_scan;
using Texts = std::vector<std::string>;

TEST(TranslationScan, FindsTheLiteralKeysOfTranslateCalls) {
    struct Case {
        const char* source;
        Texts keys;
    };
    // The raw strings are source text as it stands in a file, so the scan itself must decode the
    // escapes: \x41 becomes A, and the octal and hex bytes both become é. Adjacent literals join
    // across a line break. A call through an arrow or a namespace counts, but a member call with a
    // dot, a longer name such as ptr, a variable argument or a literal cut by a line end gives
    // nothing.
    const Case cases[] = {
        {R"(label->set_text(tr("Bones: %d"));)", {"Bones: %d"}},
        {R"(say(trf("Hi %s", {name}), 1.0f);)", {"Hi %s"}},
        {R"(grivvy::tr("qualified"); i18n->translate("arrow");)", {"qualified", "arrow"}},
        {R"(tr ( "spaced" ))", {"spaced"}},
        {R"(obj.tr("member"); ptr("longer"); tr_x("other"); tr(name);)", {}},
        {R"(tr("say \"hi\"\n\ttab \\ \x41"))", {"say \"hi\"\n\ttab \\ A"}},
        {"tr(\"joined \"\n    \"on\")", {"joined on"}},
        {"tr(\"\\303\\251t\\xc3\\xa9\")", {"été"}},
        {"tr(\"never ends\n\")", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(scan::code_texts(c.source), c.keys) << c.source;
}

TEST(TranslationScan, TakesTheListedFieldsOfData) {
    const std::set<std::string, std::less<>> fields{"name", "text"};
    // Each entry tries one rule. The number 3 under a listed field is skipped, while "shape" is
    // not listed but is still walked, which yields "Deep". A list under a listed field gives its
    // strings only, so 7 and the object are passed over, even though that object has a "name" of
    // its own.
    const Json data = engine::json::parse(R"({
        "items": [{"id": "ball", "name": "Ball", "color": "#ff0000"},
                  {"id": "odd", "name": 3, "shape": {"text": "Deep"}}],
        "wish": {"text": ["One", "Two", 7, {"name": "Not in a list of texts"}]},
        "note": "not a field",
        "count": {"name": "%d/%d"}
    })")
                          .value();
    scan::TextSet texts;
    scan::data_texts(data, fields, "data/x.json", texts);
    Texts found;
    for (const auto& [text, place] : texts.texts()) found.push_back(text);
    // The order is that of the data from top to bottom, and "%d/%d" is kept because its d counts
    // as a letter.
    EXPECT_EQ(found, (Texts{"Ball", "Deep", "One", "Two", "%d/%d"}));
    EXPECT_EQ(texts.texts()[0].second, "data/x.json");
    EXPECT_FALSE(texts.add("Ball", "elsewhere")) << "a text keeps where it was found first";
    EXPECT_FALSE(texts.add("!! 42 !!", "x")) << "no letter, no text";
}

TEST(TranslationScan, WalksDataButCatalogsMapsAndTheFieldsFile) {
    TempDir root;
    root.write("data/items.json", R"([{"name": "Stick"}])");
    root.write("data/packs/toys/gear.json", R"({"gear": [{"hint": "Glide down"}]})");
    root.write("data/i18n/fields.json", R"({"fields": ["name", "hint"]})");
    root.write("data/i18n/pt_BR/x.json", R"({"messages": {"name": "Nome"}})");
    root.write("data/maps/town/manifest.json", R"({"name": "Town"})");
    // Unparsable JSON must add no text and must not stop the scan of the other files.
    root.write("data/broken.json", "{nope");
    // The field names are parsed from text here and handed to the scan, which must not take the
    // copy in the data folder for shown text.
    const auto fields = scan::read_fields(R"({"fields": ["name", "hint"]})");
    scan::TextSet texts;
    scan::scan_data(root.path(), "data", fields, texts);
    // This must stop the test on failure, since the lines below index the first two entries.
    ASSERT_EQ(texts.size(), 2u);
    // Sub-folders before a folder's own files.
    EXPECT_EQ(texts.texts()[0],
              (std::pair<std::string, std::string>{"Glide down", "data/packs/toys/gear.json"}));
    EXPECT_EQ(texts.texts()[1].second, "data/items.json");
}

TEST(TranslationScan, NamesWhatACatalogLacksAndWhereItWasFound) {
    // The result is sorted by character, not by place in the text: "%s" comes first in the source
    // but last here. "%.2f%%" splits into two placeholders, and flags, width and precision stay
    // part of each.
    EXPECT_EQ(scan::placeholders("%s has %d of %.2f%% at %-3s %05d"),
              (Texts{"%%", "%-3s", "%.2f", "%05d", "%d", "%s"}));
    scan::TextSet texts;
    texts.add("Bones: %d", "game/ui/hud.cpp");
    texts.add("Gear: %s", "game/ui/widgets/gear_hud.cpp");
    texts.add("Glide down", "data/packs/toys/gear.json");
    texts.add("Empty", "data/x.json");
    // "Ossos" drops the %d of its source, so that text is bad. "Gear: %s" keeps its placeholder
    // and appears in neither list. "Glide down" has no entry and "Empty" has an empty translation,
    // and both count as missing.
    const scan::Gaps gaps = scan::compare(
        texts, {{"Bones: %d", "Ossos"}, {"Gear: %s", "Acessório: %s"}, {"Empty", ""}});
    EXPECT_EQ(gaps.missing,
              (Texts{"Glide down (data/packs/toys/gear.json)", "Empty (data/x.json)"}));
    // Unlike the missing texts, a bad one is listed without the place where it was found.
    EXPECT_EQ(gaps.bad, (Texts{"Bones: %d"}));
}

// Texts the code shows from its own tables reach the translator through a variable, so the
// scan cannot see them: each has its Portuguese in the shipped catalogs.
TEST(TranslationScan, TableTextsOfTheCodeHavePortuguese) {
    // This comes before the catalog is loaded, so that a game folder set by an earlier test is not
    // used.
    engine::io::set_game_dir({});  // the shipped data
    const std::map<std::string, std::string> pt = I18n::catalog("pt_BR");
    Texts texts;
    for (const HelpCard::Row& row : HelpCard::ROWS) texts.emplace_back(row.text);
    for (const Needs::DefaultMotive& m : Needs::DEFAULT_MOTIVES) {
        texts.emplace_back(m.motive);  // the motive numbers line names them
        texts.emplace_back(m.telegraph);
    }
    // Each station row gives two texts, the name and the verb, and either can lack a translation
    // on its own.
    for (const yard_layout::NeedStationRow& row : yard_layout::NEED_STATIONS) {
        texts.emplace_back(row.shown_name);
        texts.emplace_back(row.verb);
    }
    for (std::string_view key : Scrapbook::STICKERS) texts.emplace_back(key);
    for (std::string_view key : Scrapbook::CAPTIONS) texts.emplace_back(key);
    // EXPECT rather than ASSERT, so one run names every text that lacks an entry. Only the key is
    // looked up: an empty translation would still pass here.
    for (const std::string& text : texts) EXPECT_TRUE(pt.contains(text)) << text;
}
