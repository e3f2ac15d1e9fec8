// The translation-coverage scan: every text players can see, from the game's translate calls
// and from the data keys listed in data/i18n/fields.json, must have a Portuguese translation
// with the same placeholders; and switching the language switches the texts.
#include <string>
#include <string_view>
#include <vector>

#include "engine/io/files.h"
#include "engine/io/format.h"
#include "engine/io/paths.h"
#include "game/autotest/autotest.h"
#include "game/autotest/translation_scan.h"
#include "game/core/i18n.h"

#ifndef GRIVVY_SOURCE_DIR
#define GRIVVY_SOURCE_DIR ""
#endif

namespace grivvy {

namespace {

namespace scan = translation_scan;

constexpr std::string_view CODE_FOLDER = "game";
constexpr std::string_view DATA_FOLDER = "data";
constexpr std::string_view FIELDS_PATH = "data/i18n/fields.json";
/// The locales every text must have, besides English.
constexpr std::string_view LOCALES[] = {"pt_BR"};
constexpr size_t FOUND_MORE_THAN = 50;
constexpr size_t EXAMPLES = 6;
constexpr const char* SWITCH_PROBE = "Bones: %d";

/// Where the game's sources are: the checkout the game was built from, or the game folder.
std::filesystem::path source_root() {
    const std::filesystem::path built_from(GRIVVY_SOURCE_DIR);
    if (!built_from.empty() && engine::io::is_dir(built_from / CODE_FOLDER)) return built_from;
    return engine::io::game_dir();
}

std::string first_few(const std::vector<std::string>& list) {
    std::string out;
    for (size_t i = 0; i < list.size() && i < EXAMPLES; ++i) out += (i ? ", " : "") + list[i];
    return out;
}

}  // namespace

/// The check plug-in `i18n`.
class I18nCheck : public CheckPlugin {
  public:
    I18nCheck() : CheckPlugin("I18n") {}

    engine::Task<> run(Autotest& t) override {
        // The texts of the code, then of the data.
        scan::TextSet texts;
        scan::scan_code(source_root(), CODE_FOLDER, texts);
        const auto fields = scan::read_fields(
            engine::io::read_file(engine::io::game_path(FIELDS_PATH)).value_or(""));
        scan::scan_data(engine::io::game_dir(), DATA_FOLDER, fields, texts);
        t._check("i18n: found player-visible strings", texts.size() > FOUND_MORE_THAN,
                 texts.size());
        // Every locale has each of them, with the same placeholders.
        for (std::string_view locale : LOCALES) {
            const scan::Gaps gaps = scan::compare(texts, I18n::catalog(locale));
            t._check(engine::format("i18n: %s covers every string", {locale}), gaps.missing.empty(),
                     engine::format("%d missing, e.g. %s",
                                    {gaps.missing.size(), first_few(gaps.missing)}));
            t._check(engine::format("i18n: %s keeps every %%-placeholder", {locale}),
                     gaps.bad.empty(), first_few(gaps.bad));
        }
        // A switch of language switches a text, and English shows its key.
        if (I18n* i18n = I18n::get()) {
            const std::string noted = i18n->language();
            i18n->set_language("pt_BR");
            const std::string pt = tr(SWITCH_PROBE);
            i18n->set_language("en");
            const std::string en = tr(SWITCH_PROBE);
            i18n->set_language(noted);
            t._check("i18n: language switch translates", en == SWITCH_PROBE && pt != SWITCH_PROBE,
                     engine::format("%s / %s", {en, pt}));
        } else {
            t._check("i18n: language switch translates", false, "no translation service");
        }
        co_await t._wait(0.05);
    }
};

}  // namespace grivvy

GRIVVY_PLUGIN(grivvy::I18nCheck);
