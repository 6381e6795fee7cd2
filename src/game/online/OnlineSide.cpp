/*
 * Connects one side's die to the play document of its seat, in both directions. For this user's
 * side, throws and moves are counted as applied, appended to full lists and written out whole. For
 * a side that replays, currentPlayData holds what was recorded and the room's copy holds what this
 * board has applied, so the length of the applied list is the index of the next entry to play.
 * Awake must run first, as it registers the record, starts the listeners and, in a resumed match,
 * sets both lists.
 */
#include "game/online/OnlineSide.hpp"

#include <algorithm>
#include <utility>

#include "engine/Log.hpp"
#include "engine/Runtime.hpp"
#include "game/board/DiceController.hpp"
#include "game/board/GameSetting.hpp"
#include "game/board/PieceController.hpp"
#include "game/board/SideDriver.hpp"
#include "game/online/PlayLists.hpp"
#include "game/online/SideProfile.hpp"
#include "game/online/Utils.hpp"
#include "game/online/records/ChatData.hpp"

namespace quartet {

using game::online::ChatData;
using game::online::PlayData;
using game::online::PlayerInfo;
using Side = GameSetting::SideSetting;

namespace {

// A missing list counts as length 0, so replay starts at entry 0 whether the list is absent or
// empty.
std::size_t Length(const auto& list) {
    return list ? list->size() : 0;
}

// A side replaying its record: throws and moves arrive through the play document.
class Remote : public SideDriver {
  public:
    void OnMayThrow(DiceController& dice) const override {
        if (OnlineSide* side = OnlineSide::Of(dice)) side->ApplyOnlineDiceData();
    }
    void ChoosePiece(DiceController& dice) const override {
        if (OnlineSide* side = OnlineSide::Of(dice)) side->ApplyOnlinePieceData();
    }
};

}  // namespace

OnlineSide* OnlineSide::Of(const DiceController& dice) {
    return dice.object().GetComponent<OnlineSide>();
}

DiceController& OnlineSide::Dice() const {
    return *object().GetComponent<DiceController>();
}

const std::string& OnlineSide::Color() const {
    return object().tag();
}

std::string OnlineSide::SeatPath(const std::string& document) const {
    return game::online::Utils::SeatPath(game().currentRoomData.roomId.value_or(""),
                                         Color(), document);
}

const SideDriver& OnlineSide::Replayer() const {
    // One driver serves every side, because it has no state and finds the OnlineSide from the die
    // on each call.
    static const Remote remote;
    return remote;
}

void OnlineSide::Awake() {
    DiceController& dice = Dice();
    // The record is set before the early return, so a die outside an online match has one too;
    // ReplaysRecord answers false there.
    dice.record = this;
    if (!gameSetting().IsPlaying(Color()) || !gameSetting().IsOnline()) return;
    if (dice.Driver() == Side::ONLINE) StartOnlineListeners();
    TakeStoredPlayData();
    if (SideProfile* profile = SideProfile::Of(dice)) profile->SetProfilePicture();
}

void OnlineSide::OnDestroy() {
    // The die is released only if it still points to this side, so a record set by someone else
    // stays in place.
    if (auto* dice = object().GetComponent<DiceController>(); dice && dice->record == this)
        dice->record = nullptr;
    awaitingMove_ = false;
    game().onlineController.DestroyPlayListeners();
}

PlayData& OnlineSide::AppliedPlayData() {
    return game::online::AppliedPlay(game(), Color());
}

std::pair<int, int> OnlineSide::AppliedCounts() {
    const PlayData& applied = AppliedPlayData();
    return {int(Length(applied.DiceVals)), int(Length(applied.PieceVals))};
}

void OnlineSide::StartOnlineListeners() {
    auto& online = game().onlineController;
    // Callbacks can arrive after the component is gone, so each tests self before using it.
    engine::Ref<OnlineSide> self = this;
    online.ListenForPlayUpdates(SeatPath("playData"), [self](PlayData data) {
        if (self) self->HandleOnlinePlay(std::move(data));
    });
    const auto& infos = game().currentRoomData.playerInfos;
    if (infos && infos->contains(Color()) && infos->at(Color()).Uid == "")
        online.ListenForUserInfoUpdates(SeatPath("info"), [self](PlayerInfo info) {
            if (self) self->HandleUserJoined(std::move(info));
        });
    online.ListenForChatUpdates<ChatData>(SeatPath("chatData"), [self](ChatData chat) {
        if (!self) return;
        if (SideProfile* profile = SideProfile::Of(self->Dice())) profile->HandleChat(chat);
    });
}

void OnlineSide::TakeStoredPlayData() {
    if (gameSetting().newGame) return;
    PlayData& applied = AppliedPlayData();
    if (gameSetting().thisUserColor == Color()) {
        // These copies must be taken before keep shortens the applied lists. With 5 throws stored
        // and 3 applied in the snapshot, diceOutcomes and currentPlayData keep 5 while the applied
        // list drops to 3; entries 3 and 4 are then replayed, and the next write still carries all
        // 5.
        diceOutcomes = applied.DiceVals.value_or(std::vector<int>{});
        pieceVals = applied.PieceVals.value_or(std::vector<std::string>{});
        currentPlayData = PlayData{diceOutcomes, pieceVals};
    }
    // The snapshot says how many entries its board had applied: the ones stored beyond are
    // replayed, this user's own included (they were recorded before the device stopped).
    const auto& snapshot = gameSetting().currentGameData;
    const DiceData* saved = snapshot ? snapshot->sides.Find(Color()) : nullptr;
    if (!saved) return;
    // Shortens a list and never lengthens it: a count of 7 against 5 stored entries is logged and
    // leaves 5. Without a count or a list nothing changes.
    auto keep = [&](auto& list, std::optional<int> count, const char* field) {
        if (!count || !list) return;
        if (std::size_t(*count) > list->size())
            engine::LogError("the snapshot counts " + std::to_string(*count) + " " + field +
                             " of " + Color() + ", the room holds " +
                             std::to_string(list->size()));
        list->resize(std::min(list->size(), std::size_t(*count)));
    };
    keep(applied.DiceVals, saved->appliedThrows, "DiceVals");
    keep(applied.PieceVals, saved->appliedMoves, "PieceVals");
}

void OnlineSide::CountApplied(int value) {
    auto& applied = AppliedPlayData().DiceVals;
    if (!applied) applied.emplace();
    applied->push_back(value);
}

void OnlineSide::CountAppliedMove(const std::string& pieceName) {
    auto& applied = AppliedPlayData().PieceVals;
    if (!applied) applied.emplace();
    applied->push_back(pieceName);
}

// The throw goes into the applied list as well as the written one, but not into currentPlayData.
// After 5 replayed throws a new one makes 6 applied against 5 recorded, so ReplaysRecord stays
// false and the side does not replay its own fresh throw.
void OnlineSide::RecordThrow(int value) {
    CountApplied(value);
    diceOutcomes.push_back(value);
    SetOnlineOutcome();
}

// The callback given here runs once the write has succeeded or been refused for good; while
// retries go on it waits.
void OnlineSide::RecordMove(const std::string& pieceName, std::function<void()> written) {
    CountAppliedMove(pieceName);
    pieceVals.push_back(pieceName);
    WritePlayList("PieceVals", std::move(written));
}

bool OnlineSide::ReplaysRecord() const {
    if (!gameSetting().IsOnline()) return false;
    if (Dice().Driver() == Side::ONLINE) return true;
    // This user's side of a resumed match first replays what it recorded beyond the board.
    if (gameSetting().thisUserColor != Color() || currentPlayData.IsEmpty()) return false;
    // Looks the entry up by hand because AppliedPlayData would create a missing one, and this
    // query must not change the room.
    const auto& datas = game().currentRoomData.playerDatas;
    const PlayData* applied = datas && datas->contains(Color()) ? &datas->at(Color()) : nullptr;
    const std::size_t throws = applied ? Length(applied->DiceVals) : 0;
    const std::size_t moves = applied ? Length(applied->PieceVals) : 0;
    return throws < Length(currentPlayData.DiceVals) || moves < Length(currentPlayData.PieceVals);
}

// When the delivery is not taken, awaitingMove_ stays set for a later one. Otherwise the flag is
// cleared before the call, since ApplyOnlinePieceData sets it again if the move is still missing.
void OnlineSide::HandleOnlinePlay(PlayData playData) {
    if (!game::online::TakeDeliveredPlay(game(), Color(), currentPlayData, std::move(playData)))
        return;
    // The piece the side waits for is moved as soon as its name arrives.
    if (std::exchange(awaitingMove_, false)) ApplyOnlinePieceData();
}

void OnlineSide::HandleUserJoined(PlayerInfo playerInfo) {
    auto& infos = game().currentRoomData.playerInfos;
    if (!infos) infos.emplace();
    (*infos)[Color()] = std::move(playerInfo);
    if (SideProfile* profile = SideProfile::Of(Dice())) profile->SetProfilePicture();
}

// The same entry is tried again and again while it blocks the side, so it is logged only when it
// differs from the last one refused. The text holds index and value, so a changed value at the
// same index is logged anew.
bool OnlineSide::Replayable(const std::string& entry, bool ok) {
    if (ok) return true;
    if (refusedEntry_ != entry)
        engine::LogError("recorded " + entry + " of " + Color() + " cannot be replayed; waiting");
    refusedEntry_ = entry;
    return false;
}

void OnlineSide::ApplyOnlineDiceData() {
    DiceController& dice = Dice();
    // A transferred throw is being played: the next entry belongs to a later throw.
    if (currentPlayData.IsEmpty() || dice.receivedLabour) return;
    // With 2 throws applied, the entry at index 2 is next; if the document holds only 2, there is
    // nothing to play yet.
    const std::size_t next = Length(AppliedPlayData().DiceVals);
    if (next >= Length(currentPlayData.DiceVals)) return;
    const int value = (*currentPlayData.DiceVals)[next];
    if (!Replayable("throw " + std::to_string(next) + " (" + std::to_string(value) + ")",
                    value >= 1 && value <= 6))
        return;
    // The recorded value must be in place before the click, which stands in for the player's own.
    // Only 1 to 6 gets this far, so 0 is free to mean no value.
    dice.onlineOutcome = value;
    dice.OnClick();
    // A refused throw keeps the entry for the next step.
    if (dice.onlineOutcome != 0) dice.onlineOutcome = 0;
}

void OnlineSide::ApplyOnlinePieceData() {
    if (game().currentRoomData.IsEmpty()) return;
    DiceController& dice = Dice();
    PlayData& applied = AppliedPlayData();
    const std::size_t next = Length(applied.PieceVals);
    // A move is replayed only while the die holds an outcome, as it spends the throw before it. An
    // unknown piece name is logged by Replayable and falls through to waiting.
    if (!currentPlayData.IsEmpty() && next < Length(currentPlayData.PieceVals) &&
        dice.GetOutcome() != 0) {
        const std::string& name = (*currentPlayData.PieceVals)[next];
        PieceController* piece = dice.GetPiece(name);
        if (Replayable("move " + std::to_string(next) + " (\"" + name + "\")", piece)) {
            // The move is counted before the click, so code run by the click that reads
            // AppliedCounts already includes it. The flag is raised just for the click, letting
            // ReplayingMove tell a replayed move from one the player makes.
            if (!applied.PieceVals) applied.PieceVals.emplace();
            applied.PieceVals->push_back(name);
            replayingMove_ = true;
            piece->OnPieceClick();
            replayingMove_ = false;
            return;
        }
    }
    awaitingMove_ = true;
}

void OnlineSide::SetOnlineOutcome() {
    const auto& datas = game().currentRoomData.playerDatas;
    // RecordThrow has already created this entry through CountApplied, so the check only stops a
    // direct call for a side the room holds no lists for.
    if (!datas || !datas->contains(Color())) return;
    WritePlayList("DiceVals", nullptr);
}

void OnlineSide::TellRefusedMove() {
    auto& state = game();
    // Once per room: every later entry of the match is refused alike.
    if (!state.toldRefusedMoves.insert(state.currentRoomData.roomId.value_or("")).second) return;
    state.pendingToasts.push_back(Tr(kMoveRefused));
}

void OnlineSide::WritePlayList(const std::string& field, std::function<void()> done) {
    // The list is built from the members on every attempt. If the write of throw 4 fails and throw
    // 5 is recorded before the retry, the retry sends all 5, so it cannot put back a shorter list.
    const protocol::Value list =
        field == "DiceVals" ? protocol::Value(diceOutcomes) : protocol::Value(pieceVals);
    engine::Ref<OnlineSide> self = this;
    game::online::WritePlayList(
        game(), Color(), field, list,
        [self, field, done = std::move(done)](const game::online::PlayWriteEnd& end) {
            if (!self) return;
            if (end.retryIn)
                return self->Invoke("Write" + field, *end.retryIn, [self, field, done] {
                    if (self) self->WritePlayList(field, done);
                });
            if (end.refused) self->TellRefusedMove();
            if (done) done();
        });
}

}  // namespace quartet
