#pragma once
// The match controller: opens a match (restores the snapshot), awards medals, shows the
// ranking, serves the match-screen buttons, saves the snapshot, and owns the shared timed
// sequences every component of the game uses.
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/Component.hpp"
#include "engine/Math.hpp"
#include "engine/Object.hpp"
#include "engine/Ref.hpp"
#include "engine/Sequence.hpp"
#include "game/GameBehaviour.hpp"
#include "game/board/MatchEvents.hpp"
#include "rules/Board.hpp"
#include "rules/Position.hpp"

namespace quartet {

class AdDisplayer;
class DiceController;
class KeyPress;
struct GameData;

class GameController : public GameBehaviour<GameController> {
  public:
    using Action = std::function<void()>;

    /// The board as the rules read it (set with the scene).
    std::shared_ptr<const rules::Board> rulesBoard;
    /// The match as it stands on the board, for the rules to decide on.
    rules::Position CurrentPosition() const;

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
    /// The advertisement placer, found at start as the object "AdDisplayer"; none without.
    engine::Ref<AdDisplayer> adDisplayer;
    /// Listener of the match's events; none in the game.
    std::shared_ptr<MatchEvents> events;

    /// Restores a resumed match, or schedules the first online save.
    void Awake() override;
    /// Advertisements, screen awake, player count, the online fee.
    void Start() override;
    void OnDestroy() override;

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
    /// Appends a finished colour to the ranking; none appends every colour still playing.
    void SetRanking(const std::optional<std::string>& winner);
    /// Fills and opens the ranking window.
    void ShowRanking();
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
    int medalsGrowing_ = 0;  // taken from the container, the next not added yet
};

}  // namespace quartet
