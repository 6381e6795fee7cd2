/*
 * Checks each path before queuing its write, so callers must test Ok() before they commit what
 * Take() returns.
 */
#include "game/online/WriteBatch.hpp"

#include "engine/Log.hpp"

namespace game::online {

void WriteBatch::Add(protocol::MutationKind kind, const std::string& path, protocol::Value fields,
                     std::optional<std::int64_t> ifVersion) {
    std::string why;
    auto where = protocol::Path::Parse(path, &why);
    if (!where || !where->IsDocument()) {
        engine::LogError("Not a document path: \"" + path + "\" " + why);
        // Never reset: later valid writes are still queued.
        ok_ = false;
        return;
    }
    writes_.push_back(protocol::Mutation{kind, std::move(*where), std::move(fields), ifVersion});
}

}  // namespace game::online
