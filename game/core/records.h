#pragma once
#include <cstddef>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// Every game source sees the plug-in macros: GRIVVY_PLUGIN(Class) registers a plug-in.
#include "game/core/plugin.h"

namespace grivvy {

/// A data record or save section. Include "engine/io/json.h" to read one.
using Json = nlohmann::ordered_json;

/// Records by id, in the order each id was first stored: a record stored again under a known id
/// replaces the old one whole and keeps its place. References to a stored record stay valid
/// until its id is erased (a replacement changes what they see).
class RecordMap {
  public:
    struct Entry {
        const std::string& id;
        const Json& record;
    };
    class iterator {
      public:
        iterator(const RecordMap* map, size_t index) : map_(map), index_(index) {}
        Entry operator*() const;
        iterator& operator++() {
            ++index_;
            return *this;
        }
        bool operator==(const iterator& o) const { return index_ == o.index_; }

      private:
        const RecordMap* map_;
        size_t index_;
    };

    RecordMap();
    ~RecordMap();
    RecordMap(RecordMap&&) noexcept;
    RecordMap& operator=(RecordMap&&) noexcept;

    size_t size() const { return ids_.size(); }
    bool empty() const { return ids_.empty(); }
    bool contains(std::string_view id) const;
    /// The record, or null.
    const Json* find(std::string_view id) const;
    /// The record, or a shared empty object.
    const Json& get(std::string_view id) const;
    /// The ids in first-stored order.
    const std::vector<std::string>& ids() const { return ids_; }
    /// Stores `record` under `id`; true when the id is new.
    bool put(const std::string& id, const Json& record);
    void erase(std::string_view id);
    void clear();

    iterator begin() const { return iterator(this, 0); }
    iterator end() const { return iterator(this, ids_.size()); }

  private:
    std::vector<std::string> ids_;
    std::map<std::string, std::unique_ptr<Json>, std::less<>> by_id_;
};

/// A set of ids that remembers the order they were added in (saved in that order). Adding and
/// looking up take logarithmic time, so a save of very many ids loads in n log n.
class IdSet {
  public:
    /// True when the id was new.
    bool add(std::string_view id);
    bool contains(std::string_view id) const;
    void erase(std::string_view id);
    void clear() {
        ids_.clear();
        index_.clear();
    }
    size_t size() const { return ids_.size(); }
    bool empty() const { return ids_.empty(); }
    const std::vector<std::string>& ids() const { return ids_; }
    auto begin() const { return ids_.begin(); }
    auto end() const { return ids_.end(); }

  private:
    std::vector<std::string> ids_;
    std::set<std::string, std::less<>> index_;
};

}  // namespace grivvy
