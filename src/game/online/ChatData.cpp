/*
 * Converts a chat record to and from document fields; an unset message is written as null and
 * reads back as unset.
 */
#include "game/online/ChatData.hpp"

#include "game/online/DocumentFields.hpp"

namespace game::online {

Value ChatData::ToDocument() const {
    return Value{{"Message", StringValue(Message)}};
}

ChatData ChatData::FromDocument(const Value& doc) {
    return ChatData{ReadString(doc, "Message")};
}

}  // namespace game::online
