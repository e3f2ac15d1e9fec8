#pragma once
#include <string>
#include <string_view>

/// UTF-8 helpers for texts shown to players (names, notes, captions).
namespace engine::utf8 {

/// Code points in the text (an invalid byte counts as one).
size_t length(std::string_view text);
/// The first `count` code points.
std::string cut(std::string_view text, size_t count);
/// Upper-case of ASCII and of the Latin-1 and Latin Extended-A letters (accents kept: "ç" ->
/// "Ç", "ã" -> "Ã"); other characters unchanged.
std::string upper(std::string_view text);
std::string lower(std::string_view text);
/// The text with every invalid sequence replaced by U+FFFD.
std::string sanitize(std::string_view text);
std::u32string decode(std::string_view text);
std::string encode(std::u32string_view text);
void append(std::string& out, char32_t code_point);

}  // namespace engine::utf8
