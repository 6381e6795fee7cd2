/*
 * Converts a player record to and from four string fields. Unset members are written as null
 * rather than left out, and read back as unset.
 */
#include "game/online/records/PlayerInfo.hpp"

#include "game/online/records/DocumentFields.hpp"

namespace game::online {

Value PlayerInfo::ToDocument() const {
    return Value{{"Color", StringValue(Color)},
                 {"Uid", StringValue(Uid)},
                 {"FacebookId", StringValue(FacebookId)},
                 {"Name", StringValue(Name)}};
}

PlayerInfo PlayerInfo::FromDocument(const Value& doc) {
    return PlayerInfo{ReadString(doc, "Color"), ReadString(doc, "Uid"),
                      ReadString(doc, "FacebookId"), ReadString(doc, "Name")};
}

}  // namespace game::online
