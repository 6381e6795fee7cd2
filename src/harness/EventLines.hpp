#pragma once
// The rules' events as the JSON lines the match tools print: the same kinds and fields the drawn
// match reports to its listener ("throw", "step", "leap", "capture", "trap", "turn",
// "extraTurn", "transfer", "medal").
#include <optional>

#include <nlohmann/json.hpp>

#include "rules/Board.hpp"
#include "rules/Events.hpp"

namespace quartet {

/// The line of `event`; none for an event the board only shows (a lost throw, the end).
std::optional<nlohmann::ordered_json> EventLine(const rules::Event& event, const rules::Board& b);

}  // namespace quartet
