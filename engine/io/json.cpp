#include "engine/io/json.h"

#include <algorithm>
#include <cmath>
#include <limits>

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

std::optional<long long> as_whole(const Json& j) {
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

float component(const Json* arr, size_t i, float fallback) {
    if (!arr || !arr->is_array() || i >= arr->size()) return fallback;
    const Json& e = (*arr)[i];
    return e.is_number() ? e.get<float>() : fallback;
}

}  // namespace

std::optional<Json> parse(std::string_view text) {
    Json j = Json::parse(text.begin(), text.end(), nullptr, false);
    if (j.is_discarded()) return std::nullopt;
    return j;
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
    return as_whole(*v).value_or(fallback);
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

std::string as_text(const Json& j, std::string_view fallback) {
    return j.is_string() ? j.get<std::string>() : std::string(fallback);
}

}  // namespace engine::json
