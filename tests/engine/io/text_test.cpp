/*
 * Checks the printf-like formatter and the UTF-8 helpers against tables of inputs and expected
 * outputs. Neither may fail on bad input: the formatter leaves specifiers it cannot fill as they
 * stand, and the UTF-8 functions replace invalid bytes or, when changing case, pass them through.
 */
#include <gtest/gtest.h>

#include "engine/io/format.h"
#include "engine/io/utf8.h"

using namespace engine;

TEST(Format, TableOfCases) {
    struct Case {
        const char* fmt;
        std::initializer_list<FormatArg> args;
        const char* expected;
    };
    // Extra arguments are ignored, and a specifier without one stays in the text. An unknown
    // specifier uses up no argument, so in "%x %s" the "a" goes to %s. Zero padding counts the
    // sign: -5 at width 4 is -005. 2.25 is exact in binary, so at one digit the tie goes to the
    // even 2.2.
    const Case cases[] = {
        {"%s and %s", {"cats"}, "cats and %s"},
        {"%s", {"a", "b", 3}, "a"},
        {"%d", {3.9}, "3"},
        {"%d", {-3.9}, "-3"},
        {"%d", {-0.5}, "0"},
        {"%d", {42}, "42"},
        {"%02d", {5}, "05"},
        {"%02d", {123}, "123"},
        {"%04d", {-5}, "-005"},
        {"%3d", {7}, "  7"},
        {"%5s", {"ab"}, "   ab"},
        {"%-5s|", {"ab"}, "ab   |"},
        {"%-4d|", {7}, "7   |"},
        {"%.1f", {2.25}, "2.2"},
        {"%.2f", {1}, "1.00"},
        {"%f", {0.5}, "0.500000"},
        {"%.0f", {2.6}, "3"},
        {"100%%", {}, "100%"},
        {"50%", {1}, "50%"},
        {"%x %s", {"a"}, "%x a"},
        {"%", {}, "%"},
        {"%.", {1}, "%."},
        {"%s", {5.0}, "5"},
        {"%s", {2.5}, "2.5"},
        {"%s", {0.1}, "0.1"},
        {"%s", {-7}, "-7"},
        {"%d", {"text"}, "text"},
        {"%.1f", {"text"}, "text"},
        {"%s/%s: %d%%", {"a", "b", 3}, "a/b: 3%"},
        {"%02d:%02d", {4}, "04:%02d"},
        {"%999999999999d", {1}, nullptr},  // a huge width is bounded, not honoured
    };
    for (const Case& c : cases) {
        std::string out = format(c.fmt, c.args);
        // A null expectation means that only the length is checked, because the exact bound is not
        // part of the promise.
        if (c.expected)
            EXPECT_EQ(out, c.expected) << c.fmt;
        else
            EXPECT_LE(out.size(), 1000u) << c.fmt;
    }
}

TEST(Utf8, LengthCutAndSanitize) {
    const std::string mixed = "a\xc3\xa7\xe2\x82\xac\xf0\x9f\x90\xb6";  // a ç € 🐶
    // The text is 1 + 2 + 3 + 4 = 10 bytes, so a length of 4 shows that code points are counted.
    // The cut at 2 likewise keeps 3 bytes and splits no character.
    EXPECT_EQ(utf8::length(mixed), 4u);
    EXPECT_EQ(utf8::cut(mixed, 2), "a\xc3\xa7");
    EXPECT_EQ(utf8::cut(mixed, 99), mixed);
    EXPECT_EQ(utf8::decode(mixed), U"a\u00e7\u20ac\U0001F436");
    EXPECT_EQ(utf8::encode(utf8::decode(mixed)), mixed);

    struct Case {
        std::string in;
        std::string sanitized;
        size_t length;
    };
    const std::string R = "\xef\xbf\xbd";
    const Case cases[] = {
        {"ok", "ok", 2},
        {"\xff", R, 1},
        {"a\xc3", "a" + R, 2},                   // cut short at the end
        {"\xe2\x82x", R + R + "x", 3},           // missing continuation
        {"\xc0\xaf", R + R, 2},                  // overlong '/'
        {"\xed\xa0\x80", R + R + R, 3},          // a surrogate
        {"\xf4\x90\x80\x80", R + R + R + R, 4},  // beyond U+10FFFF
        {"\x80z", R + "z", 2},                   // a lone continuation byte
    };
    // The three functions must agree on how many characters broken text holds. Each bad byte
    // counts as one: E2 82 before an x gives two replacements and the x, so 3.
    for (const Case& c : cases) {
        EXPECT_EQ(utf8::sanitize(c.in), c.sanitized);
        EXPECT_EQ(utf8::length(c.in), c.length);
        EXPECT_EQ(utf8::decode(c.in).size(), c.length);
    }
    std::string out;
    // Values that UTF-8 may not encode, a surrogate and one past U+10FFFF, are appended as the
    // replacement character.
    utf8::append(out, 0xD800);
    utf8::append(out, 0x110000);
    EXPECT_EQ(out, R + R);
}

TEST(Utf8, UpperAndLower) {
    struct Case {
        const char* lower;
        const char* upper;
    };
    // A fixed offset would not do for these. ÷ and × lie 0x20 apart just as é and É do, yet must
    // stay. ÿ has its capital in another block, and ł has an even code point where ā has an odd
    // one.
    const Case pairs[] = {
        {"abc xyz 09", "ABC XYZ 09"},
        {"\xc3\xa7\xc3\xa3\xc3\xa9\xc3\xb1\xc3\xb8\xc3\xbe",
         "\xc3\x87\xc3\x83\xc3\x89\xc3\x91\xc3\x98\xc3\x9e"},  // çãéñøþ
        {"\xc3\xbf", "\xc5\xb8"},                              // ÿ Ÿ
        {"\xc4\x81\xc4\x8d\xc5\x82\xc5\x84\xc5\x91\xc5\xbe",
         "\xc4\x80\xc4\x8c\xc5\x81\xc5\x83\xc5\x90\xc5\xbd"},  // āčłńőž
        {"\xc3\xb7\xc3\x97", "\xc3\xb7\xc3\x97"},              // ÷ × have no case
    };
    for (const Case& p : pairs) {
        EXPECT_EQ(utf8::upper(p.lower), p.upper) << p.lower;
        EXPECT_EQ(utf8::lower(p.upper), p.lower) << p.upper;
    }
    EXPECT_EQ(utf8::upper("\xc3\x9f\xc2\xb5\xce\xb1"), "\xc3\x9f\xc2\xb5\xce\xb1");  // ß µ α kept
    EXPECT_EQ(utf8::upper("a\xffz"), "A\xffZ");  // invalid bytes pass through
}
