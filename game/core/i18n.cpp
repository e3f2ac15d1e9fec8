/*
 * Builds one lookup table for each supported language except English when the node becomes ready,
 * picks the language to use, and then answers lookups by English text. The tables are filled once
 * in ready() and only read afterwards, so a language switch changes language_ and no catalog is
 * read again. set_language() also writes the choice into the Game's save data and tells listeners
 * through the signal. tr() and trf() go through the static instance pointer and hand back the
 * English text when it is null. Catalog folders come from Registry's static functions, so loading
 * them needs no Registry object.
 */
#include "game/core/i18n.h"

#include "engine/core/console.h"
#include "engine/core/scene_tree.h"
#include "engine/io/files.h"
#include "engine/io/format.h"
#include "engine/io/json.h"
#include "engine/os/os.h"
#include "game/core/game.h"
#include "game/core/registry.h"

namespace grivvy {

namespace ej = engine::json;

I18n* I18n::instance_ = nullptr;

const std::vector<std::pair<std::string, std::string>>& I18n::SUPPORTED() {
    static const std::vector<std::pair<std::string, std::string>> langs{
        {"en", "English"},
        {"pt_BR", "Português (Brasil)"},
    };
    return langs;
}

I18n::I18n() : Node("I18n") { instance_ = this; }

I18n::~I18n() {
    // A newer I18n may have taken over the pointer, so only the object it still points to clears
    // it.
    if (instance_ == this) instance_ = nullptr;
}

bool I18n::is_supported(std::string_view code) {
    for (const auto& [c, name] : SUPPORTED())
        if (c == code) return true;
    return false;
}

std::string I18n::language_name(std::string_view code) {
    for (const auto& [c, name] : SUPPORTED())
        if (c == code) return name;
    return std::string(code);
}

void I18n::ready() {
    // 1. A lookup table for every language but English, whose texts are the keys.
    for (const auto& [code, name] : SUPPORTED()) {
        if (code == DEFAULT) continue;
        std::map<std::string, std::string> entries = catalog(code);
        engine::console::log(engine::console::Level::Info, "I18n",
                             engine::format("%s: %d strings", {code, entries.size()}));
        // catalog() returns a map with the default ordering, while the tables use std::less<> so
        // that translate() can search by string_view without building a string. The two map types
        // differ, so the entries are copied across.
        tables_[code] =
            std::map<std::string, std::string, std::less<>>(entries.begin(), entries.end());
    }
    // 2. The wanted language: the command line, the saved setting, the system's locale.
    std::string wanted = Game::_arg_value("--lang=");
    // An empty string means "not given" and passes the choice on to the next source. An
    // unsupported code does not: "--lang=xx" ends as "en" in set_language(), even if the save
    // holds "pt_BR".
    if (wanted.empty())
        if (Game* game = Game::get())
            wanted = ej::text(ej::object(game->extra(), "settings"), "language");
    // The prefix is enough, so a locale such as "pt_PT" also selects "pt_BR".
    if (wanted.empty()) wanted = engine::os::locale().starts_with("pt") ? "pt_BR" : "en";
    // 3. Written into the settings, saved with the next save.
    set_language(wanted, false);
}

void I18n::set_language(const std::string& code, bool reload) {
    language_ = is_supported(code) ? code : std::string(DEFAULT);
    if (Game* game = Game::get()) {
        Json& extra = game->extra();
        // The section is changed as a copy and put back whole, which keeps the other settings in
        // it.
        Json settings = ej::object(extra, "settings");
        settings["language"] = language_;
        extra["settings"] = std::move(settings);
    }
    // Emitted after language_ is set, so a listener that calls tr() already gets the new language.
    // It fires even when the language stays the same.
    language_changed.emit(language_);
    if (reload && is_inside_tree()) {
        // The save comes after the new code is in the settings and before the scene is rebuilt.
        if (Game* game = Game::get()) game->save_game();
        tree()->reload_current_scene();
    }
}

std::map<std::string, std::string> I18n::catalog(std::string_view code) {
    std::map<std::string, std::string> out;
    // The code becomes a folder name, so one that is empty or contains '/' or ".." yields an empty
    // catalog before a path is built.
    if (code.empty() || code.find('/') != std::string_view::npos || code.find("..") != code.npos)
        return out;
    // Roots come in load order and a later entry overwrites an earlier one, so a mod can replace a
    // single translation of the base pack and leave the rest.
    for (const std::string& root : Registry::pack_roots()) {
        std::string folder = root + "/i18n/" + std::string(code);
        for (const std::string& name : engine::io::list_files(Registry::resolve(folder), ".json")) {
            const std::string path = folder + "/" + name;
            engine::io::FileRead file =
                engine::io::read_file_checked(Registry::resolve(path), MAX_CATALOG_BYTES);
            if (file.error == engine::io::ReadError::TooLarge)
                engine::console::log(
                    engine::console::Level::Warn, "I18n",
                    engine::format("%s is over %d bytes", {path, MAX_CATALOG_BYTES}));
            // The result is ignored on purpose of the loop: a file that is no catalog adds nothing
            // and the next one is still merged.
            if (file.text) merge_catalog_text(*file.text, out);
        }
    }
    return out;
}

bool I18n::merge_catalog_text(std::string_view text, std::map<std::string, std::string>& into) {
    if (text.size() > MAX_CATALOG_BYTES) return false;
    std::optional<Json> doc = ej::parse(text);
    if (!doc) return false;
    const Json* messages = ej::find(*doc, "messages");
    if (!messages || !messages->is_object()) return false;
    for (const auto& [key, value] : messages->items()) {
        // A number or a flag is its text ("5"); an object, a list or null is no text.
        std::string translated = value.is_string() ? value.get<std::string>()
                                 : value.is_number() || value.is_boolean() ? ej::dump_compact(value)
                                                                           : std::string();
        // Skipping empty texts keeps what an earlier pack supplied: with "Yes" already "Sim", a
        // later "Yes": "" leaves "Sim". Without an earlier entry, translate() falls back to
        // English.
        if (!translated.empty()) into[key] = std::move(translated);
    }
    return true;
}

std::string I18n::translate(std::string_view text) const {
    auto table = tables_.find(language_);
    // The usual way out for English, which never gets a table.
    if (table == tables_.end()) return std::string(text);
    auto it = table->second.find(text);
    return it == table->second.end() ? std::string(text) : it->second;
}

std::string tr(std::string_view text) {
    I18n* i18n = I18n::get();
    return i18n ? i18n->translate(text) : std::string(text);
}

std::string trf(std::string_view text, std::initializer_list<engine::FormatArg> args) {
    // The lookup happens before the placeholders are filled, so a catalog key must be the pattern
    // itself, such as "%s: %d", and not a finished sentence.
    return engine::format(tr(text), args);
}

}  // namespace grivvy
