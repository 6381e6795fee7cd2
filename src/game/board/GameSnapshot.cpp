// Saving the match snapshot and rebuilding the board from one.
#include <algorithm>
#include <limits>
#include <map>
#include <set>

#include "engine/Log.hpp"
#include "engine/Runtime.hpp"
#include "game/board/DiceController.hpp"
#include "game/board/GameController.hpp"
#include "rules/GameData.hpp"
#include "game/board/GameSetting.hpp"
#include "game/board/PieceController.hpp"
#include "game/board/SquareController.hpp"
#include "game/online/RoomEnd.hpp"
#include "rules/Snapshot.hpp"

namespace quartet {
namespace {

using Side = GameSetting::SideSetting;

bool IsTurnText(const std::optional<std::string>& t) {
    return !t || t->empty() || GameSetting::IsColor(*t);
}

// The cell a saved index names: the grid child itself, or the first child of a grid slot.
SquareController* CellAt(engine::Object& grid, int index) {
    if (index < 0 || std::size_t(index) >= grid.childCount()) return nullptr;
    engine::Object& slot = grid.GetChild(std::size_t(index));
    if (auto* cell = slot.GetComponent<SquareController>()) return cell;
    if (slot.childCount() == 0) return nullptr;
    return slot.GetChild(0).GetComponent<SquareController>();
}

// The signal circle and the trap overlay are passing marks of a cell: they come and go and
// move with every evaluation, so stacking positions are counted without them and a saved
// position restores to the same place whatever marks showed when it was written.
bool IsPassingMark(const engine::Object& child, const std::string& signalName) {
    return child.name() == signalName || child.name() == "trap";
}

int StackPosition(const engine::Object& piece, const std::string& signalName) {
    int position = 0;
    for (const auto& child : piece.parent()->children()) {
        if (child.get() == &piece) return position;
        if (!IsPassingMark(*child, signalName)) ++position;
    }
    return position;
}

// Stacks the cell's pieces in the order of their saved stacking positions, above the cell's
// other children (passing marks first). Only the order of the positions counts, so a
// snapshot that numbered every child of the cell restores the same stack as one that
// numbered the stack alone; pieces without a saved position keep their order, on top.
void Arrange(SquareController& cell, const GameData& data, const std::string& signalName) {
    struct Piece {
        engine::Object* object;
        int saved;
    };
    std::vector<engine::Object*> marks, others;
    std::vector<Piece> pieces;
    for (const auto& child : cell.object().children()) {
        if (IsPassingMark(*child, signalName)) {
            marks.push_back(child.get());
            continue;
        }
        const DiceData* side = data.dM.Find(child->tag());
        const PieceData* saved = side ? side->pM.Find(child->name()) : nullptr;
        if (saved)
            pieces.push_back({child.get(), saved->p});
        else if (GameSetting::IsColor(child->tag()))
            pieces.push_back({child.get(), std::numeric_limits<int>::max()});
        else
            others.push_back(child.get());
    }
    std::stable_sort(pieces.begin(), pieces.end(),
                     [](const Piece& a, const Piece& b) { return a.saved < b.saved; });
    int index = 0;
    for (engine::Object* mark : marks) mark->SetSiblingIndex(index++);
    for (engine::Object* other : others) other->SetSiblingIndex(index++);
    for (const Piece& piece : pieces) piece.object->SetSiblingIndex(index++);
}

}  // namespace

bool GameController::AnyPieceWalking() const {
    for (const auto& color : GameSetting::colors)
        if (const DiceController* side = GetDice(color); side && !side->ChildHasPlayed())
            return true;
    return false;
}

std::optional<GameData> GameController::MakeSnapshot() const {
    const bool online = gameSetting().IsOnline();
    GameData data;
    data.md = gameSetting().mode;
    data.t = game().diceController.turn;
    data.nT = game().diceController.nextTurn;
    data.tUC = gameSetting().thisUserColor;
    data.rL = gameSetting().rankingList;
    const std::string signalName = signalCircle ? signalCircle->name() : "";
    for (const auto& color : GameSetting::colors) {
        if (!gameSetting().IsPlaying(color)) continue;
        if (!online && gameSetting().IsRanked(color)) continue;
        DiceController* side = GetDice(color);
        if (!side) return std::nullopt;
        DiceData d;
        d.iP = gameSetting().playingMap[color];
        d.c = color;
        d.o = side->outcome;
        d.hET = side->extraTurn;
        if (side->outcome > 0) d.hO = side->receivedLabour;
        d.md = online ? -1 : gameSetting().sideSetting.modeMap[color];
        if (online) {
            const auto& applied = side->AppliedPlayData();
            d.dV = int(applied.DiceVals ? applied.DiceVals->size() : 0);
            d.pV = int(applied.PieceVals ? applied.PieceVals->size() : 0);
        }
        for (int i = 0; i < 4; ++i) {
            PieceController* piece = side->GetPiece(i);
            SquareController* cell = piece ? piece->Cell() : nullptr;
            if (!cell) return std::nullopt;
            const std::string& name = piece->object().name();
            d.pM[name] = PieceData{name, cell->myIndex, StackPosition(piece->object(), signalName),
                                   piece->outcome};
        }
        data.dM[color] = std::move(d);
    }
    return data;
}

void GameController::SaveGameSnapshot(const std::optional<std::string>& savingSide) {
    engine::Log(std::string("SaveGameSnapshot onGame ") +
                (game().gameController.onGame ? "True" : "False"));
    const bool online = gameSetting().IsOnline();
    if (savingSide && online && gameSetting().sideSetting.modeMap[*savingSide] != Side::LOCAL)
        return;
    engine::Log("Game snapshot saved");
    if (savingSide && !game().gameController.onGame) return;
    // A board in the middle of a walk cannot be resumed (the walk is not part of it); the
    // snapshot at the walk's end, with the move counted, follows.
    if (online && AnyPieceWalking()) return;
    const auto snapshot = MakeSnapshot();
    if (!snapshot) return;
    const GameData& data = *snapshot;
    const std::string text = data.ToJson();
    engine::Log("GameDataJson to save: " + text);
    gameSetting().currentGameData = data;
    if (online) {
        engine::Log("Current game State: " + std::to_string(gameSetting().currentRoomData.State));
        game::online::UpdateRoomGameData(game(), text);
    } else {
        runtime().settings().SetString(GameSetting::SnapshotKey(gameSetting().mode), text);
    }
    if (events) events->OnSnapshot(savingSide, text);
}

std::optional<std::string> GameController::ValidateSnapshot(const GameData& data) const {
    if (data.md < 0 || data.md > 3) return "mode " + std::to_string(data.md) + " is not a mode";
    if (!IsTurnText(data.t)) return "turn \"" + *data.t + "\" is not a colour";
    if (!IsTurnText(data.nT)) return "next turn \"" + *data.nT + "\" is not a colour";
    if (data.tUC && !GameSetting::IsColor(*data.tUC))
        return "user colour \"" + *data.tUC + "\" is not a colour";
    if (!grid || !rulesBoard) return std::string("the board has no grid");
    std::string error;
    if (!rules::FromSnapshot(data, *rulesBoard, rules::Rule::Classic, error)) return error;
    return std::nullopt;
}

void GameController::StartAsNew() {
    gameSetting().currentGameData = std::nullopt;
    gameSetting().rankingList = {};
    game().diceController.nextTurn = "";
    game().diceController.turn = "";
    for (const auto& color : GameSetting::colors)
        if (gameSetting().IsPlaying(color)) {
            game().diceController.turn = color;
            break;
        }
}

void GameController::PlacePieces() {
    if (!gameSetting().currentGameData) return;
    const auto& room = gameSetting().currentRoomData;
    const bool noRoom = room.IsEmpty();
    const bool over = room.State == game::online::RoomData::OVER;
    if (!noRoom && over) {
        engine::Log("Showing ranking");
        ShowRanking();
        game::online::CloseFinishedRoom(game());
        return;
    }
    engine::Log(std::string("Could not show ranking because: ") + (noRoom ? "True" : "False") +
                " " + (over ? "True" : "False"));
    const GameData data = *gameSetting().currentGameData;
    if (auto error = ValidateSnapshot(data)) {
        engine::LogError("Refusing saved match: " + *error +
                         "; the match starts as new. Saved text: " + data.ToJson());
        StartAsNew();
        return;
    }
    const engine::Ref<engine::Object> medals[] = {goldMedal, silverMedal, bronzeMedal};
    for (std::size_t i = 0; i < data.rL.size() && i < 3; ++i) {
        if (!medals[i]) break;
        engine::Object& medal = engine::Instantiate(*medals[i], nullptr);
        medal.SetActive(true);
        medal.SetLocalScale({3.3f, 3.3f, 0});
        SetMedalToHome(medal, data.rL[i]);
        medal.SetLocalPosition({-5, -47, 0});
        if (DiceController* dice = GetDice(data.rL[i])) AddPiecesToMedal(*dice, medal);
    }
    // The medal waiting in the container is the one the next finisher gets.
    winCount = int(std::min<std::size_t>(data.rL.size(), 3));
    medalsAwarded = winCount;
    if (winCount > 0 && medalContainer && medalContainer->childCount() > 0) {
        medalContainer->GetChild(0).Destroy();
        medalContainer->GetChild(0).SetParent(nullptr, false);
        AddNextMedal();
    }
    DiceController* remembered = nullptr;
    const DiceData* rememberedSide = nullptr;
    for (const auto& [color, side] : data.dM) {
        DiceController* dice = GetDice(color);
        for (const auto& [name, piece] : side.pM) {
            PieceController* pc = dice->GetPiece(name);
            SquareController* cell = CellAt(*grid, piece.pI);
            cell->SpawnChild(pc->object());
            Arrange(*cell, data, signalCircle ? signalCircle->name() : "");
            cell->PositionChildren();
            cell->CatchChildren();
            cell->TrapChildren();
        }
        dice->extraTurn = side.hET;
        if (side.o >= 1) {
            remembered = dice;
            rememberedSide = &side;
        }
    }
    if (remembered) {
        remembered->restoredOutcome = rememberedSide->o;
        // A handed-over throw stays one, which is never handed on again. Older snapshots do
        // not say: there it is the throw of the side on turn while a next turn is pending.
        remembered->receivedLabour = rememberedSide->hO.value_or(
            !game().diceController.nextTurn.empty() &&
            remembered->Color() == game().diceController.turn);
        remembered->OnClick();
    }
}

}  // namespace quartet
