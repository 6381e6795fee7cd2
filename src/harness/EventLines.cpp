/*
 * Turns one rules event into one JSON object, or into nothing for kinds without a line. The
 * event's fields change meaning with its kind, so each case picks and names the ones it needs; the
 * board only supplies piece names. Keys print in the order written here, because ordered_json
 * keeps insertion order.
 */
#include "harness/EventLines.hpp"

#include <string>

namespace quartet {
namespace {

using Json = nlohmann::ordered_json;
using rules::EventKind;

std::string Name(rules::Color c) {
    return std::string(rules::ColorName(c));
}

}  // namespace

std::optional<Json> EventLine(const rules::Event& e, const rules::Board& b) {
    const auto piece = [&](int number) { return b.PieceName(number); };
    Json line;
    switch (e.kind) {
        case EventKind::Throw:
            line = {{"event", "throw"}, {"side", Name(e.side)}, {"value", e.value},
                    {"transferred", e.flag}};
            break;
        case EventKind::Step:
        case EventKind::Leap:
            line = {{"event", e.kind == EventKind::Step ? "step" : "leap"},
                    {"piece", piece(e.piece)}, {"from", e.from}, {"to", e.to}};
            break;
        // `piece` is the one taken and `other` the piece that took it.
        case EventKind::Capture:
            line = {{"event", "capture"}, {"piece", piece(e.piece)}, {"by", piece(e.other)},
                    {"cell", e.from}, {"prison", e.to}};
            break;
        case EventKind::Trap:
            line = {{"event", "trap"}, {"piece", piece(e.piece)}, {"cell", e.from}};
            break;
        case EventKind::Pass:
            // The "side" key stays even when the flag is unset, with an empty string as its value.
            line = {{"event", "turn"}, {"side", e.flag ? Name(e.side) : ""}};
            break;
        case EventKind::ExtraTurn:
            line = {{"event", "extraTurn"}, {"side", Name(e.side)}};
            break;
        // Here `other` holds a colour, not a piece number as in a capture, hence the cast.
        case EventKind::Handover:
            line = {{"event", "transfer"}, {"from", Name(e.side)},
                    {"to", Name(rules::Color(e.other))}, {"value", e.value}};
            break;
        case EventKind::Finish:
            line = {{"event", "medal"}, {"side", Name(e.side)}, {"rank", e.value}};
            break;
        // A newly added kind also ends here, without a line, until it gets its own case.
        default:
            return std::nullopt;
    }
    return line;
}

}  // namespace quartet
