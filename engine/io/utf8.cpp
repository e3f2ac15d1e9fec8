/*
 * Decodes, builds, measures and changes the case of UTF-8 text, keeping no state between calls.
 * The functions that read UTF-8 walk it through step, which gives one code point and the number of
 * bytes to move on by; those that build text from code points go through append. Bad input is not
 * an error: depending on the function, a bad byte is counted, copied as it stands or turned into
 * U+FFFD. Case mapping is one code point to one code point and stops at the end of Latin
 * Extended-A.
 */
#include "engine/io/utf8.h"

namespace engine::utf8 {
namespace {

constexpr char32_t REPLACEMENT = 0xFFFD;

struct Step {
    char32_t cp;
    size_t len;
    bool valid;
};

// Decodes the sequence at `s[i]`; an invalid one (bad lead, missing continuation, overlong,
// surrogate, beyond U+10FFFF) is one byte long.
Step step(std::string_view s, size_t i) {
    // Without the unsigned cast, a byte such as 0xC3 would be negative where char is signed and
    // would pass the ASCII test below.
    auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) return {b, 1, true};
    size_t len;
    char32_t cp;
    // The smallest code point that needs this length. C0 AF decodes to 0x2F, which is under 0x80,
    // so the final test refuses it as overlong.
    char32_t min;
    if ((b & 0xE0) == 0xC0) {
        len = 2, cp = b & 0x1F, min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        len = 3, cp = b & 0x0F, min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        len = 4, cp = b & 0x07, min = 0x10000;
    } else {
        return {REPLACEMENT, 1, false};
    }
    if (i + len > s.size()) return {REPLACEMENT, 1, false};
    for (size_t k = 1; k < len; ++k) {
        auto c = static_cast<unsigned char>(s[i + k]);
        if ((c & 0xC0) != 0x80) return {REPLACEMENT, 1, false};
        // Each continuation byte adds six bits: for C3 A9, cp starts at 3 and becomes (3 << 6) |
        // 0x29 = 0xE9, "é".
        cp = (cp << 6) | (c & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {REPLACEMENT, 1, false};
    return {cp, len, true};
}

char32_t to_upper(char32_t c) {
    if (c >= 'a' && c <= 'z') return c - 32;
    if (c < 0xE0) return c;
    if (c <= 0xFE) return c == 0xF7 ? c : c - 0x20;  // ÷ has no case
    if (c == 0xFF) return 0x178;                     // ÿ -> Ÿ
    if (c > 0x17F) return c;
    if (c == 0x131) return 'I';  // dotless i
    if (c == 0x17F) return 'S';  // long s
    // Latin Extended-A pairs: the upper case first, except in the odd-aligned runs.
    bool odd_run = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    bool paired = (c >= 0x100 && c <= 0x12F) || (c >= 0x132 && c <= 0x137) || odd_run ||
                  (c >= 0x14A && c <= 0x177);
    if (!paired) return c;
    // Subtracting 1 is right only for the lower half of a pair: 0x101 (odd) goes to 0x100, while
    // in the odd-aligned runs 0x13A (even) goes to 0x139.
    bool is_lower = odd_run ? (c % 2 == 0) : (c % 2 == 1);
    return is_lower ? c - 1 : c;
}

char32_t to_lower(char32_t c) {
    if (c >= 'A' && c <= 'Z') return c + 32;
    if (c < 0xC0) return c;
    if (c <= 0xDE) return c == 0xD7 ? c : c + 0x20;  // × has no case
    if (c < 0x100 || c > 0x17E) return c;
    if (c == 0x130) return 'i';   // dotted capital I
    if (c == 0x178) return 0xFF;  // Ÿ -> ÿ
    bool odd_run = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    bool paired = (c >= 0x100 && c <= 0x12F) || (c >= 0x132 && c <= 0x137) || odd_run ||
                  (c >= 0x14A && c <= 0x177);
    if (!paired) return c;
    bool is_upper = odd_run ? (c % 2 == 1) : (c % 2 == 0);
    return is_upper ? c + 1 : c;
}

// Maps every valid code point; invalid bytes pass through untouched.
template <class Map>
std::string mapped(std::string_view text, Map map) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        Step s = step(text, i);
        if (s.valid)
            append(out, map(s.cp));
        else
            out += text[i];
        // The length is at least 1 even for an invalid byte, so the loop always ends.
        i += s.len;
    }
    return out;
}

}  // namespace

size_t length(std::string_view text) {
    size_t n = 0;
    for (size_t i = 0; i < text.size(); i += step(text, i).len) ++n;
    return n;
}

// Moves by whole sequences, so a character is not split: cutting "né!" to 2 keeps 3 bytes. A count
// past the end returns the whole text.
std::string cut(std::string_view text, size_t count) {
    size_t i = 0;
    for (size_t n = 0; n < count && i < text.size(); ++n) i += step(text, i).len;
    return std::string(text.substr(0, i));
}

std::string upper(std::string_view text) { return mapped(text, to_upper); }
std::string lower(std::string_view text) { return mapped(text, to_lower); }

std::string sanitize(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        Step s = step(text, i);
        if (s.valid)
            out.append(text.substr(i, s.len));
        else
            append(out, REPLACEMENT);
        // An invalid step covers one byte, so a cut-off E2 82 at the end becomes two U+FFFD.
        i += s.len;
    }
    return out;
}

std::u32string decode(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        Step s = step(text, i);
        out += s.cp;
        i += s.len;
    }
    return out;
}

std::string encode(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) append(out, c);
    return out;
}

void append(std::string& out, char32_t c) {
    // Surrogates and values past U+10FFFF have no valid UTF-8 form; replacing them first keeps the
    // output decodable by step.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = REPLACEMENT;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // 0x20AC is split 4 + 6 + 6 bits: E2 82 AC.
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace engine::utf8
