#pragma once
// The match controller: opens a match (restores the snapshot), awards medals, shows the
// ranking, serves the match-screen buttons, saves the snapshot, and owns the shared timed
// sequences every component of the game uses.
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/Component.hpp"
#include "engine/Math.hpp"
#include "engine/Object.hpp"
#include "engine/Ref.hpp"
#include "engine/Sequence.hpp"
#include "game/board/BoardBehaviour.hpp"
#include "game/board/MatchEvents.hpp"
#include "rules/Board.hpp"
#include "rules/Events.hpp"
#include "rules/Position.hpp"

namespace quartet {

class MatchListener;
class DiceController;
class PieceController;
class SquareController;
class KeyPress;
struct GameData;

class GameController : public BoardBehaviour<GameController> {
  public:
    using Action = std::function<void()>;

    /// The board as the rules read it (set with the scene).
    std::shared_ptr<const rules::Board> rulesBoard;
    /// The match as it stands on the board, for the rules to decide on.
    rules::Position CurrentPosition() const;
    /// The rule the board's limits follow: the prison rule only offline.
    rules::Rule Rule() const;
    /// Writes what the rules decided into the board's state: the turn, every side's throw
    /// and flags, the ranking, who plays and the traps.
    void Publish(const rules::Position& position);
    /// The board cell of a cell index; nullptr for none.
    SquareController* CellAt(int index) const;
    /// The rules' number of a piece, and the piece of a number.
    int PieceNumber(const PieceController& piece) const;
    PieceController* PieceOf(int number) const;
    /// Shows a move the rules have made: the walk or leap of `piece`, then its captures,
    /// traps and the pass of the turn, each when the walk gets there.
    void ShowMove(PieceController& piece, rules::Position after, rules::Events events);
    /// The rules evaluate the traps of `cell` as it stands, and the board shows them.
    void RetrapCell(SquareController& cell);
    /// Shows a side's finish (its medal), once; the rules have ranked it.
    void ShowFinish(const std::string& color);
    /// The pass of the turn at the end of a play of `mover`: told and saved.
    void ShowTurnPassed(const rules::Event& pass, const std::string& mover);
    /// Whether the finish of `color` has been shown (or was before the match was resumed).
    bool FinishShown(const std::string& color) const;

    engine::Ref<engine::Object> popupWindow;
    engine::Ref<engine::Object> addPlayerWindow;
    engine::Ref<engine::Object> settingsWindow;
    int winCount = 0;
    /// Medals taken from the medal container so far (restored ones included).
    int medalsAwarded = 0;
    int numOfPlayers = 0;
    std::array<engine::Ref<engine::Object>, 4> dancingPlaces;
    engine::Ref<engine::Object> medalContainer;
    engine::Ref<engine::Object> grid;
    engine::Ref<engine::Object> goldMedal, silverMedal, bronzeMedal, noMedal;
    engine::Ref<engine::Object> rankTab;
    engine::Ref<engine::Object> rankingWindow;
    engine::Ref<DiceController> redDice, greenDice, yellowDice, blueDice;
    std::string redPieceSprite = "pawn", greenPieceSprite = "pawn", yellowPieceSprite = "pawn",
                bluePieceSprite = "pawn";
    engine::Ref<engine::Object> signalCircle;
    engine::Ref<engine::Object> stamp;
    engine::Ref<KeyPress> keyPressed;
    /// Who follows the match (online play, advertisements, the scene change), told in
    /// this order; set with the scene.
    std::vector<std::shared_ptr<MatchListener>> listeners;
    /// Listener of the match's events; none in the game.
    std::shared_ptr<MatchEvents> events;

    /// Restores a resumed match, or schedules the first online save.
    void Awake() override;
    /// Screen awake, player count; the listeners are told the match has opened.
    void Start() override;

    /// The die's button handler.
    void OnDiceClick(DiceController& diceController);
    /// Timed sequence: a side has finished; its medal grows and settles.
    engine::Sequence SetWinner(std::string winner);
    /// Shows the winner's dancing place and puts the medal first in it.
    void SetMedalToHome(engine::Object& medal, const std::string& winner);
    /// The stamp and medal spot of a colour; nullptr for other text.
    engine::Object* GetDancingPlace(const std::string& color) const;
    /// The side of a colour; nullptr for other text.
    DiceController* GetDice(const std::string& color) const;
    /// Puts the next medal (silver after the first one awarded, then bronze) in the container.
    void AddNextMedal();
    /// Takes the finished side off the board and shows its pieces on the medal.
    void AddPiecesToMedal(DiceController& dice, engine::Object& medal);
    /// Fills and opens the ranking window.
    void ShowRanking();
    /// Who played `color`, as its panel names them ("You", "Computer", a player's name), else
    /// its colour.
    std::string RankedName(const std::string& color) const;
    /// Button: back to the home scene.
    void Return();
    /// Button: the add-or-remove-side window.
    void AddPlayer();
    /// Button: the settings window.
    void OnSetting();

    /// Rebuilds the board from GameSetting::currentGameData; refuses a bad snapshot whole.
    void PlacePieces();
    /// Writes the snapshot now; `savingSide` is the colour whose action caused it.
    void SaveGameSnapshot(const std::optional<std::string>& savingSide);
    /// The snapshot of the board as it stands; none while a piece is off the board.
    std::optional<GameData> MakeSnapshot() const;
    /// Whether a piece of some side is in the middle of a walk.
    bool AnyPieceWalking() const;

    /// Reports an event to the listener, if there is one (fields built only then).
    template <class Fields>
    void Emit(const std::string& kind, Fields&& fields) {
        if (events) events->OnEvent(kind, nlohmann::ordered_json(fields));
    }
    void Emit(const std::string& kind, nlohmann::ordered_json fields) {
        if (events) events->OnEvent(kind, fields);
    }

    // Shared timed sequences; the caller starts them on one of its own components.
    /// Moves `from` to `to` by at most `speed` per step, optionally setting its scale.
    static engine::Sequence MoveTowards(engine::Ref<engine::Object> from, engine::Vec2 to,
                                        engine::Vec2 scale, float speed, Action action);
    /// Grows `medal` to scale 3.3, then calls `action`.
    static engine::Sequence IncreaseScale(engine::Ref<engine::Object> medal, Action action);
    /// Sets the scale to `start`, shrinks it to `end`, then calls `action`.
    static engine::Sequence DecreaseScale(engine::Ref<engine::Object> transform, engine::Vec2 start,
                                          engine::Vec2 end, Action action);
    /// Waits `delay` seconds, then calls `action`.
    static engine::Sequence DelayCall(Action action, float delay);
    /// Opens or closes `window` with a scale animation.
    static engine::Sequence PopWindow(engine::Ref<engine::Object> window, bool active);

  private:
    std::optional<std::string> ValidateSnapshot(const GameData& data) const;
    void StartAsNew();
    struct WalkShow;
    void ShowNext(const std::shared_ptr<WalkShow>& show);
    void ShowStep(const std::shared_ptr<WalkShow>& show, const rules::Event& step,
                  const std::vector<rules::Event>& leaving);
    void ShowLeap(const std::shared_ptr<WalkShow>& show, const rules::Event& leap);
    void EndWalk(const std::shared_ptr<WalkShow>& show);
    void ShowAfterWalk(PieceController& piece, const rules::Events& events, std::size_t from,
                       bool withTraps);
    void ShowArrival(PieceController& piece);
    void ShowCapture(const rules::Event& capture);
    void ShowTraps(SquareController& cell, const std::vector<rules::Event>& traps);
    /// Tells every listener, in order.
    template <class Call>
    void Tell(Call&& call) {
        for (const auto& listener : listeners) call(*listener);
    }
    int medalsGrowing_ = 0;  // taken from the container, the next not added yet
    std::optional<rules::Position> shownAfter_;  // the position a move being shown ends in
    std::set<std::string> finishesShown_;
};

}  // namespace quartet
