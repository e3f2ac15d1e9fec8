/*
 * Implements two containers that pair a list of ids in insertion order with a sorted index for
 * lookup. Both halves must hold the same ids, so adding, erasing and clearing change both.
 */
#include "game/core/records.h"

#include <algorithm>

#include "engine/io/json.h"

namespace grivvy {

RecordMap::Entry RecordMap::iterator::operator*() const {
    const std::string& id = map_->ids_[index_];
    // The find result is used without a check, relying on each listed id having a record.
    // Positions are plain indexes, so erasing an id during a loop moves the later ones down by
    // one.
    return Entry{id, *map_->by_id_.find(id)->second};
}

RecordMap::RecordMap() = default;
RecordMap::~RecordMap() = default;
RecordMap::RecordMap(RecordMap&&) noexcept = default;
RecordMap& RecordMap::operator=(RecordMap&&) noexcept = default;

bool RecordMap::contains(std::string_view id) const { return by_id_.find(id) != by_id_.end(); }

const Json* RecordMap::find(std::string_view id) const {
    auto it = by_id_.find(id);
    return it == by_id_.end() ? nullptr : it->second.get();
}

const Json& RecordMap::get(std::string_view id) const {
    static const Json empty = Json::object();
    const Json* r = find(id);
    return r ? *r : empty;
}

bool RecordMap::put(const std::string& id, const Json& record) {
    auto it = by_id_.find(id);
    // Assigning into the existing Json, not a new one, keeps pointers to the record valid.
    if (it != by_id_.end()) {
        *it->second = record;
        return false;
    }
    by_id_.emplace(id, std::make_unique<Json>(record));
    ids_.push_back(id);
    return true;
}

void RecordMap::erase(std::string_view id) {
    auto it = by_id_.find(id);
    if (it == by_id_.end()) return;
    by_id_.erase(it);
    // Removing from the list scans all of it, so erasing takes linear time, unlike a lookup.
    std::erase(ids_, id);
}

void RecordMap::clear() {
    ids_.clear();
    by_id_.clear();
}

bool IdSet::add(std::string_view id) {
    // The index decides first, so a duplicate never reaches the ordered list.
    if (!index_.emplace(id).second) return false;
    ids_.emplace_back(id);
    return true;
}

bool IdSet::contains(std::string_view id) const { return index_.find(id) != index_.end(); }

void IdSet::erase(std::string_view id) {
    auto it = index_.find(id);
    if (it == index_.end()) return;
    index_.erase(it);
    std::erase(ids_, id);
}

}  // namespace grivvy
