#include "map_writer.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace osm_to_map {

const char* const ATTRIBUTION =
    "Map data \u00a9 OpenStreetMap contributors, available under the Open Database License "
    "(ODbL) 1.0, https://www.openstreetmap.org/copyright";

namespace {

using Json = nlohmann::ordered_json;

/// Coordinates are kept to this step (m).
constexpr double GRID = 0.05;
/// Line segments longer than this share of a chunk are cut, so every piece lands in the
/// chunk it crosses.
constexpr double MAX_SEGMENT_SHARE = 0.25;
/// Two landmarks of one name closer than this (m) are one place (a node and its building).
constexpr double SAME_PLACE = 150.0;

double snap(double v) { return std::round(v / GRID) * GRID + 0.0; }

/// A number as short as it prints: whole numbers without a fraction.
Json num(double v) {
    double r = std::round(v);
    if (std::fabs(v - r) < 1e-9 && std::fabs(r) < 1e15) return static_cast<int64_t>(r);
    return v;
}

/// Rounded points without repeats; a ring also loses a last point equal to its first.
Points snapped(const Points& pts, bool ring) {
    Points out;
    out.reserve(pts.size());
    for (const Point& p : pts) {
        Point q{snap(p.x), snap(p.z)};
        if (out.empty() || out.back().x != q.x || out.back().z != q.z) out.push_back(q);
    }
    if (ring)
        while (out.size() > 1 && out.front().x == out.back().x && out.front().z == out.back().z)
            out.pop_back();
    return out;
}

Json points_json(const Points& pts) {
    Json a = Json::array();
    for (const Point& p : pts) a.push_back(Json::array({num(p.x), num(p.z)}));
    return a;
}

struct Box {
    double min_x = 1e300, min_z = 1e300, max_x = -1e300, max_z = -1e300;
    Point centre() const { return {(min_x + max_x) / 2, (min_z + max_z) / 2}; }
};
Box box_of(const Points& pts) {
    Box b;
    for (const Point& p : pts) {
        b.min_x = std::min(b.min_x, p.x);
        b.max_x = std::max(b.max_x, p.x);
        b.min_z = std::min(b.min_z, p.z);
        b.max_z = std::max(b.max_z, p.z);
    }
    return b;
}

class ChunkGrid {
  public:
    explicit ChunkGrid(const MapOptions& options) : o_(options) {}

    bool inside(Point p) const {
        return p.x >= o_.bounds[0] && p.z >= o_.bounds[1] && p.x < o_.bounds[2] &&
               p.z < o_.bounds[3];
    }
    std::string key(Point p) const {
        long x = static_cast<long>(std::floor(p.x / o_.chunk_size));
        long z = static_cast<long>(std::floor(p.z / o_.chunk_size));
        return std::to_string(x) + "_" + std::to_string(z);
    }
    /// The chunk's record, made with its empty lists when new.
    Json& chunk(const std::string& key) {
        auto [it, fresh] = chunks_.try_emplace(key);
        if (fresh)
            for (const char* list : {"parks", "water", "rivers", "roads", "buildings", "pois"})
                it->second[list] = Json::array();
        return it->second;
    }
    std::map<std::string, Json>& chunks() { return chunks_; }

    /// Cuts a line into the pieces that lie in each chunk: long segments are split first, and
    /// a segment belongs to the chunk of its middle. Pieces outside the bounds are left out.
    std::vector<std::pair<std::string, Points>> pieces(const Points& line) const {
        std::vector<std::pair<std::string, Points>> out;
        const double max_len = o_.chunk_size * MAX_SEGMENT_SHARE;
        for (size_t i = 0; i + 1 < line.size(); ++i) {
            const Point a = line[i], b = line[i + 1];
            const double len = std::hypot(b.x - a.x, b.z - a.z);
            const int parts = std::max(1, static_cast<int>(std::ceil(len / max_len)));
            for (int k = 0; k < parts; ++k) {
                double t0 = double(k) / parts, t1 = double(k + 1) / parts;
                // The ends are the line's own points, so consecutive pieces meet exactly.
                Point p = k == 0 ? a : Point{a.x + (b.x - a.x) * t0, a.z + (b.z - a.z) * t0};
                Point q =
                    k + 1 == parts ? b : Point{a.x + (b.x - a.x) * t1, a.z + (b.z - a.z) * t1};
                Point mid{(p.x + q.x) / 2, (p.z + q.z) / 2};
                if (!inside(mid)) continue;
                std::string k2 = key(mid);
                bool joins = !out.empty() && out.back().first == k2 &&
                             out.back().second.back().x == p.x && out.back().second.back().z == p.z;
                if (!joins) out.push_back({k2, {p}});
                out.back().second.push_back(q);
            }
        }
        return out;
    }

  private:
    const MapOptions& o_;
    std::map<std::string, Json> chunks_;
};

template <class T>
std::vector<const T*> by_id(const std::vector<T>& items) {
    std::vector<const T*> out;
    for (const T& t : items) out.push_back(&t);
    std::stable_sort(out.begin(), out.end(), [](const T* a, const T* b) { return a->id < b->id; });
    return out;
}

bool in_yard(const Box& b, double half) {
    return b.min_x < half && b.max_x > -half && b.min_z < half && b.max_z > -half;
}

/// Whole numbers of a chunk key, for sorting the manifest's list row by row.
std::pair<long, long> key_numbers(const std::string& key) {
    size_t cut = key.find('_', 1);
    return {std::stol(key.substr(cut + 1)), std::stol(key.substr(0, cut))};
}

}  // namespace

MapFiles make_map(const Features& f, const MapOptions& options) {
    MapFiles map;
    MapCounts& n = map.counts;
    ChunkGrid grid(options);

    // Areas go to the chunk of their bounding box's centre.
    auto place_area = [&](const Points& raw, const char* list, Json entry) -> bool {
        Points pts = snapped(raw, true);
        if (pts.size() < 3) return false;
        Point c = box_of(pts).centre();
        if (!grid.inside(c)) return false;
        Json record = Json::object();
        record["pts"] = points_json(pts);
        for (auto& [k, v] : entry.items()) record[k] = v;
        grid.chunk(grid.key(c))[list].push_back(std::move(record));
        return true;
    };
    for (const Park* p : by_id(f.parks))
        n.parks +=
            place_area(p->pts, "parks", p->kind.empty() ? Json::object() : Json{{"kind", p->kind}});
    for (const WaterArea* w : by_id(f.water))
        n.water += place_area(w->pts, "water", Json::object());
    for (const Building* b : by_id(f.buildings)) {
        // The yard stands at the centre: nothing of a building may reach into its square.
        if (in_yard(box_of(b->pts), options.yard_half)) continue;
        int c = ((b->c % 12) + 12) % 12;
        n.buildings += place_area(b->pts, "buildings", Json{{"h", num(snap(b->h))}, {"c", c}});
    }

    // Lines are cut at the chunk edges.
    auto place_line = [&](const Line& line, const char* list, bool with_class) -> bool {
        bool any = false;
        for (auto& [key, pts] : grid.pieces(snapped(line.pts, false))) {
            Points piece = snapped(pts, false);
            if (piece.size() < 2) continue;
            Json record = Json::object();
            record["pts"] = points_json(piece);
            record["w"] = num(snap(line.w));
            if (with_class) record["cls"] = line.cls;
            grid.chunk(key)[list].push_back(std::move(record));
            any = true;
        }
        return any;
    };
    for (const Line* r : by_id(f.roads)) n.roads += place_line(*r, "roads", true);
    for (const Line* r : by_id(f.rivers)) n.rivers += place_line(*r, "rivers", false);

    // Landmarks: one per name and place.
    std::vector<const Poi*> kept;
    for (const Poi* p : by_id(f.pois)) {
        Point at{snap(p->at.x), snap(p->at.z)};
        if (!grid.inside(at)) continue;
        bool dup = std::any_of(kept.begin(), kept.end(), [&](const Poi* k) {
            return k->name == p->name &&
                   std::hypot(k->at.x - p->at.x, k->at.z - p->at.z) < SAME_PLACE;
        });
        if (dup) continue;
        kept.push_back(p);
        grid.chunk(grid.key(at))["pois"].push_back(
            Json{{"x", num(at.x)}, {"z", num(at.z)}, {"name", p->name}});
        ++n.pois;
    }

    // The chunk files, then the manifest listing them row by row.
    std::vector<std::string> keys;
    for (auto& [key, chunk] : grid.chunks()) {
        keys.push_back(key);
        map.files["chunk_" + key + ".json"] =
            chunk.dump(-1, ' ', false, Json::error_handler_t::replace);
    }
    std::sort(keys.begin(), keys.end(), [](const std::string& a, const std::string& b) {
        return key_numbers(a) < key_numbers(b);
    });
    n.chunks = static_cast<int>(keys.size());

    Json manifest = Json::object();
    manifest["name"] = options.name;
    manifest["attribution"] = ATTRIBUTION;
    manifest["counts"] = {{"roads", n.roads}, {"buildings", n.buildings}, {"parks", n.parks},
                          {"water", n.water}, {"rivers", n.rivers},       {"pois", n.pois}};
    manifest["chunk_size"] = num(options.chunk_size);
    manifest["bounds"] = Json::array();
    for (double b : options.bounds) manifest["bounds"].push_back(num(b));
    manifest["north"] = {0, -1};
    manifest["center"] = {options.center_lat, options.center_lon};
    manifest["chunks"] = keys;
    map.files["manifest.json"] =
        manifest.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
    return map;
}

void write_map_folder(const std::filesystem::path& folder, const MapFiles& map) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::exists(folder, ec) && !fs::is_directory(folder, ec))
        throw std::runtime_error("'" + folder.string() + "' exists and is not a folder");
    fs::create_directories(folder, ec);
    if (!fs::is_directory(folder, ec))
        throw std::runtime_error("cannot make the folder '" + folder.string() + "'");

    // Chunk files of an earlier map that this one does not have would be read by nobody but
    // would ship with the folder.
    for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
        std::string name = e.path().filename().string();
        bool old_chunk = name.starts_with("chunk_") && name.ends_with(".json");
        if (old_chunk && !map.files.contains(name)) fs::remove(e.path(), ec);
    }
    for (const auto& [name, text] : map.files) {
        fs::path path = folder / name;
        fs::path part = folder / (name + ".part");
        {
            std::ofstream out(part, std::ios::binary | std::ios::trunc);
            out.write(text.data(), static_cast<std::streamsize>(text.size()));
            if (!out) throw std::runtime_error("cannot write '" + part.string() + "'");
        }
        fs::rename(part, path, ec);
        if (ec) throw std::runtime_error("cannot write '" + path.string() + "': " + ec.message());
    }
}

}  // namespace osm_to_map
