/*
 * Judges a write by its own path and fields, so a merge that leaves out Challenge is no
 * invitation.
 */
#include "protocol/Push.hpp"

namespace protocol {

bool IsChallengeWrite(const Mutation& m) {
    const auto& s = m.path.Segments();
    if (m.kind == MutationKind::Delete) return false;
    if (s.size() != 4 || s[0] != "users" || s[2] != "myRooms") return false;
    auto it = m.fields.find("Challenge");
    return it != m.fields.end() && it->is_boolean() && it->get<bool>();
}

}  // namespace protocol
