#pragma once
// One headless match on the rules alone: no scene, no frames. Sides are seated and driven as
// the drawn match drives them: the computer by its rules, persons through the same taps a
// player makes. Its clock adds up what the board would take to show each throw and move.
#include <functional>
#include <optional>
#include <string>

#include "engine/Random.hpp"
#include "harness/MatchRunner.hpp"
#include "rules/Board.hpp"
#include "rules/Events.hpp"
#include "rules/Position.hpp"
#include "rules/Snapshot.hpp"

namespace quartet {

/// The piece a person on `side` moves with its held throw, through the taps a player makes:
/// the game presses the cell of a move that cannot matter; otherwise the player picks as the
/// computer would, by tapping the piece's cell and, offered a choice there, its half.
std::optional<int> PersonsPiece(const rules::Position& position, const rules::Board& board,
                                rules::Color side);

class ModelMatch {
  public:
    ModelMatch(const rules::Board& board, const MatchSetup& setup);

    /// Plays one throw of the side on turn with its move; false once the match has ended or
    /// cannot go on.
    bool Turn();
    bool Ended() const { return position_.Over(); }
    const rules::Position& Position() const { return position_; }
    /// The snapshot the match would save now.
    GameData Snapshot() const;
    MatchResult Result() const;
    /// Called with the snapshot after each pass of the turn.
    std::function<void(const std::string&)> onPass;

  private:
    void Apply(const rules::Events& events);

    const rules::Board& board_;
    MatchSetup setup_;
    rules::Position position_;
    rules::Seats seats_;
    engine::Random random_;
    std::array<bool, rules::kSides> person_{};
    int throws_ = 0, captures_ = 0, transfers_ = 0;
    double seconds_ = 0;
    bool stuck_ = false;
};

/// The rules' board of the board file `path` (empty: the shipped board), read and checked
/// once per process; nullptr when it is refused.
const rules::Board* SharedBoard(const std::string& path);

/// Plays a whole match on the rules; the board file of `setup` (or the shipped one) is read
/// and checked once per process.
MatchResult PlayModelMatch(const MatchSetup& setup,
                           std::function<void(const std::string&)> onPass = {});

}  // namespace quartet
