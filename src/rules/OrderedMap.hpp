#pragma once
// A small map that keeps its keys in insertion order, as the match settings and the snapshot
// walk their entries in the order they were added.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace quartet {

template <class V>
class OrderedMap {
  public:
    using Entry = std::pair<std::string, V>;

    /// The value under `key`, inserted at the end (default value) when absent.
    V& operator[](const std::string& key) {
        if (V* v = Find(key)) return *v;
        entries_.emplace_back(key, V{});
        return entries_.back().second;
    }
    /// The value under `key`, or nullptr.
    V* Find(const std::string& key) {
        auto it = std::find_if(entries_.begin(), entries_.end(),
                               [&](const Entry& e) { return e.first == key; });
        return it == entries_.end() ? nullptr : &it->second;
    }
    const V* Find(const std::string& key) const { return const_cast<OrderedMap*>(this)->Find(key); }
    bool Contains(const std::string& key) const { return Find(key) != nullptr; }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    void clear() { entries_.clear(); }
    /// Removes the entry under `key`, if any.
    void Erase(const std::string& key) {
        std::erase_if(entries_, [&](const Entry& e) { return e.first == key; });
    }
    auto begin() { return entries_.begin(); }
    auto end() { return entries_.end(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }
    friend bool operator==(const OrderedMap&, const OrderedMap&) = default;

  private:
    std::vector<Entry> entries_;
};

}  // namespace quartet
