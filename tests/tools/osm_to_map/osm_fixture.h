#pragma once
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

/// A tiny OpenStreetMap XML extract written by a test, with points given in metres around
/// lat 0, lon 0 (x east, z south), where one degree is as long either way.
class OsmFixture {
  public:
    static constexpr double METRES_PER_DEGREE = 6371008.8 * 3.14159265358979323846 / 180.0;

    /// A node at (x, z) with tags; returns its id.
    long node(double x, double z, std::vector<std::pair<std::string, std::string>> tags = {}) {
        long id = next_node_++;
        char at[96];
        std::snprintf(at, sizeof at, R"(lat="%.9f" lon="%.9f")", -z / METRES_PER_DEGREE,
                      x / METRES_PER_DEGREE);
        nodes_ += "  <node id=\"" + std::to_string(id) + "\" version=\"1\" " + at;
        nodes_ += tags.empty() ? "/>\n" : ">\n" + tag_xml(tags) + "  </node>\n";
        return id;
    }
    /// A way through new nodes at `pts`; `closed` repeats the first node at the end.
    long way(const std::vector<std::pair<double, double>>& pts,
             std::vector<std::pair<std::string, std::string>> tags, bool closed = false,
             long id = 0) {
        std::vector<long> refs;
        for (auto [x, z] : pts) refs.push_back(node(x, z));
        if (closed) refs.push_back(refs.front());
        return way_of(refs, std::move(tags), id);
    }
    long way_of(const std::vector<long>& refs,
                std::vector<std::pair<std::string, std::string>> tags, long id = 0) {
        if (id == 0) id = next_way_++;
        ways_ += "  <way id=\"" + std::to_string(id) + "\" version=\"1\">\n";
        for (long r : refs) ways_ += "    <nd ref=\"" + std::to_string(r) + "\"/>\n";
        ways_ += tag_xml(tags) + "  </way>\n";
        return id;
    }
    /// A multipolygon relation with one outer way.
    void multipolygon(long outer, std::vector<std::pair<std::string, std::string>> tags) {
        tags.insert(tags.begin(), {"type", "multipolygon"});
        relations_ += "  <relation id=\"" + std::to_string(next_relation_++) +
                      "\" version=\"1\">\n    <member type=\"way\" ref=\"" + std::to_string(outer) +
                      "\" role=\"outer\"/>\n" + tag_xml(tags) + "  </relation>\n";
    }
    /// A closed square way of side `s` with its lowest corner at (x, z).
    long square(double x, double z, double s, std::vector<std::pair<std::string, std::string>> tags,
                long id = 0) {
        return way({{x, z}, {x + s, z}, {x + s, z + s}, {x, z + s}}, std::move(tags), true, id);
    }

    std::string xml() const {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<osm version=\"0.6\" "
               "generator=\"test\">\n" +
               nodes_ + ways_ + relations_ + "</osm>\n";
    }

  private:
    static std::string tag_xml(const std::vector<std::pair<std::string, std::string>>& tags) {
        std::string out;
        for (const auto& [k, v] : tags) out += "    <tag k=\"" + k + "\" v=\"" + v + "\"/>\n";
        return out;
    }
    std::string nodes_, ways_, relations_;
    long next_node_ = 1, next_way_ = 1000, next_relation_ = 5000;
};
