// Deferred work by owner: a module files each record (a tween, a routine, a delayed call)
// under the object that owns it, and takes the owner's records out in one look-up when the
// runtime reports the owner destroyed, instead of scanning every record on each destroy.
#pragma once

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/core/object.h"

namespace Engine {

template <class Key>
class OwnerIndex {
public:
    // Files `key` under `owner`; a null owner files nothing.
    void Add(ObjectId owner, Key key) {
        if (owner.generation) map_[Pack(owner)].push_back(key);
    }
    // Takes `key` out again (the record ended on its own).
    void Remove(ObjectId owner, const Key& key) {
        if (!owner.generation) return;
        auto it = map_.find(Pack(owner));
        if (it == map_.end()) return;
        auto& keys = it->second;
        if (auto at = std::find(keys.begin(), keys.end(), key); at != keys.end()) {
            *at = keys.back();
            keys.pop_back();
        }
        if (keys.empty()) map_.erase(it);
    }
    // Every key filed under `owner`, removed from the index.
    std::vector<Key> Take(ObjectId owner) {
        auto it = map_.find(Pack(owner));
        if (it == map_.end()) return {};
        std::vector<Key> keys = std::move(it->second);
        map_.erase(it);
        return keys;
    }
    void Clear() { map_.clear(); }
    bool Empty() const { return map_.empty(); }

private:
    static std::uint64_t Pack(ObjectId id) { return (std::uint64_t{id.index} << 32) | id.generation; }
    std::unordered_map<std::uint64_t, std::vector<Key>> map_;
};

}  // namespace Engine
