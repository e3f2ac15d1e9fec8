#pragma once
#include <cstddef>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/node.h"
#include "engine/core/signal.h"
#include "engine/io/format.h"

namespace grivvy {

/// The translation service: the third global service. Every text is written in English, and
/// the English text is its own key: a text shows translated when the current language's catalog
/// has it, else unchanged. Catalogs come from i18n/<code>/*.json of every pack root.
class I18n : public engine::Node {
  public:
    /// Supported languages, code and shown name, in this order.
    static const std::vector<std::pair<std::string, std::string>>& SUPPORTED();
    static constexpr std::string_view DEFAULT = "en";
    /// A larger catalog file is refused unread (bytes).
    static constexpr size_t MAX_CATALOG_BYTES = 4u << 20;

    I18n();
    ~I18n() override;
    /// The service, or null while there is none.
    static I18n* get() { return instance_; }

    /// The current language code.
    const std::string& language() const { return language_; }
    engine::Signal<const std::string&> language_changed;

    /// Switches the language (an unsupported code becomes "en") and writes it into the
    /// settings save section; with `reload`, saves and rebuilds the scene.
    void set_language(const std::string& code, bool reload = false);
    /// The merged catalog of one language, read from disk now.
    static std::map<std::string, std::string> catalog(std::string_view code);
    /// Merges one catalog file's bytes into `into` as `catalog` does: every entry of its
    /// "messages" whose translation, taken as text, is not empty. False when the text is too
    /// large or not a catalog.
    static bool merge_catalog_text(std::string_view text, std::map<std::string, std::string>& into);
    /// The shown name of a language, or the code itself.
    static std::string language_name(std::string_view code);
    static bool is_supported(std::string_view code);

    /// `text` in the current language.
    std::string translate(std::string_view text) const;

  protected:
    void ready() override;

  private:
    std::string language_{DEFAULT};
    /// The lookup tables built at start, by language code.
    std::map<std::string, std::map<std::string, std::string, std::less<>>, std::less<>> tables_;
    static I18n* instance_;
};

/// Translates a text the player sees (unchanged without the service or a translation).
std::string tr(std::string_view text);
/// Translates, then fills the placeholders through the safe formatter: catalog texts, also
/// from mods, are never used as raw format strings.
std::string trf(std::string_view text, std::initializer_list<engine::FormatArg> args);

}  // namespace grivvy
