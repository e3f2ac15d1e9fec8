/*
 * Keeps one process-wide map from normalised paths to node factories. ENGINE_PLUGIN statics fill
 * it through add before main runs, and lookups pass through the same normalise, so a compiler's
 * absolute or relative spelling of a path reaches the same entry. The remaining functions are
 * plain string helpers that never touch the map.
 */
#include "engine/core/plugins.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "engine/core/node.h"

namespace engine {
namespace {

// A function-local static is built on first use, so registrations from static initialisers in
// other source files find it ready whatever order they run in.
std::map<std::string, Plugins::Factory>& table() {
    static std::map<std::string, Plugins::Factory> t;  // std::map: code-point order
    return t;
}

}  // namespace

std::string Plugins::normalise(std::string_view path) {
    std::string p(path);
    std::replace(p.begin(), p.end(), '\\', '/');
    // Builds that keep absolute source paths: cut everything before the project's folders.
    for (std::string_view top : {"/game/", "/engine/", "/tests/"}) {
        size_t at = p.rfind(top);
        // The last match wins: "/home/u/engine/core/x.cpp" matches at 7 and becomes
        // "engine/core/x.cpp".
        if (at != std::string::npos && p[0] == '/') return p.substr(at + 1);
    }
    // Builds through a compiler cache that makes paths relative ("../../game/x.cpp").
    for (bool cut = true; cut;) {
        cut = false;
        for (std::string_view lead : {"./", "../"})
            if (p.rfind(lead, 0) == 0) {
                p.erase(0, lead.size());
                cut = true;
            }
    }
    return p;
}

bool Plugins::add(std::string_view path, Factory factory) {
    // Registering a path again replaces its earlier factory.
    table()[normalise(path)] = std::move(factory);
    return true;
}

std::vector<std::string> Plugins::scripts_in(std::string_view folder) {
    std::string prefix(folder);
    while (!prefix.empty() && prefix.back() == '/') prefix.pop_back();
    // Exactly one closing slash keeps "game/systems" from also matching "game/systems2/x.cpp".
    prefix += '/';
    std::vector<std::string> out;
    for (auto& [path, factory] : table()) {
        if (path.rfind(prefix, 0) != 0) continue;
        if (path.find('/', prefix.size()) != std::string::npos) continue;  // a sub-folder
        out.push_back(path);
    }
    return out;
}

bool Plugins::exists(std::string_view path) { return table().count(normalise(path)) > 0; }

std::unique_ptr<Node> Plugins::create(std::string_view path) {
    auto it = table().find(normalise(path));
    if (it == table().end()) return nullptr;
    return it->second();
}

std::string Plugins::pascal_case(std::string_view snake) {
    std::string out;
    bool up = true;
    for (char c : snake) {
        if (c == '_') {
            up = true;
            continue;
        }
        // The cast matters because toupper is undefined for negative char values.
        out += up ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
        up = false;
    }
    return out;
}

std::string Plugins::file_name(std::string_view path) {
    size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string Plugins::base_name(std::string_view path) {
    std::string name = file_name(path);
    size_t dot = name.rfind('.');
    // Only the last extension goes ("a.b.cpp" gives "a.b"), and a leading dot is kept as part of
    // the name.
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

}  // namespace engine
