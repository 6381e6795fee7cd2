/*
 * Converts the record to and from document fields; both directions must keep using the same two
 * keys, "Name" and "Code".
 */
#include "game/online/records/VersionData.hpp"

#include "game/online/records/DocumentFields.hpp"

namespace game::online {

Value VersionData::ToDocument() const {
    return Value{{"Name", StringValue(Name)}, {"Code", Code}};
}

VersionData VersionData::FromDocument(const Value& doc) {
    return VersionData{ReadString(doc, "Name"), ReadInt(doc, "Code")};
}

}  // namespace game::online
