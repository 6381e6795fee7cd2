#pragma once
// What the board keeps for one world beside its scene tree: the match settings, the turn,
// the match flags and the board as the rules read it. In the game it is part of the world's
// GameState; a world that is only a board has it alone.
#include <memory>
#include <string>

#include "engine/Object.hpp"
#include "engine/Ref.hpp"
#include "engine/Runtime.hpp"
#include "game/board/GameSetting.hpp"
#include "rules/Board.hpp"

namespace quartet {

class BoardState : public engine::WorldState {
  public:
    /// The settings of the current match; the rule is read from the world's settings store.
    explicit BoardState(engine::Runtime& runtime);

    /// The board state of one world.
    static BoardState& Of(engine::Runtime& runtime) { return runtime.State<BoardState>(); }

    /// GameSetting: mode, rule, sides, ranking and the snapshot a match resumes from.
    GameSetting gameSetting;
    /// DiceController's turn state.
    struct DiceTurn {
        /// Colour of the side on turn; "" when none.
        std::string turn = "red";
        /// Colour that gets the turn at the next pass without an extra turn; "" when none.
        std::string nextTurn;
    } diceController;
    /// GameController's flags.
    struct MatchFlags {
        /// True while a move, grow or shrink sequence runs; blocks throws.
        bool animating = false;
        /// True from the start of a match until it ends.
        bool onGame = false;
    } gameController;
    /// The StackedPiecesSelector currently shown, if any.
    struct Selector {
        engine::Ref<engine::Object> instance;
    } stackedPiecesSelector;
    /// The board of the match scene as the rules read it; saved matches are checked on it.
    std::shared_ptr<const rules::Board> rulesBoard;

    /// Clears the board's part of a match for the next one: the ranking, the animation
    /// flag, the sides, the snapshot and the turn.
    void ResetMatch();
};

}  // namespace quartet
