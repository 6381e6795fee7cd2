/*
 * Maps the message to one document field; unset is written as null, and anything but a string
 * reads back unset.
 */
#include "game/online/records/ChatData.hpp"

#include "game/online/records/DocumentFields.hpp"

namespace game::online {

Value ChatData::ToDocument() const {
    return Value{{"Message", StringValue(Message)}};
}

ChatData ChatData::FromDocument(const Value& doc) {
    return ChatData{ReadString(doc, "Message")};
}

}  // namespace game::online
