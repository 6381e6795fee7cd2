// Saving the match snapshot and rebuilding the board from one.
#include <algorithm>
#include <set>
#include <tuple>

#include "engine/Log.hpp"
#include "engine/Runtime.hpp"
#include "game/board/DiceController.hpp"
#include "game/board/GameController.hpp"
#include "game/board/GameSetting.hpp"
#include "game/board/PieceController.hpp"
#include "game/board/SideRecord.hpp"
#include "game/board/SquareController.hpp"
#include "game/board/MatchListener.hpp"
#include "rules/GameData.hpp"
#include "rules/Snapshot.hpp"

namespace quartet {
namespace {

using Side = GameSetting::SideSetting;

// Absent and empty both pass as "nobody's turn"; StartAsNew itself writes an empty next turn.
bool IsTurnText(const std::optional<std::string>& t) {
    return !t || t->empty() || GameSetting::IsColor(*t);
}

}  // namespace

// A side counts as walking while its ChildHasPlayed is false; a colour without a side is skipped.
bool GameController::AnyPieceWalking() const {
    for (const auto& color : GameSetting::colors)
        if (const DiceController* side = GetDice(color); side && !side->ChildHasPlayed())
            return true;
    return false;
}

// Gathers what the position lacks (mode, user colour, drivers and online counts) into seats and
// lets the rules build the snapshot. It is all or nothing: one missing side, piece or cell gives
// none, so a half-built board is never written over a good save.
std::optional<GameData> GameController::MakeSnapshot() const {
    if (!rulesBoard) return std::nullopt;
    const bool online = gameSetting().IsOnline();
    rules::Seats seats;
    seats.mode = gameSetting().mode;
    seats.userColor = gameSetting().thisUserColor;
    seats.online = online;
    for (rules::Color c : rules::kColors) {
        const DiceController* side = GetDice(std::string(rules::ColorName(c)));
        if (!side) return std::nullopt;
        for (int k = 0; k < rules::kPiecesPerSide; ++k)
            if (!side->GetPiece(k) || !side->GetPiece(k)->Cell()) return std::nullopt;
        const std::size_t i = std::size_t(rules::Index(c));
        // A colour without a driver entry keeps the default that Seats starts with.
        if (const int* driver = gameSetting().sideSetting.modeMap.Find(side->Color()))
            seats.drivers[i] = *driver;
        // The applied throw and move counts are filled in only online, and only for a side that
        // has a record.
        if (!online || !side->record) continue;
        std::tie(seats.appliedThrows[i], seats.appliedMoves[i]) = side->record->AppliedCounts();
    }
    return rules::ToSnapshot(CurrentPosition(), *rulesBoard, seats);
}

void GameController::SaveGameSnapshot(const std::optional<std::string>& savingSide) {
    engine::LogDebug(std::string("SaveGameSnapshot onGame ") +
                (board().gameController.onGame ? "True" : "False"));
    const bool online = gameSetting().IsOnline();
    // Online, a save caused by a side is made only on the device where that side is LOCAL. A save
    // without a side passes this check and the onGame check below.
    if (savingSide && online && gameSetting().sideSetting.modeMap[*savingSide] != Side::LOCAL)
        return;
    engine::LogDebug("Game snapshot saved");
    if (savingSide && !board().gameController.onGame) return;
    // A board in the middle of a walk cannot be resumed (the walk is not part of it); the
    // snapshot at the walk's end, with the move counted, follows.
    if (online && AnyPieceWalking()) return;
    const auto snapshot = MakeSnapshot();
    if (!snapshot) return;
    const GameData& data = *snapshot;
    const std::string text = data.ToJson();
    engine::LogDebug("GameDataJson to save: " + text);
    // Kept in memory as well as sent or stored, so a scene opened again from this setting resumes
    // from the latest save.
    gameSetting().currentGameData = data;
    if (online) {
        Tell([&](MatchListener& l) { l.OnOnlineSnapshot(*this, text); });
    } else {
        // Each offline mode has its own key, so mode 1 writes "gameData1" and leaves the save of
        // mode 0 alone.
        runtime().settings().SetString(GameSetting::SnapshotKey(gameSetting().mode), text);
    }
    if (events) events->OnSnapshot(savingSide, text);
}

// Returns the reason for refusal, or none when the snapshot is usable. It changes nothing on the
// board, which lets PlacePieces refuse before the first medal or piece is placed.
std::optional<std::string> GameController::ValidateSnapshot(const GameData& data) const {
    if (data.mode < 0 || data.mode > 3) return "mode " + std::to_string(data.mode) + " is not a mode";
    // Reading the text here is sound because IsTurnText accepts an absent turn, so only a present
    // one can fail.
    if (!IsTurnText(data.turn)) return "turn \"" + *data.turn + "\" is not a colour";
    if (!IsTurnText(data.nextTurn)) return "next turn \"" + *data.nextTurn + "\" is not a colour";
    if (data.thisUserColor && !GameSetting::IsColor(*data.thisUserColor))
        return "user colour \"" + *data.thisUserColor + "\" is not a colour";
    if (!grid || !rulesBoard) return std::string("the board has no grid");
    std::string error;
    if (!rules::FromSnapshot(data, *rulesBoard, rules::Rule::Classic, error)) return error;
    return std::nullopt;
}

// Clears the saved match and the ranking, then gives the turn to the first playing colour in table
// order: with red out and green in, green starts. Who plays is left as set.
void GameController::StartAsNew() {
    gameSetting().currentGameData = std::nullopt;
    gameSetting().rankingList = {};
    board().diceController.nextTurn = "";
    board().diceController.turn = "";
    for (const auto& color : GameSetting::colors)
        if (gameSetting().IsPlaying(color)) {
            board().diceController.turn = color;
            break;
        }
}

// Restores in a fixed order: listeners may close the match, the snapshot is checked, medals and
// ranking come back, pieces are stacked, the position is published, and last a held throw is
// replayed.
void GameController::PlacePieces() {
    if (!gameSetting().currentGameData) return;
    for (const auto& listener : listeners)
        if (listener->ClosesResumedMatch(*this)) return;
    // A copy, so that a save replacing currentGameData during the restore cannot change what is
    // being read.
    const GameData data = *gameSetting().currentGameData;
    if (auto error = ValidateSnapshot(data)) {
        engine::LogError("Refusing saved match: " + *error +
                         "; the match starts as new. Saved text: " + data.ToJson());
        StartAsNew();
        return;
    }
    const engine::Ref<engine::Object> medals[] = {goldMedal, silverMedal, bronzeMedal};
    // The ranking index picks the medal: 0 gold, 1 silver, 2 bronze. A fourth ranked side gets
    // none here.
    for (std::size_t i = 0; i < data.ranking.size() && i < 3; ++i) {
        if (!medals[i]) break;
        engine::Object& medal = engine::Instantiate(*medals[i], nullptr);
        medal.SetActive(true);
        medal.SetLocalScale({3.3f, 3.3f, 0});
        SetMedalToHome(medal, data.ranking[i]);
        medal.SetLocalPosition({-5, -47, 0});
        if (DiceController* dice = GetDice(data.ranking[i])) AddPiecesToMedal(*dice, medal);
    }
    // The medal waiting in the container is the one the next finisher gets.
    winCount = int(std::min<std::size_t>(data.ranking.size(), 3));
    // Set before AddNextMedal, which goes by the number already awarded.
    medalsAwarded = winCount;
    if (winCount > 0 && medalContainer && medalContainer->childCount() > 0) {
        medalContainer->GetChild(0).Destroy();
        // Detached at once so that the old medal no longer counts as the container's child when
        // the next one is added.
        medalContainer->GetChild(0).SetParent(nullptr, false);
        AddNextMedal();
    }
    std::string error;
    rules::Position restored = *rules::FromSnapshot(data, *rulesBoard, Rule(), error);
    // Stacked bottom first, each piece arriving on top of the ones below it.
    std::vector<int> order;
    for (int i = 0; i < rules::kPieces; ++i) order.push_back(i);
    // Sorts by place within the cell; equal places keep piece order. If piece 5 has place 0 and
    // piece 2 has place 1, piece 5 is spawned first and lies below.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return restored.PlaceOf(a) < restored.PlaceOf(b);
    });
    // A set, so a cell holding several pieces is arranged once, after all of them have arrived.
    std::set<SquareController*> touched;
    for (int i : order)
        if (PieceController* piece = PieceOf(i))
            if (SquareController* cell = CellAt(restored.CellOf(i))) {
                cell->SpawnChild(piece->object());
                touched.insert(cell);
            }
    // Marks restored finishes as shown, so that ShowFinish does not award their medals a second
    // time.
    for (const auto& color : data.ranking) finishesShown_.insert(color);
    // The held throw is played again, without a roll.
    std::optional<rules::Color> holder;
    int held = 0;
    bool handedOver = false;
    for (rules::Color c : rules::kColors)
        if (rules::SideState& s = restored.Side(c); s.held > 0) {
            holder = c;
            // Takes the throw out of the position before it is published, since the click below
            // plays it. A held 6 is published as 0 and handed to the die as 6; leaving it in would
            // present the same throw twice.
            held = std::exchange(s.held, std::int8_t(0));
            handedOver = s.handedOver;
            s.tries = 0;
        }
    Publish(restored);
    for (SquareController* cell : touched) {
        cell->PositionChildren();
        cell->TrapChildren();
    }
    // Without a held throw the restore ends here, and the side on turn has yet to roll.
    if (!holder) return;
    DiceController* dice = GetDice(std::string(rules::ColorName(*holder)));
    // The outcome and the handed-over flag must be on the die before OnClick, which starts the
    // play.
    dice->restoredOutcome = held;
    dice->receivedLabour = handedOver;
    dice->OnClick();
}

}  // namespace quartet
