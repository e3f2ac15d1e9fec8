#include "game/systems/town_map_data.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/io/files.h"
#include "engine/io/json.h"
#include "game/core/map_folder.h"

namespace grivvy::town_map {

namespace ej = engine::json;

namespace {

/// Coordinates beyond this (m) are not a town: such a point is dropped.
constexpr double MAX_COORD = 1.0e6;
/// A polygon or line with more points than this is left out, so one entry cannot stall a
/// frame.
constexpr size_t MAX_POINTS = 5000;
constexpr double MAX_WIDTH = 200.0;
constexpr double MAX_CHUNK_SIZE = 100000.0;
constexpr double MIN_HEIGHT = 0.1, MAX_HEIGHT = 1000.0;
constexpr int WALL_COLOURS = 12;

/// A finite number of sane size, else none.
std::optional<double> coord(const Json& j) {
    if (!j.is_number()) return std::nullopt;
    double v = j.get<double>();
    if (!std::isfinite(v) || std::fabs(v) > MAX_COORD) return std::nullopt;
    return v;
}

/// The [x, z] pairs of `pts`; a pair that is short or not numeric is dropped, and so are
/// repeats of the point before. A ring also loses a last point that repeats its first.
Points points(const Json& entry, bool ring) {
    Points out;
    const Json& pts = ej::array(entry, "pts");
    if (pts.size() > MAX_POINTS) return out;
    for (const Json& p : pts) {
        if (!p.is_array() || p.size() < 2) continue;
        std::optional<double> x = coord(p[0]), z = coord(p[1]);
        if (!x || !z) continue;
        glm::vec2 q(static_cast<float>(*x), static_cast<float>(*z));
        if (out.empty() || out.back() != q) out.push_back(q);
    }
    if (ring)
        while (out.size() > 1 && out.front() == out.back()) out.pop_back();
    return out;
}

/// A number field clamped to [lo, hi]; `fallback` when missing or not a finite number.
float number(const Json& j, std::string_view key, float fallback, double lo, double hi) {
    const Json* v = ej::find(j, key);
    if (!v || !v->is_number()) return fallback;
    double d = v->get<double>();
    if (!std::isfinite(d)) return fallback;
    return static_cast<float>(std::clamp(d, lo, hi));
}

/// Exactly `N` finite numbers, else none.
template <size_t N>
std::optional<std::array<float, N>> numbers(const Json& j, std::string_view key) {
    const Json& a = ej::array(j, key);
    if (a.size() < N) return std::nullopt;
    std::array<float, N> out{};
    for (size_t i = 0; i < N; ++i) {
        std::optional<double> v = coord(a[i]);
        if (!v) return std::nullopt;
        out[i] = static_cast<float>(*v);
    }
    return out;
}

/// The entries of a list that are objects.
template <class F>
void each(const Json& chunk, std::string_view list, F&& f) {
    for (const Json& entry : ej::array(chunk, list))
        if (entry.is_object()) f(entry);
}

}  // namespace

double Manifest::count(std::string_view kind) const {
    auto it = counts.find(kind);
    return it == counts.end() ? 0.0 : it->second;
}

std::string Manifest::display_name(std::string_view map_id) const {
    return name.empty() ? std::string(map_id) : name;
}

int colour_index(long long c) {
    int i = static_cast<int>(c % WALL_COLOURS);
    return i < 0 ? i + WALL_COLOURS : i;
}

std::optional<Json> parse_object(std::string_view text) {
    std::optional<Json> parsed = ej::parse(text);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    return parsed;
}

std::optional<Json> read_object(const std::filesystem::path& path) {
    std::optional<std::string> text = engine::io::read_file(path);
    if (!text) return std::nullopt;
    return parse_object(*text);
}

Manifest parse_manifest(const Json& j) {
    Manifest m;
    m.name = ej::text(j, "name");
    const Json& counts = ej::object(j, "counts");
    for (auto it = counts.begin(); it != counts.end(); ++it)
        if (it.value().is_number()) m.counts[it.key()] = it.value().get<double>();
    m.counts_text = ej::dump_compact(counts);
    std::set<std::string, std::less<>> seen;
    for (const std::string& key : ej::texts(j, "chunks"))
        if (map_folder::parse_chunk_key(key) && seen.insert(key).second) m.chunks.push_back(key);
    // A cell of no size would put every chunk at the origin.
    if (float size = number(j, "chunk_size", 0.0f, 0.0, MAX_CHUNK_SIZE); size > 0.0f)
        m.chunk_size = size;
    if (auto b = numbers<4>(j, "bounds"); b && (*b)[0] < (*b)[2] && (*b)[1] < (*b)[3])
        m.bounds = *b;
    if (auto n = numbers<2>(j, "north")) {
        glm::vec2 north((*n)[0], (*n)[1]);
        float len = std::hypot(north.x, north.y);
        if (len > 1e-6f) m.north = north / len;
    }
    m.attribution = ej::text(j, "attribution");
    return m;
}

Chunk parse_chunk(const Json& j) {
    Chunk c;
    each(j, "parks", [&](const Json& e) {
        c.parks.push_back({points(e, true), ej::text(e, "kind")});
    });
    each(j, "water", [&](const Json& e) { c.water.push_back({points(e, true)}); });
    each(j, "rivers", [&](const Json& e) {
        c.rivers.push_back({points(e, false), number(e, "w", River{}.w, 0.0, MAX_WIDTH)});
    });
    each(j, "roads", [&](const Json& e) {
        c.roads.push_back(
            {points(e, false), number(e, "w", Road{}.w, 0.0, MAX_WIDTH), ej::text(e, "cls")});
    });
    each(j, "buildings", [&](const Json& e) {
        Building b;
        b.pts = points(e, true);
        b.h = number(e, "h", b.h, MIN_HEIGHT, MAX_HEIGHT);
        b.c = colour_index(ej::whole(e, "c", 0));
        c.buildings.push_back(std::move(b));
    });
    each(j, "pois", [&](const Json& e) {
        Poi p;
        p.at = {number(e, "x", 0.0f, -MAX_COORD, MAX_COORD),
                number(e, "z", 0.0f, -MAX_COORD, MAX_COORD)};
        p.name = ej::text(e, "name");
        c.pois.push_back(std::move(p));
    });
    return c;
}

std::optional<Outline> read_outline(std::string_view map_id) {
    std::optional<std::filesystem::path> dir = map_folder::map_dir(map_id);
    if (!dir) return std::nullopt;
    std::optional<Json> manifest = read_object(*dir / map_folder::MANIFEST);
    if (!manifest) return std::nullopt;
    const Manifest m = parse_manifest(*manifest);
    Outline out;
    out.north = m.north;
    for (const std::string& key : m.chunks) {
        std::optional<Json> data = read_object(*map_folder::chunk_path(*dir, key));
        if (!data) continue;
        Chunk c = parse_chunk(*data);
        for (Road& r : c.roads) out.roads.push_back(std::move(r));
        for (Park& p : c.parks) out.parks.push_back(std::move(p.pts));
        for (WaterArea& w : c.water) out.water.push_back(std::move(w.pts));
    }
    return out;
}

}  // namespace grivvy::town_map
