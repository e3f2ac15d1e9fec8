#include "engine/io/json.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace engine::json {
namespace {

const Json& empty_object() {
    static const Json o = Json::object();
    return o;
}
const Json& empty_array() {
    static const Json a = Json::array();
    return a;
}

// A double that a long long can hold, truncated toward zero; none for NaN.
std::optional<long long> truncated(double d) {
    if (std::isnan(d)) return std::nullopt;
    constexpr double LIMIT = 9.2e18;  // just inside the range of long long
    if (d >= LIMIT) return std::numeric_limits<long long>::max();
    if (d <= -LIMIT) return std::numeric_limits<long long>::min();
    return static_cast<long long>(std::trunc(d));
}

std::optional<long long> whole_of(const Json& j) {
    if (j.is_number_unsigned()) {
        auto u = j.get<unsigned long long>();
        return u > static_cast<unsigned long long>(std::numeric_limits<long long>::max())
                   ? std::numeric_limits<long long>::max()
                   : static_cast<long long>(u);
    }
    if (j.is_number_integer()) return j.get<long long>();
    if (j.is_number_float()) return truncated(j.get<double>());
    return std::nullopt;
}

// Objects with fewer members than this look for repeated keys by comparing every pair.
constexpr size_t SMALL_OBJECT = 16;

// The members of an object in their order: ordered_json keeps them in a vector, which is
// filled here directly (its own insert looks every key up first: quadratic in the key count).
using Members = std::vector<std::pair<const std::string, Json>>;
Members& members_of(Json& object) { return object.get_ref<Json::object_t&>(); }

// A key written twice keeps its first place and takes its last value, as the library's own
// parser does.
void merge_repeated_keys(Json& object) {
    Members& members = members_of(object);
    const size_t n = members.size();
    if (n < 2) return;
    std::vector<size_t> first(n);  // index of the first member with the same key
    bool repeated = false;
    if (n < SMALL_OBJECT) {
        for (size_t i = 0; i < n; ++i) {
            first[i] = i;
            for (size_t k = 0; k < i; ++k)
                if (members[k].first == members[i].first) {
                    first[i] = k;
                    repeated = true;
                    break;
                }
        }
    } else {
        std::unordered_map<std::string_view, size_t> seen;
        seen.reserve(n);
        for (size_t i = 0; i < n; ++i) {
            auto [it, fresh] = seen.try_emplace(members[i].first, i);
            first[i] = it->second;
            repeated = repeated || !fresh;
        }
    }
    if (!repeated) return;
    Members kept;
    for (size_t i = 0; i < n; ++i)
        if (first[i] != i) members[first[i]].second = std::move(members[i].second);
    for (size_t i = 0; i < n; ++i)
        if (first[i] == i) kept.emplace_back(members[i].first, std::move(members[i].second));
    members.swap(kept);
}

// Builds the parsed value from the parser's events, refusing to open a container deeper than
// the limit (the parser stops at once when a handler returns false).
class Builder {
  public:
    explicit Builder(int max_depth) : max_depth_(static_cast<size_t>(std::max(max_depth, 0))) {}
    Json take() { return std::move(root_); }

    bool null() { return add(nullptr) != nullptr; }
    bool boolean(bool v) { return add(v) != nullptr; }
    bool number_integer(Json::number_integer_t v) { return add(v) != nullptr; }
    bool number_unsigned(Json::number_unsigned_t v) { return add(v) != nullptr; }
    bool number_float(Json::number_float_t v, const Json::string_t&) { return add(v) != nullptr; }
    bool string(Json::string_t& v) { return add(std::move(v)) != nullptr; }
    bool binary(Json::binary_t& v) { return add(Json::binary(std::move(v))) != nullptr; }
    bool start_object(std::size_t) { return open(Json::object()); }
    bool key(Json::string_t& k) {
        Members& members = members_of(*open_.back());
        members.emplace_back(std::move(k), nullptr);
        slot_ = &members.back().second;
        return true;
    }
    bool end_object() {
        merge_repeated_keys(*open_.back());
        open_.pop_back();
        return true;
    }
    bool start_array(std::size_t) { return open(Json::array()); }
    bool end_array() {
        open_.pop_back();
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const Json::exception&) { return false; }

  private:
    // Places a value: the root, the next element of the open array, or the member whose key
    // came last. Nothing is added to a container while a child of it is open, so the pointers
    // kept in `open_` stay valid.
    Json* add(Json v) {
        if (open_.empty()) {
            root_ = std::move(v);
            return &root_;
        }
        Json& top = *open_.back();
        if (top.is_array()) {
            Json::array_t& elements = top.get_ref<Json::array_t&>();
            elements.push_back(std::move(v));
            return &elements.back();
        }
        *slot_ = std::move(v);
        return slot_;
    }
    bool open(Json container) {
        if (open_.size() >= max_depth_) return false;
        open_.push_back(add(std::move(container)));
        return true;
    }

    size_t max_depth_;
    Json root_;
    std::vector<Json*> open_;
    Json* slot_ = nullptr;
};

float component(const Json* arr, size_t i, float fallback) {
    if (!arr || !arr->is_array() || i >= arr->size()) return fallback;
    const Json& e = (*arr)[i];
    return e.is_number() ? e.get<float>() : fallback;
}

}  // namespace

std::optional<Json> parse(std::string_view text, int max_depth) {
    Builder builder(max_depth);
    bool ok = false;
    try {
        ok = Json::sax_parse(text.begin(), text.end(), &builder);
    } catch (const std::exception&) {
        ok = false;  // out of memory on a huge text; nothing else throws here
    }
    if (!ok) return std::nullopt;
    return builder.take();
}

std::string dump_sorted(const Json& value) {
    nlohmann::json sorted = value;  // std::map keys: code-point order
    return sorted.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string dump_compact(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

const Json* find(const Json& j, std::string_view key) {
    if (!j.is_object()) return nullptr;
    auto it = j.find(std::string(key));
    return it == j.end() ? nullptr : &*it;
}

double num(const Json& j, std::string_view key, double fallback) {
    const Json* v = find(j, key);
    return v ? as_num(*v, fallback) : fallback;
}

long long whole(const Json& j, std::string_view key, long long fallback) {
    const Json* v = find(j, key);
    if (!v) return fallback;
    return whole_of(*v).value_or(fallback);
}

int count(const Json& j, std::string_view key, int fallback, int lo, int hi) {
    if (hi < lo) return lo;
    long long n = whole(j, key, fallback);
    return static_cast<int>(std::clamp<long long>(n, lo, hi));
}

double clamped(const Json& j, std::string_view key, double fallback, double lo, double hi) {
    if (hi < lo) return lo;
    double v = num(j, key, fallback);
    if (std::isnan(v)) v = fallback;
    return std::isnan(v) ? lo : std::clamp(v, lo, hi);
}

bool flag(const Json& j, std::string_view key, bool fallback) {
    const Json* v = find(j, key);
    return v && v->is_boolean() ? v->get<bool>() : fallback;
}

std::string text(const Json& j, std::string_view key, std::string_view fallback) {
    const Json* v = find(j, key);
    return v ? as_text(*v, fallback) : std::string(fallback);
}

const Json& object(const Json& j, std::string_view key) {
    const Json* v = find(j, key);
    return v && v->is_object() ? *v : empty_object();
}

const Json& array(const Json& j, std::string_view key) {
    const Json* v = find(j, key);
    return v && v->is_array() ? *v : empty_array();
}

std::vector<std::string> texts(const Json& j, std::string_view key) {
    std::vector<std::string> out;
    for (const Json& e : array(j, key))
        if (e.is_string()) out.push_back(e.get<std::string>());
    return out;
}

Color color(const Json& j, std::string_view key, Color fallback) {
    const Json* v = find(j, key);
    if (!v || !v->is_string()) return fallback;
    return Color::hex(v->get_ref<const std::string&>(), fallback);
}

glm::vec2 vec2(const Json& j, std::string_view key, glm::vec2 fallback) {
    const Json* v = find(j, key);
    return {component(v, 0, fallback.x), component(v, 1, fallback.y)};
}

glm::vec3 vec3(const Json& j, std::string_view key, glm::vec3 fallback) {
    const Json* v = find(j, key);
    return {component(v, 0, fallback.x), component(v, 1, fallback.y), component(v, 2, fallback.z)};
}

double num_at(const Json& array, size_t index, double fallback) {
    if (!array.is_array() || index >= array.size()) return fallback;
    return as_num(array[index], fallback);
}

std::string text_at(const Json& array, size_t index, std::string_view fallback) {
    if (!array.is_array() || index >= array.size()) return std::string(fallback);
    return as_text(array[index], fallback);
}

double as_num(const Json& j, double fallback) { return j.is_number() ? j.get<double>() : fallback; }

long long as_whole(const Json& j, long long fallback) { return whole_of(j).value_or(fallback); }

std::string as_text(const Json& j, std::string_view fallback) {
    return j.is_string() ? j.get<std::string>() : std::string(fallback);
}

}  // namespace engine::json
