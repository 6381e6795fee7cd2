#pragma once
// The components one frame hook visits, in the order they registered. A component turns its
// visits off while it has nothing to do and on again without losing its place, so a pass
// costs what the wanted components cost, not what every registered one would.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

class Component;

class FrameList {
  public:
    /// `slot` is the member of Component that keeps its place in this list.
    explicit FrameList(std::size_t Component::*slot) : slot_(slot) {}

    /// Adds `component` at the end, wanted.
    void Add(Component& component);
    /// Takes `component` out; its place stays empty until Compact.
    void Remove(Component& component);
    bool Contains(const Component& component) const;
    /// Turns the visits of `component` on or off; ignored when it is not in the list.
    void SetWanted(Component& component, bool wanted);
    bool IsWanted(const Component& component) const;
    /// Closes the places of removed components.
    void Compact();

    /// Calls `visit` on each wanted component that was in the list when the pass began, in
    /// list order. One wanted during the pass is visited in it when its place is still ahead.
    template <class F>
    void Visit(F&& visit) {
        const std::size_t count = items_.size();
        for (std::size_t word = 0; word * 64 < count; ++word) {
            const std::size_t bits = count - word * 64;
            const std::uint64_t inPass = bits >= 64 ? ~std::uint64_t{0} : (1ull << bits) - 1;
            std::uint64_t behind = 0;  // places of this word already passed
            for (;;) {
                const std::uint64_t ahead = wanted_[word] & inPass & ~behind;
                if (!ahead) break;
                const int bit = std::countr_zero(ahead);
                behind = bit == 63 ? ~std::uint64_t{0} : (2ull << bit) - 1;
                visit(*items_[word * 64 + std::size_t(bit)]);
            }
        }
    }

  private:
    void SetBit(std::size_t index, bool on);

    std::size_t Component::*slot_;
    std::vector<Component*> items_;      // nullptr: a removed component's place
    std::vector<std::uint64_t> wanted_;  // one bit per place
    bool holes_ = false;
};

}  // namespace engine
