/*
 * Expands printf-like placeholders in one left-to-right pass. For each '%' that is not doubled,
 * `format` has `read_spec` parse what follows into a fresh `Spec`, then `convert` turns the next
 * argument into text and `padded` brings that text up to the width. The stored type of the
 * argument decides the conversion along with the placeholder's letter, so a mismatch still gives
 * text.
 */
#include "engine/io/format.h"

#include <charconv>
#include <cmath>
#include <string>

namespace engine {
namespace {

// Limits on what a user-supplied width or precision may ask for.
constexpr int MAX_WIDTH = 256;
constexpr int MAX_PRECISION = 30;

struct Spec {
    bool left = false;  // '-': padded on the right
    bool zero = false;
    int width = 0;
    // -1 means none was written; `read_spec` turns it into 6 for 'f', so `fixed` gets a real
    // count.
    int precision = -1;
    char kind = 0;
};

// Shortest text that reads back as the same number; whole numbers without a fraction.
std::string shortest(double d) {
    if (std::isnan(d)) return "nan";
    if (std::isinf(d)) return d < 0 ? "-inf" : "inf";
    if (d == 0.0) return "0";  // also -0
    char buf[64];
    // Takes the shorter of plain and scientific notation, plain on a tie: 10000.0 gives "10000",
    // 100000.0 gives "1e+05".
    auto res = std::to_chars(buf, buf + sizeof buf, d);
    return std::string(buf, res.ptr);
}

std::string fixed(double d, int precision) {
    if (!std::isfinite(d)) return shortest(d);
    // The largest double has 309 digits before the point; with a sign, the point and MAX_PRECISION
    // decimals that is 341 characters. Raising that limit means checking this size.
    char buf[512];
    auto res = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed, precision);
    if (res.ec != std::errc()) return shortest(d);
    return std::string(buf, res.ptr);
}

// Stays in double rather than casting to an integer type, so 1e20 is written out in full.
std::string integer(double d) {
    if (!std::isfinite(d)) return shortest(d);
    double t = std::trunc(d);
    return fixed(t == 0.0 ? 0.0 : t, 0);  // -0.5 gives "0", not "-0"
}

std::string convert(const Spec& spec, const FormatArg& arg) {
    const auto& v = arg.value();
    if (const auto* s = std::get_if<std::string>(&v)) return *s;
    if (const auto* n = std::get_if<long long>(&v)) {
        if (spec.kind == 'f') return fixed(static_cast<double>(*n), spec.precision);
        return std::to_string(*n);
    }
    double d = std::get<double>(v);
    if (spec.kind == 'd') return integer(d);
    if (spec.kind == 'f') return fixed(d, spec.precision);
    return shortest(d);
}

std::string padded(std::string text, const Spec& spec, bool numeric) {
    // Width counts bytes, not characters, and longer text is never cut.
    if (static_cast<int>(text.size()) >= spec.width) return text;
    size_t fill = static_cast<size_t>(spec.width) - text.size();
    if (spec.left) {
        text.append(fill, ' ');
    } else if (spec.zero && numeric && spec.kind != 's') {
        // Zeros go after the sign: -5 under "%04d" becomes "-005".
        size_t sign = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
        text.insert(sign, fill, '0');
    } else {
        text.insert(0, fill, ' ');
    }
    return text;
}

// Reads a placeholder at `fmt[i]` (just after '%'); the index past it, or 0 when it is none.
size_t read_spec(std::string_view fmt, size_t i, Spec& spec) {
    if (i < fmt.size() && fmt[i] == '-') spec.left = true, ++i;
    if (i < fmt.size() && fmt[i] == '0') spec.zero = true, ++i;
    auto digits = [&](int limit) {
        int n = 0;
        while (i < fmt.size() && fmt[i] >= '0' && fmt[i] <= '9') {
            // Clamping at each digit keeps `n` from overflowing while all digits are still
            // consumed: "%9999d" gives width 256.
            n = std::min(limit, n * 10 + (fmt[i] - '0'));
            ++i;
        }
        return n;
    };
    spec.width = digits(MAX_WIDTH);
    if (i < fmt.size() && fmt[i] == '.') {
        ++i;
        spec.precision = digits(MAX_PRECISION);
    }
    if (i >= fmt.size()) return 0;
    char k = fmt[i];
    if (k != 's' && k != 'd' && k != 'f') return 0;
    spec.kind = k;
    if (k == 'f' && spec.precision < 0) spec.precision = 6;
    // At least 2, since `format` passes an index of 1 or more, so 0 can mean failure.
    return i + 1;
}

}  // namespace

std::string format(std::string_view fmt, std::initializer_list<FormatArg> args) {
    std::string out;
    out.reserve(fmt.size() + 16);
    auto next = args.begin();
    size_t i = 0;
    while (i < fmt.size()) {
        char c = fmt[i];
        if (c != '%') {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 < fmt.size() && fmt[i + 1] == '%') {
            out += '%';
            i += 2;
            continue;
        }
        Spec spec;
        size_t end = read_spec(fmt, i + 1, spec);
        if (end == 0) {  // not a placeholder: the '%' stays, the rest is read as text
            out += '%';
            // Only the '%' is consumed, so a later placeholder still counts: "%5%d" with 7 gives
            // "%57".
            ++i;
            continue;
        }
        if (next == args.end()) {  // no argument left: keep the placeholder as written
            out.append(fmt.substr(i, end - i));
        } else {
            bool numeric = !std::holds_alternative<std::string>(next->value());
            out += padded(convert(spec, *next), spec, numeric);
            ++next;
        }
        i = end;
    }
    return out;
}

}  // namespace engine
