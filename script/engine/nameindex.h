// TNameIndex: name -> first index, keyed by the engine's name hash
// (MakeHash), which identifier tokens carry precomputed, so a lookup from a
// token hashes nothing and compares the full name only on equal hashes.
#pragma once

#include "script/engine/script_utils.h"

#include <QString>
#include <unordered_map>
#include <vector>

namespace tamsel::engine {

class TNameIndex {
public:
    void clear() { map_.clear(); }
    int find(const QString& name, quint32 hash) const {
        auto it = map_.find(hash);
        if (it == map_.end()) return -1;
        for (const Entry& e : it->second)
            if (e.name == name) return e.index;
        return -1;
    }
    int find(const QString& name) const { return find(name, MakeHash(name)); }
    bool contains(const QString& name, quint32 hash) const { return find(name, hash) >= 0; }
    bool contains(const QString& name) const { return find(name) >= 0; }
    // Records the index unless the name is already there: the first registration wins.
    void insert(const QString& name, int index) {
        auto& bucket = map_[MakeHash(name)];
        for (const Entry& e : bucket)
            if (e.name == name) return;
        bucket.push_back({name, index});
    }
    void remove(const QString& name) {
        auto it = map_.find(MakeHash(name));
        if (it == map_.end()) return;
        auto& b = it->second;
        for (size_t i = 0; i < b.size(); ++i)
            if (b[i].name == name) {
                b.erase(b.begin() + qptrdiff(i));
                return;
            }
    }

private:
    struct Entry { QString name; int index; };
    std::unordered_map<quint32, std::vector<Entry>> map_;
};

} // namespace tamsel::engine
