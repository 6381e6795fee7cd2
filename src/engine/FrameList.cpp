/*
 * Keeps components in registration order, with a parallel bitset holding one wanted bit per place.
 * Each component stores its own place in the member slot_ points to, so lookups need no search.
 * Remove leaves a null place behind, and places stay valid until Compact renumbers them.
 */
#include "engine/FrameList.hpp"

#include "engine/Component.hpp"

namespace engine {

void FrameList::SetBit(std::size_t index, bool on) {
    const std::uint64_t mask = 1ull << (index % 64);
    if (on)
        wanted_[index / 64] |= mask;
    else
        wanted_[index / 64] &= ~mask;
}

void FrameList::Add(Component& component) {
    component.*slot_ = items_.size();
    items_.push_back(&component);
    // The 65th item finds 1 * 64 < 65 and adds a second word.
    if (wanted_.size() * 64 < items_.size()) wanted_.push_back(0);
    SetBit(items_.size() - 1, true);
}

bool FrameList::Contains(const Component& component) const {
    const std::size_t slot = component.*slot_;
    // The stored place can be stale after a removal, so the entry must also point back.
    return slot < items_.size() && items_[slot] == &component;
}

void FrameList::Remove(Component& component) {
    if (!Contains(component)) return;
    const std::size_t slot = component.*slot_;
    items_[slot] = nullptr;
    SetBit(slot, false);
    holes_ = true;
}

void FrameList::SetWanted(Component& component, bool wanted) {
    if (Contains(component)) SetBit(component.*slot_, wanted);
}

bool FrameList::IsWanted(const Component& component) const {
    if (!Contains(component)) return false;
    const std::size_t slot = component.*slot_;
    return (wanted_[slot / 64] >> (slot % 64)) & 1;
}

void FrameList::Compact() {
    if (!holes_) return;
    std::vector<Component*> items;
    std::vector<bool> wanted;
    for (Component* c : items_)
        if (c) {
            // IsWanted reads the old places, so this must precede the renumbering below.
            wanted.push_back(IsWanted(*c));
            items.push_back(c);
        }
    items_ = std::move(items);
    wanted_.assign((items_.size() + 63) / 64, 0);
    for (std::size_t i = 0; i < items_.size(); ++i) {
        items_[i]->*slot_ = i;
        SetBit(i, wanted[i]);
    }
    holes_ = false;
}

}  // namespace engine
