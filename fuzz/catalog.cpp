// A translation catalog: the bytes as one catalog file's text, merged as the game merges every
// i18n/<code>/*.json, then each translation filled through the formatter the way trf() fills
// it, with a text, a whole number and a fraction.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "engine/io/format.h"
#include "fuzz/support/fuzz_support.h"
#include "game/core/i18n.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::map<std::string, std::string> catalog{{"Paused", "Pausado"}};
    const bool merged = grivvy::I18n::merge_catalog_text(fuzz::text_of(data, size), catalog);
    if (!merged) {
        fuzz::require(catalog.size() == 1 && catalog["Paused"] == "Pausado",
                      "a refused catalog adds nothing");
        return 0;
    }
    for (const auto& [key, text] : catalog) {
        fuzz::require(!text.empty(), "no empty translation");
        std::string filled = engine::format(text, {"Stick", 42, 2.5});
        std::string unfilled = engine::format(text, {});
        fuzz::require(unfilled.size() <= text.size(), "no argument, nothing added");
        (void)filled;
    }
    return 0;
}
