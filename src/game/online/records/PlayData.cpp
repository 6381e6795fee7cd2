/*
 * Converts throws and moved pieces to and from document fields, keeping an unset list (null) apart
 * from an empty one (an empty array).
 */
#include "game/online/records/PlayData.hpp"

#include "game/online/records/DocumentFields.hpp"

namespace game::online {

Value PlayData::ToDocument() const {
    return Value{{"DiceVals", DiceVals ? Value(*DiceVals) : Value(nullptr)},
                 {"PieceVals", PieceVals ? Value(*PieceVals) : Value(nullptr)}};
}

PlayData PlayData::FromDocument(const Value& doc) {
    return PlayData{ReadIntList(doc, "DiceVals"), ReadStringList(doc, "PieceVals")};
}

}  // namespace game::online
