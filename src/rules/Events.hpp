#pragma once
// What a throw or a move did, in the order it happened, for the board to show and for tools
// to count. The rules have already applied all of it when the list is handed out.
#include <cstdint>
#include <vector>

#include "rules/Color.hpp"

namespace quartet::rules {

enum class EventKind : std::uint8_t {
    Throw,      // side threw `value` (`flag`: handed over to it)
    Step,       // piece stepped from cell `from` to cell `to`
    Leap,       // piece leapt from `from` to `to` (out of a yard or a prison)
    Capture,    // piece was captured on `from` by `other` and sent to the prison `to`
    Trap,       // piece was trapped on star cell `from` (`flag`: it was trapped before)
    Arrive,     // piece reached its final cell `to`
    Finish,     // side finished, `value` = its rank (1 = first)
    ExtraTurn,  // side earned another throw
    Pass,       // the turn passed; `side` is the side now on turn (none: `flag` false)
    Handover,   // side handed its throw `value` to `other`'s side
    Lost,       // side's throw `value` was lost (`flag`: the side throws again)
    Over,       // the match is over
};

struct Event {
    EventKind kind;
    Color side = Color::Red;
    std::int8_t piece = -1;
    std::int8_t other = -1;  // capturer piece, or the receiving side's index
    std::int16_t from = -1;
    std::int16_t to = -1;
    std::int8_t value = 0;
    bool flag = false;
    friend bool operator==(const Event&, const Event&) = default;
};

using Events = std::vector<Event>;

}  // namespace quartet::rules
