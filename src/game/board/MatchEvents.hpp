#pragma once
// Receives the events of a match (throws, steps, captures, sounds ...) for tools that print
// or check them. The match only reports; nothing it does depends on a listener.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace quartet {

class MatchEvents {
  public:
    virtual ~MatchEvents() = default;
    /// One event: its kind and its fields.
    virtual void OnEvent(const std::string& kind, const nlohmann::ordered_json& fields) = 0;
    /// A snapshot was written, caused by `savingSide` (none: no side).
    virtual void OnSnapshot(const std::optional<std::string>& /*savingSide*/,
                            const std::string& /*text*/) {}
};

}  // namespace quartet
