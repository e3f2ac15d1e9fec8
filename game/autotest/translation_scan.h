#pragma once
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "game/core/records.h"

/// The translation-coverage scan of the self-check: it collects every text players can see,
/// from the game's translate calls in its source and from the data keys listed as shown, and
/// finds those a catalog lacks or translates with other placeholders.
namespace grivvy::translation_scan {

/// The translate calls whose literal first argument is a key: the game's two helpers and the
/// translation service's own member.
inline constexpr std::string_view CALLS[] = {"tr", "trf", "translate"};
/// Source files of the game.
inline constexpr std::string_view CODE_SUFFIXES[] = {".cpp", ".h"};
/// Data sub-folders that hold no shown texts of their own: catalogs, town maps.
inline constexpr std::string_view DATA_SKIPPED[] = {"i18n", "maps"};
/// The list of shown data keys, itself never scanned.
inline constexpr std::string_view FIELDS_FILE = "fields.json";

/// Texts with where each was found first (a path relative to the scanned root), in finding
/// order. A text counts only when it holds an ASCII letter.
class TextSet {
  public:
    /// False when the text does not count or is known already.
    bool add(const std::string& text, const std::string& place);
    size_t size() const { return texts_.size(); }
    const std::vector<std::pair<std::string, std::string>>& texts() const { return texts_; }

  private:
    std::vector<std::pair<std::string, std::string>> texts_;
    std::set<std::string, std::less<>> known_;
};

/// The literal keys of the translate calls in one source text (escapes undone, adjacent
/// literals joined), in order. A call counts when its name is not part of a longer name or
/// a member access.
std::vector<std::string> code_texts(std::string_view source);
/// Every source file under `root / folder`, sub-folders before a folder's own files.
void scan_code(const std::filesystem::path& root, std::string_view folder, TextSet& out);

/// The shown texts of one data value: in a record, a key of `fields` with a text value gives
/// it, with a list value each text in the list; every other value is walked into.
void data_texts(const Json& value, const std::set<std::string, std::less<>>& fields,
                const std::string& place, TextSet& out);
/// Every JSON file under `root / folder` but the fields file, passing over the skipped
/// sub-folders.
void scan_data(const std::filesystem::path& root, std::string_view folder,
               const std::set<std::string, std::less<>>& fields, TextSet& out);
/// The "fields" list of a fields file's text.
std::set<std::string, std::less<>> read_fields(std::string_view file_text);

/// The printf-style placeholders of a text ("%s", "%d", "%.2f", "%%"), sorted.
std::vector<std::string> placeholders(std::string_view text);

/// What a catalog lacks of a text set.
struct Gaps {
    std::vector<std::string> missing;  ///< "text (place)"
    std::vector<std::string> bad;      ///< texts whose translation has other placeholders
};
Gaps compare(const TextSet& texts, const std::map<std::string, std::string>& catalog);

}  // namespace grivvy::translation_scan
