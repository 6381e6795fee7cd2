/*
 * Keeps a per-thread chain of clone contexts, linked through previous_, so that Refs copied while
 * one is active are recorded and later pointed at the copies.
 */
#include "engine/Ref.hpp"

#include <algorithm>

namespace engine {
namespace {
thread_local CloneContext* current = nullptr;
}

CloneContext::CloneContext() : previous_(current) {
    current = this;
}
CloneContext::~CloneContext() {
    current = previous_;
}
CloneContext* CloneContext::Current() {
    return current;
}

void CloneContext::Forget(RefBase* ref) {
    auto it = std::find(refs_.rbegin(), refs_.rend(), ref);
    // A reverse iterator's base is one element further on, so the base of the next one is the
    // element found.
    if (it != refs_.rend()) refs_.erase(std::next(it).base());
}

void CloneContext::Remap() {
    // Remapping assigns Refs; nothing new must be recorded meanwhile.
    current = previous_;
    for (RefBase* ref : refs_) {
        auto it = map_.find(ref->Target());
        if (it != map_.end()) ref->Reset(it->second);
    }
    refs_.clear();
    current = this;
}

}  // namespace engine
