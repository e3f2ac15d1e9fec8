/*
 * Checks the JSON helpers from text to value and back. Bad or too deeply nested text gives an
 * empty optional from parse, so the tests assert on the result before they look inside. The
 * getters take a record, a key and a fallback, and answer a missing key or a wrong type with that
 * fallback instead of an error. Other tests hold key order: parsed records keep the written order,
 * as does the compact dump, while the sorted dump orders by key.
 */
#include <gtest/gtest.h>

#include "engine/io/json.h"

using namespace engine;
using json::Json;

TEST(Json, ParseRejectsBadText) {
    EXPECT_FALSE(json::parse("{\"a\": ").has_value());
    EXPECT_FALSE(json::parse("").has_value());
    EXPECT_FALSE(json::parse("[1, 2] trailing").has_value());
    auto ok = json::parse(R"({"b": 1, "a": [true]})");
    ASSERT_TRUE(ok.has_value());
    EXPECT_EQ(ok->begin().key(), "b");  // records keep their written order
}

TEST(Json, NestingDeeperThanTheLimitIsRefusedWhileParsing) {
    // `depth` containers, the outermost an array, the others arrays or one-key objects.
    auto nested = [](int depth, bool objects) {
        // The outermost array is opened here and closed at the return, so the loops start at 1 and
        // add depth - 1 containers. For example, nested(3, true) gives [{"k":{"k":0}}].
        std::string text = "[";
        for (int i = 1; i < depth; ++i) text.append(objects ? "{\"k\":" : "[");
        // An empty array is valid JSON but a key without a value is not, so the innermost object
        // needs the 0. At depth 1 there is no object to fill.
        text.append(objects && depth > 1 ? "0" : "");
        for (int i = 1; i < depth; ++i) text.append(objects ? "}" : "]");
        return text.append("]");
    };
    struct Case {
        std::string text;
        bool parses;
    };
    // The limit itself must parse and one more must not, for arrays and for objects, so an
    // off-by-one in either shows up.
    const int max = json::MAX_DEPTH;
    const std::vector<Case> cases = {
        {nested(max, false), true},
        {nested(max + 1, false), false},
        {nested(max, true), true},
        {nested(max + 1, true), false},
        // Brackets inside texts are no nesting.
        {std::string("[\"").append(10 * max, '[').append("\"]"), true},
        // Far too deep for any recursion over it: refused, not a crash.
        {nested(200'000, false), false},
    };
    for (const Case& c : cases) {
        // The text is cut to 40 characters because the deepest case is 400,000 brackets long.
        SCOPED_TRACE(c.text.substr(0, 40));
        EXPECT_EQ(json::parse(c.text).has_value(), c.parses);
    }
    // The second argument sets the limit for this call: with 2, three nested arrays are refused
    // and two are accepted.
    EXPECT_FALSE(json::parse("[[[]]]", 2).has_value());
    EXPECT_TRUE(json::parse("[[]]", 2).has_value());
}

TEST(Json, ObjectsKeepTheirKeyOrderAndRepeatedKeysTakeTheLastValue) {
    // Small objects and objects of very many keys take different roads: check both.
    for (int keys : {3, 100'000}) {
        SCOPED_TRACE(keys);
        std::string text = "{";
        // Keys are written from high to low so that a parser that sorted them would fail: with 3
        // keys the text begins k2, k1, k0.
        for (int i = keys - 1; i >= 0; --i) {
            const std::string n = std::to_string(i);
            text.append("\"k").append(n).append("\": ").append(n).append(",");
        }
        // The last loop pass left a comma, so more members can follow directly. They repeat k1 and
        // add an object that repeats its own key.
        text += "\"k1\": \"again\", \"nested\": {\"a\": 1, \"a\": [2]}}";
        std::optional<Json> j = json::parse(text);
        ASSERT_TRUE(j.has_value());
        // The repeated k1 adds no entry, so only "nested" raises the count: 3 keys give a size of
        // 4.
        ASSERT_EQ(j->size(), static_cast<size_t>(keys) + 1);
        EXPECT_EQ(j->begin().key(), std::string("k").append(std::to_string(keys - 1)));
        EXPECT_EQ(std::prev(j->end()).key(), "nested");
        // The repeated key keeps its first place, next to the keys written around it.
        auto k1 = j->find("k1");
        ASSERT_NE(k1, j->end());
        EXPECT_EQ(*k1, "again");
        // If the repeat had moved k1 to where it was written again, the key after it would be
        // "nested" instead of k0.
        EXPECT_EQ(std::next(k1).key(), "k0");
        EXPECT_EQ((*j)["nested"], Json::parse(R"({"a": [2]})"));
    }
}

TEST(Json, GettersFallBackOnWrongTypes) {
    const Json j = Json::parse(R"({
        "n": 2.5, "i": 7, "neg": -2.5, "big": 1e300, "s": "hi", "b": true, "nul": null,
        "o": {"k": 1}, "arr": [1, "two", 3.5, null], "col": "#ff8000", "badcol": "#zz",
        "short": [1], "vec": [1, 2, 3, 4], "mixed": ["x", 1, "y"]
    })");
    // None of these is an object, so a lookup by key has nothing to search; the loop at the end
    // tries several getters on each.
    const Json scalars[] = {Json(3), Json("text"), Json(nullptr), Json::array({1, 2})};

    EXPECT_EQ(json::num(j, "n", 0), 2.5);
    EXPECT_EQ(json::num(j, "i", 0), 7.0);
    EXPECT_EQ(json::num(j, "s", -1), -1);
    EXPECT_EQ(json::num(j, "b", -1), -1);  // a boolean is not a number
    EXPECT_EQ(json::num(j, "missing", 4), 4);
    // The fraction is dropped, not rounded: 2.5 gives 2.
    EXPECT_EQ(json::whole(j, "n", 0), 2);
    EXPECT_EQ(json::whole(j, "neg", 0), -2);  // toward zero
    // 1e300 is far beyond 64 bits, where a plain cast would be undefined, so the result stops at
    // the largest value.
    EXPECT_EQ(json::whole(j, "big", 0), INT64_MAX);
    EXPECT_EQ(json::whole(j, "s", 9), 9);
    // The arguments after the key are fallback, lowest and highest: 7 is held to 5, and below -2.5
    // is raised to 0.
    EXPECT_EQ(json::count(j, "i", 1, 0, 5), 5);
    EXPECT_EQ(json::count(j, "neg", 1, 0, 5), 0);
    EXPECT_EQ(json::count(j, "big", 1, 0, 100), 100);
    EXPECT_EQ(json::count(j, "s", 3, 0, 5), 3);
    EXPECT_EQ(json::clamped(j, "n", 0, 0, 1), 1.0);
    EXPECT_EQ(json::clamped(j, "nul", 0.5, 0, 1), 0.5);
    EXPECT_TRUE(json::flag(j, "b", false));
    EXPECT_TRUE(json::flag(j, "i", true));  // a number is not a flag
    EXPECT_EQ(json::text(j, "s"), "hi");
    EXPECT_EQ(json::text(j, "i", "fb"), "fb");
    EXPECT_EQ(json::object(j, "o").size(), 1u);
    // A wrong type gives an empty value of the type asked for, so callers can loop over it without
    // a check.
    EXPECT_TRUE(json::object(j, "arr").is_object());
    EXPECT_TRUE(json::object(j, "arr").empty());
    EXPECT_TRUE(json::array(j, "o").is_array());
    // Entries that are not texts are skipped and take no place in the result, so "y" moves up to
    // index 1.
    EXPECT_EQ(json::texts(j, "mixed"), (std::vector<std::string>{"x", "y"}));
    EXPECT_TRUE(json::texts(j, "s").empty());
    EXPECT_EQ(json::color(j, "col", colors::BLACK), Color::hex("#ff8000"));
    EXPECT_EQ(json::color(j, "badcol", colors::GOLD), colors::GOLD);
    EXPECT_EQ(json::color(j, "i", colors::GOLD), colors::GOLD);

    const Json& arr = json::array(j, "arr");
    EXPECT_EQ(json::num_at(arr, 0, -1), 1.0);
    EXPECT_EQ(json::num_at(arr, 1, -1), -1);
    EXPECT_EQ(json::num_at(arr, 99, -1), -1);
    EXPECT_EQ(json::text_at(arr, 1), "two");
    EXPECT_EQ(json::text_at(arr, 0, "fb"), "fb");
    EXPECT_EQ(json::num_at(j, 0, -1), -1);  // an object is not an array

    // Whatever the record is, no getter throws.
    for (const Json& s : scalars) {
        EXPECT_EQ(json::find(s, "n"), nullptr);
        EXPECT_EQ(json::num(s, "n", 1.5), 1.5);
        EXPECT_EQ(json::count(s, "n", 2, 0, 9), 2);
        EXPECT_EQ(json::text(s, "s", "fb"), "fb");
        EXPECT_TRUE(json::array(s, "arr").empty());
        EXPECT_EQ(json::vec2(s, "vec", {1, 2}), glm::vec2(1, 2));
    }
}

TEST(Json, VectorsArePaddedFromTheFallback) {
    const Json j = Json::parse(R"({"short": [5], "mixed": [1, "x", 3], "long": [1, 2, 3, 4],
                                   "s": "1,2,3"})");
    const glm::vec3 fb(7, 8, 9);
    EXPECT_EQ(json::vec3(j, "short", fb), glm::vec3(5, 8, 9));
    // The fallback works per component: the "x" in the middle takes the 8 from fb, while 1 and 3
    // are read from the array.
    EXPECT_EQ(json::vec3(j, "mixed", fb), glm::vec3(1, 8, 3));
    // Entries beyond the vector's size are ignored, here the 4.
    EXPECT_EQ(json::vec3(j, "long", fb), glm::vec3(1, 2, 3));
    // A text that looks like a list is not split into numbers, so the whole fallback comes back.
    EXPECT_EQ(json::vec3(j, "s", fb), fb);
    EXPECT_EQ(json::vec3(j, "missing", fb), fb);
    EXPECT_EQ(json::vec2(j, "short", {0.5f, 0.25f}), glm::vec2(5, 0.25f));
}

TEST(Json, SortedDumpIsTheSaveForm) {
    Json j = Json::object();
    j["zeta"] = 1;
    j["Alpha"] = Json::array({1.5, "x"});
    j["\xc3\xa9t\xc3\xa9"] = true;
    j["alpha"] = {{"b", 2}, {"a", std::string("bad \xff byte")}};
    // Keys sort by their bytes: capitals (A is 0x41) come before small letters (a is 0x61), and
    // the accented key, which starts with 0xC3, comes last. Inner objects are sorted too, but
    // arrays keep their order. The invalid byte 0xff is written as U+FFFD rather than making the
    // dump fail.
    EXPECT_EQ(json::dump_sorted(j),
              "{\n"
              "  \"Alpha\": [\n"
              "    1.5,\n"
              "    \"x\"\n"
              "  ],\n"
              "  \"alpha\": {\n"
              "    \"a\": \"bad \xef\xbf\xbd byte\",\n"
              "    \"b\": 2\n"
              "  },\n"
              "  \"zeta\": 1,\n"
              "  \"\xc3\xa9t\xc3\xa9\": true\n"
              "}");
    // The compact form keeps the order in which the keys were added, so "zeta" stays first and "b"
    // stays before "a".
    EXPECT_EQ(json::dump_compact(j),
              "{\"zeta\":1,\"Alpha\":[1.5,\"x\"],\"\xc3\xa9t\xc3\xa9\":true,"
              "\"alpha\":{\"b\":2,\"a\":\"bad \xef\xbf\xbd byte\"}}");
    // The saved text must be readable by the project's own parser.
    auto back = json::parse(json::dump_sorted(j));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(json::num(json::object(*back, "alpha"), "b", 0), 2);
}
