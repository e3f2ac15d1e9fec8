#include "engine/app/pad_numbers.h"

#include <algorithm>

namespace engine {

bool PadNumbers::held(int device) const {
    return std::any_of(live_.begin(), live_.end(),
                       [&](const Live& l) { return l.device == device; });
}

int PadNumbers::lowest_free() const {
    int n = 0;
    while (held(n)) ++n;
    return n;
}

int PadNumbers::connect(int connection, const std::string& identity) {
    if (auto known = device_of(connection)) return *known;
    // A pad seen before takes back the lowest of its old numbers that is free; identical pads
    // without serials share an identity, so each of them may have left a number behind.
    int device = -1;
    for (const Seen& s : seen_)
        if (s.identity == identity && !held(s.device) && (device < 0 || s.device < device))
            device = s.device;
    if (device < 0) {
        device = lowest_free();
        seen_.push_back({identity, device});
    }
    live_.push_back({connection, device});
    return device;
}

std::optional<int> PadNumbers::disconnect(int connection) {
    auto it = std::find_if(live_.begin(), live_.end(),
                           [&](const Live& l) { return l.connection == connection; });
    if (it == live_.end()) return std::nullopt;
    int device = it->device;
    live_.erase(it);
    return device;
}

std::optional<int> PadNumbers::device_of(int connection) const {
    for (const Live& l : live_)
        if (l.connection == connection) return l.device;
    return std::nullopt;
}

std::vector<int> PadNumbers::connected() const {
    std::vector<int> out;
    for (const Live& l : live_) out.push_back(l.device);
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace engine
