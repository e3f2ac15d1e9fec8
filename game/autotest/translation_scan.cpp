/*
 * Gathers translation keys from C++ source and JSON data into a TextSet and checks them against a
 * catalog. scan_code and scan_data share the recursive walk: the first passes a source file's text
 * through code_texts, the second passes a parsed JSON value through data_texts with a set of field
 * names such as read_fields returns. Both store the path relative to the root beside the text.
 * compare reads the filled set, so scanning has to come first.
 */
#include "game/autotest/translation_scan.h"

#include <algorithm>
#include <cctype>

#include "engine/io/files.h"
#include "engine/io/json.h"

namespace grivvy::translation_scan {

namespace fs = std::filesystem;

namespace {

// The cast matters: std::isalnum is undefined for a negative char, which a UTF-8 byte can be where
// char is signed.
bool is_name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

bool holds_ascii_letter(std::string_view text) {
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); });
}

size_t skip_space(std::string_view s, size_t i) {
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    return i;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

/// Reads the literal whose opening quote is at `i`, undoing its escapes; returns the index
/// after the closing quote, or npos when the literal does not end.
size_t read_literal(std::string_view s, size_t i, std::string& out) {
    // `out` is appended to, not cleared, which lets code_texts join adjacent literals. On npos it
    // still holds the part read so far, so the caller must drop it.
    for (++i; i < s.size(); ++i) {
        char c = s[i];
        if (c == '"') return i + 1;
        if (c == '\n') return std::string_view::npos;
        if (c != '\\' || i + 1 >= s.size()) {
            out += c;
            continue;
        }
        char e = s[++i];
        switch (e) {
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            case '0':
            case '1':
            case '2':
            case '3':
            case '4':
            case '5':
            case '6':
            case '7': {
                // Up to three octal digits, starting with the one already in `e`: "\101" gives
                // 1*64 + 0*8 + 1 = 65, 'A'.
                int v = 0, n = 0;
                for (; n < 3 && i < s.size() && s[i] >= '0' && s[i] <= '7'; ++n, ++i)
                    v = v * 8 + (s[i] - '0');
                // The loop stopped one past the last digit; stepping back lets the outer ++i land
                // on the next unread character.
                --i;
                out += static_cast<char>(v);
                break;
            }
            case 'x': {
                // Peeking at i + 1 leaves `i` on the last digit used, so no step back is needed:
                // "\x41" gives 4*16 + 1 = 65.
                int v = 0;
                while (i + 1 < s.size() && hex_value(s[i + 1]) >= 0) v = v * 16 + hex_value(s[++i]);
                out += static_cast<char>(v);
                break;
            }
            default:
                out += e;
                break;  // \" \\ \' \?
        }
    }
    return std::string_view::npos;
}

/// Sub-folders (in name order) before the folder's own files (in name order).
template <class OnFile>
void walk(const fs::path& root, const fs::path& rel, const std::vector<std::string_view>& skip,
          OnFile&& on_file) {
    // `rel` stays relative to `root` down the recursion, so callbacks get a path fit for reports
    // and join `root` again to read the file.
    const fs::path dir = root / rel;
    for (const std::string& sub : engine::io::list_dirs(dir)) {
        if (std::find(skip.begin(), skip.end(), sub) != skip.end()) continue;
        walk(root, rel / sub, skip, on_file);
    }
    for (const std::string& file : engine::io::list_files(dir)) on_file(rel / file);
}

}  // namespace

bool TextSet::add(const std::string& text, const std::string& place) {
    // The set answers the duplicate test and the vector keeps the finding order, so both must grow
    // together.
    if (!holds_ascii_letter(text) || known_.contains(text)) return false;
    known_.insert(text);
    texts_.emplace_back(text, place);
    return true;
}

std::vector<std::string> code_texts(std::string_view s) {
    std::vector<std::string> out;
    for (size_t i = 0; i < s.size(); ++i) {
        // In "x.tr(" the 't' fails on the '.' before it, then the 'r' fails on the 't', so no tail
        // of a rejected name slips in.
        if (!is_name_char(s[i]) || (i > 0 && (is_name_char(s[i - 1]) || s[i - 1] == '.'))) continue;
        size_t end = i;
        while (end < s.size() && is_name_char(s[end])) ++end;
        const std::string_view name = s.substr(i, end - i);
        // Resumes right after the name, not after the call, so a translate call nested in
        // another's arguments is found too.
        i = end - 1;
        if (std::find(std::begin(CALLS), std::end(CALLS), name) == std::end(CALLS)) continue;
        size_t at = skip_space(s, end);
        if (at >= s.size() || s[at] != '(') continue;
        at = skip_space(s, at + 1);
        if (at >= s.size() || s[at] != '"') continue;
        // The key, with any literals written right after it joined on.
        std::string text;
        bool whole = true;
        while (at < s.size() && s[at] == '"') {
            at = read_literal(s, at, text);
            if (at == std::string_view::npos) {
                whole = false;
                break;
            }
            at = skip_space(s, at);
        }
        if (whole) out.push_back(std::move(text));
    }
    return out;
}

void scan_code(const fs::path& root, std::string_view folder, TextSet& out) {
    walk(root, fs::path(folder), {}, [&](const fs::path& rel) {
        const std::string ext = rel.extension().string();
        if (std::find(std::begin(CODE_SUFFIXES), std::end(CODE_SUFFIXES), ext) ==
            std::end(CODE_SUFFIXES))
            return;
        const std::optional<std::string> text = engine::io::read_file(root / rel);
        if (!text) return;
        for (const std::string& key : code_texts(*text)) out.add(key, rel.generic_string());
    });
}

void data_texts(const Json& value, const std::set<std::string, std::less<>>& fields,
                const std::string& place, TextSet& out) {
    if (value.is_array()) {
        for (const Json& element : value) data_texts(element, fields, place, out);
        return;
    }
    if (!value.is_object()) return;
    for (const auto& [key, v] : value.items()) {
        // A listed key holding neither text nor list is walked into like an unlisted one: with
        // "name" listed, {"name": {"name": "Rex"}} still gives "Rex".
        const bool field = fields.contains(key);
        if (field && v.is_string()) {
            out.add(v.get<std::string>(), place);
        } else if (field && v.is_array()) {
            for (const Json& e : v)
                if (e.is_string()) out.add(e.get<std::string>(), place);
        } else {
            data_texts(v, fields, place, out);
        }
    }
}

void scan_data(const fs::path& root, std::string_view folder,
               const std::set<std::string, std::less<>>& fields, TextSet& out) {
    const std::vector<std::string_view> skip(std::begin(DATA_SKIPPED), std::end(DATA_SKIPPED));
    walk(root, fs::path(folder), skip, [&](const fs::path& rel) {
        if (rel.extension() != ".json" || rel.filename() == FIELDS_FILE) return;
        const std::optional<std::string> text = engine::io::read_file(root / rel);
        if (!text) return;
        if (std::optional<Json> parsed = engine::json::parse(*text))
            data_texts(*parsed, fields, rel.generic_string(), out);
    });
}

std::set<std::string, std::less<>> read_fields(std::string_view file_text) {
    std::set<std::string, std::less<>> fields;
    // Text that does not parse gives an empty set, with which data_texts adds nothing.
    if (std::optional<Json> parsed = engine::json::parse(file_text))
        for (const std::string& f : engine::json::texts(*parsed, "fields")) fields.insert(f);
    return fields;
}

std::vector<std::string> placeholders(std::string_view text) {
    // A percent sign, flags, width digits, an optional precision, then the conversion.
    auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
    std::vector<std::string> out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') continue;
        size_t j = i + 1;
        while (j < text.size() && std::string_view("-+ 0#").find(text[j]) != std::string_view::npos)
            ++j;
        while (j < text.size() && is_digit(text[j])) ++j;
        // The dot counts only with a digit after it: "%-5.2f" is read as a flag, width 5,
        // precision 2 and 'f'.
        if (j + 1 < text.size() && text[j] == '.' && is_digit(text[j + 1])) {
            ++j;
            while (j < text.size() && is_digit(text[j])) ++j;
        }
        // Without a known conversion `i` stays on the percent sign and the scan goes on from the
        // next character: "50% off" takes the space for a flag, meets 'o' and gives nothing.
        if (j < text.size() && std::string_view("sdif%").find(text[j]) != std::string_view::npos) {
            out.emplace_back(text.substr(i, j - i + 1));
            // Moving to the conversion keeps the second sign of "%%" from starting a placeholder
            // of its own: "%%d" gives just "%%".
            i = j;
        }
    }
    // Sorted, two texts compare equal whatever the order of their placeholders, but repeats still
    // count: "%s %s" differs from "%s".
    std::sort(out.begin(), out.end());
    return out;
}

Gaps compare(const TextSet& texts, const std::map<std::string, std::string>& catalog) {
    Gaps gaps;
    for (const auto& [text, place] : texts.texts()) {
        auto it = catalog.find(text);
        // An empty translation counts as missing and is not also checked for placeholders.
        if (it == catalog.end() || it->second.empty()) {
            gaps.missing.push_back(text + " (" + place + ")");
            continue;
        }
        if (placeholders(text) != placeholders(it->second)) gaps.bad.push_back(text);
    }
    return gaps;
}

}  // namespace grivvy::translation_scan
