// A side's part in an online match: the listeners of a remote side, the replay of its
// recorded throws and moves, its chat bubble, this user's writes, and the profile panel.
#include "engine/Graphics.hpp"
#include "engine/Log.hpp"
#include "engine/Runtime.hpp"
#include "game/board/DiceController.hpp"
#include "game/board/GameController.hpp"
#include "game/board/GameSetting.hpp"
#include "game/board/PieceController.hpp"
#include "game/board/ProfileController.hpp"
#include "game/online/ChatController.hpp"
#include "game/online/Friends.hpp"
#include "game/online/Utils.hpp"

namespace quartet {

using game::online::ChatData;
using game::online::PlayData;
using game::online::PlayerInfo;
using Side = GameSetting::SideSetting;

namespace {

// Both the listeners and WritePlayList() build their paths here, so a side is read and written
// under the same seat.
std::string SeatPath(const GameSetting& setting, const std::string& color,
                     const std::string& document) {
    return game::online::Utils::SeatPath(setting.currentRoomData.roomId.value_or(""), color,
                                         document);
}

// A list that was never set counts as length 0, so callers can compare progress without testing
// for it first.
std::size_t Length(const auto& list) {
    return list ? list->size() : 0;
}

}  // namespace

// Creates the map and this side's entry when they are absent, so callers can write through the
// reference at once. The lengths of the entry's lists serve as the replay position: with 3 applied
// throws, the next one to replay is index 3.
PlayData& DiceController::AppliedPlayData() {
    auto& datas = gameSetting().currentRoomData.playerDatas;
    if (!datas) datas.emplace();
    return (*datas)[Color()];
}

void DiceController::StartOnlineListeners() {
    auto& online = game().onlineController;
    // The callbacks hold a Ref and test it, because an update may arrive after this die has been
    // destroyed.
    engine::Ref<DiceController> self = this;
    online.ListenForPlayUpdates(SeatPath(gameSetting(), Color(), "playData"),
                                [self](PlayData data) {
                                    if (self) self->HandleOnlinePlay(std::move(data));
                                });
    const auto& infos = gameSetting().currentRoomData.playerInfos;
    // Waits for a player only where the stored record has an empty Uid. A side without a record,
    // or one whose seat is taken, gets no such listener.
    if (infos && infos->contains(Color()) && infos->at(Color()).Uid == "")
        online.ListenForUserInfoUpdates(SeatPath(gameSetting(), Color(), "info"),
                                        [self](PlayerInfo info) {
                                            if (self) self->HandleUserJoined(std::move(info));
                                        });
    online.ListenForChatUpdates<ChatData>(SeatPath(gameSetting(), Color(), "chatData"),
                                          [self](ChatData chat) {
                                              if (self) self->HandleChat(chat);
                                          });
}

void DiceController::TakeStoredPlayData() {
    if (gameSetting().newGame) return;
    PlayData& applied = AppliedPlayData();
    // The full lists must be copied before `keep` below shortens the applied ones. Say the room
    // holds 5 throws and the snapshot counts 3: diceOutcomes and currentPlayData keep all 5, the
    // applied list is cut to 3, and ReplaysRecord() then reports that entries 3 and 4 are still
    // due.
    if (gameSetting().thisUserColor == Color()) {
        diceOutcomes = applied.DiceVals.value_or(std::vector<int>{});
        pieceVals = applied.PieceVals.value_or(std::vector<std::string>{});
        currentPlayData = PlayData{diceOutcomes, pieceVals};
    }
    // The snapshot says how many entries its board had applied: the ones stored beyond are
    // replayed, this user's own included (they were recorded before the device stopped).
    const auto& snapshot = gameSetting().currentGameData;
    const DiceData* saved = snapshot ? snapshot->dM.Find(Color()) : nullptr;
    // A side missing from the snapshot keeps its whole stored list as applied, so only entries
    // beyond that list can replay.
    if (!saved) return;
    auto keep = [&](auto& list, std::optional<int> count, const char* field) {
        if (!count || !list) return;
        if (std::size_t(*count) > list->size())
            engine::LogError("the snapshot counts " + std::to_string(*count) + " " + field +
                             " of " + Color() + ", the room holds " +
                             std::to_string(list->size()));
        // The minimum matters: resizing to a larger count would pad the list with zero throws or
        // empty names. When the snapshot is ahead of the room, the room's length stands.
        list->resize(std::min(list->size(), std::size_t(*count)));
    };
    keep(applied.DiceVals, saved->dV, "DiceVals");
    keep(applied.PieceVals, saved->pV, "PieceVals");
}

// Moves the throw position on by one. GetLabor() relies on this so that a transferred throw is not
// taken from the record again.
void DiceController::CountApplied(int value) {
    auto& applied = AppliedPlayData().DiceVals;
    if (!applied) applied.emplace();
    applied->push_back(value);
}

void DiceController::CountAppliedMove(const std::string& pieceName) {
    auto& applied = AppliedPlayData().PieceVals;
    if (!applied) applied.emplace();
    applied->push_back(pieceName);
}

// A remote side answers true even when everything delivered has been applied, since its next entry
// has yet to arrive. This user's side answers true only until both lists have caught up: with 5 of
// 5 throws but 3 of 4 moves applied, it still replays.
bool DiceController::ReplaysRecord() const {
    if (!gameSetting().IsOnline()) return false;
    if (Driver() == Side::ONLINE) return true;
    // This user's side of a resumed match first replays what it recorded beyond the board.
    if (gameSetting().thisUserColor != Color() || currentPlayData.IsEmpty()) return false;
    const auto& datas = gameSetting().currentRoomData.playerDatas;
    // Looks the entry up instead of calling AppliedPlayData(), which would insert one and cannot
    // be called from a const method.
    const PlayData* applied = datas && datas->contains(Color()) ? &datas->at(Color()) : nullptr;
    const std::size_t throws = applied ? Length(applied->DiceVals) : 0;
    const std::size_t moves = applied ? Length(applied->PieceVals) : 0;
    return throws < Length(currentPlayData.DiceVals) || moves < Length(currentPlayData.PieceVals);
}

// Only stores the document, without touching the board. ApplyOnlineDiceData() and
// ApplyOnlinePieceData() later compare its lists with the applied ones and play the difference.
void DiceController::HandleOnlinePlay(PlayData playData) {
    // Entries are never taken back, so a document that has gone (the room deleted at the
    // match's end, say) keeps what it delivered: the entries not yet applied still replay.
    if (playData.IsEmpty() && !currentPlayData.IsEmpty()) {
        engine::Log("play document of " + Color() + " is gone; keeping its entries");
        return;
    }
    // At the first document of a new match the applied lists are emptied so that replay starts at
    // index 0; entries already in the room's copy would otherwise count as played and be skipped.
    // Later documents must not do this, or the match would replay from its beginning.
    if (gameSetting().newGame && currentPlayData.IsEmpty()) {
        PlayData& applied = AppliedPlayData();
        applied.DiceVals.emplace();
        applied.PieceVals.emplace();
    }
    currentPlayData = std::move(playData);
}

void DiceController::HandleUserJoined(PlayerInfo playerInfo) {
    auto& infos = gameSetting().currentRoomData.playerInfos;
    if (!infos) infos.emplace();
    (*infos)[Color()] = std::move(playerInfo);
    SetProfilePicture();
}

// A waiting entry is asked about again and again, so the last refused text is remembered to log it
// once. The text includes the index, so the same value at a later index is logged anew.
bool DiceController::Replayable(const std::string& entry, bool ok) {
    if (ok) return true;
    if (refusedEntry_ != entry)
        engine::LogError("recorded " + entry + " of " + Color() + " cannot be replayed; waiting");
    refusedEntry_ = entry;
    return false;
}

void DiceController::ApplyOnlineDiceData() {
    // A transferred throw is being played: the next entry belongs to a later throw.
    if (currentPlayData.IsEmpty() || receivedLabour) return;
    // The applied length is the index of the next throw: with 4 applied and 6 delivered, entry 4
    // is played now and entry 5 has to wait for a later call.
    const std::size_t next = Length(AppliedPlayData().DiceVals);
    if (next >= Length(currentPlayData.DiceVals)) return;
    const int value = (*currentPlayData.DiceVals)[next];
    // An entry outside 1 to 6 is neither counted nor skipped, so the throws recorded after it wait
    // as well. Skipping it would shift each later throw against its move.
    if (!Replayable("throw " + std::to_string(next) + " (" + std::to_string(value) + ")",
                    value >= 1 && value <= 6))
        return;
    // The value is handed over through this field before OnClick() runs. Nothing here advances the
    // applied list, so a throw that was not counted is found again at the same index. Clearing the
    // field afterwards keeps a refused value from leaking into a later throw.
    onlineOutcome = value;
    OnClick();
    // A refused throw keeps the entry for the next step.
    if (onlineOutcome != 0) onlineOutcome = 0;
}

// Polls once a second until a recorded move is there, a throw is held and the name matches a
// piece. A replayed move ends the polling, so it has to be started again for the next one.
void DiceController::ApplyOnlinePieceData() {
    if (gameSetting().currentRoomData.IsEmpty()) return;
    PlayData& applied = AppliedPlayData();
    const std::size_t next = Length(applied.PieceVals);
    // A move may be delivered before its throw has been played here; the test for a held throw
    // keeps it back until then.
    if (!currentPlayData.IsEmpty() && next < Length(currentPlayData.PieceVals) && outcome != 0) {
        const std::string& name = (*currentPlayData.PieceVals)[next];
        PieceController* piece = GetPiece(name);
        if (Replayable("move " + std::to_string(next) + " (\"" + name + "\")", piece)) {
            if (!applied.PieceVals) applied.PieceVals.emplace();
            // Counted before the click, so whatever the click sets off already sees this move as
            // applied and cannot pick it a second time.
            applied.PieceVals->push_back(name);
            // Raised only while the click itself runs. Work that the click defers to a later step
            // will find ReplayingMove() false again.
            replayingMove_ = true;
            piece->OnPieceClick();
            replayingMove_ = false;
            return;
        }
    }
    Invoke("ApplyOnlinePieceData", 1.0, [this] { ApplyOnlinePieceData(); });
}

void DiceController::SetOnlineOutcome() {
    const auto& datas = gameSetting().currentRoomData.playerDatas;
    // Without play lists for this side in the room's data, nothing is written.
    if (!datas || !datas->contains(Color())) return;
    WritePlayList("DiceVals", nullptr);
}

void DiceController::WritePlayList(const std::string& field, std::function<void()> done) {
    auto& database = game().onlineController.database;
    // Without a database the call ends here and `done` is not run.
    if (!database) return;
    // A field name other than "DiceVals" selects the piece list.
    const protocol::Value list =
        field == "DiceVals" ? protocol::Value(diceOutcomes) : protocol::Value(pieceVals);
    engine::Ref<DiceController> self = this;
    database->Update(
        SeatPath(gameSetting(), Color(), "playData"), {{field, list}},
        [self, field, done = std::move(done)](services::Status status) {
            // Once the die is gone there is neither a retry nor a call to `done`.
            if (!self) return;
            // The others wait for this entry: a write lost with the connection is made again
            // (with the whole list, so a later one that got through loses nothing).
            if (status && status->code == protocol::codes::kUnavailable) {
                engine::LogError("writing " + field + " failed: " + status->message);
                // The retry builds the list afresh from the member, so it also carries entries
                // added during the wait. The field is part of the timer's name, which keeps throws
                // and moves apart: "WriteDiceVals" and "WritePieceVals".
                return self->Invoke("Write" + field, 1.0, [self, field, done] {
                    if (self) self->WritePlayList(field, done);
                });
            }
            if (status) engine::LogError("writing " + field + " refused: " + status->message);
            // Also runs after a write refused for another reason; only an unavailable service
            // postpones it.
            if (done) done();
        });
}

// Tries the sources from cheapest to dearest: this user's own photo, the cache, then a download.
// HandleUserJoined() calls it again once a seat has a new record.
void DiceController::SetProfilePicture() {
    if (!profileController) return;
    const auto& infos = gameSetting().currentRoomData.playerInfos;
    if (!infos || !infos->contains(Color())) return;
    const PlayerInfo& info = infos->at(Color());
    const std::string name = info.Name.value_or("");
    profileController->SetName(name.empty() ? "Searching..." : name);
    const std::string id = info.FacebookId.value_or("");
    // Without an id there is nothing to look a photo up by, so only the name has been updated.
    if (id.empty()) return;
    if (id == game().authentication.FacebookId) {
        engine::Log("Setting my photo");
        return profileController->SetPicture(game().userData.photo);
    }
    const auto& photos = game().onlineController.playerPhotos;
    // An entry without bytes still counts as found: the avatar is shown and no further download
    // starts.
    if (auto cached = photos.find(id); cached != photos.end()) {
        engine::Log("Setting existing photo");
        return ShowPhoto(cached->second.value_or(""));
    }
    engine::Log("Setting non existing photo");
    engine::Ref<DiceController> self = this;
    StartSequence(game::online::GetPhoto(game(), id, [self, id](std::string bytes) {
        if (!self) return;
        auto& game = self->game();
        // The id is compared again when the bytes arrive, since the sign-in may have changed
        // during the download. It decides whether they are kept as the user's own photo or in the
        // cache.
        if (id == game.authentication.FacebookId)
            game.userData.photo = std::make_shared<const std::string>(bytes);
        else
            game.onlineController.playerPhotos[id] = bytes;
        self->ShowPhoto(bytes);
    }));
}

void DiceController::ShowPhoto(const std::string& bytes) {
    // No picture (none yet, or one that failed and was logged): the person avatar stays.
    if (!profileController) return;
    profileController->SetPicture(bytes.empty() ? nullptr
                                                : std::make_shared<const std::string>(bytes));
}

void DiceController::HandleChat(const ChatData& chat) {
    engine::Object* bubble =
        profileController ? profileController->object().Find("chatBubble") : nullptr;
    // The text sits on the bubble's first child, so a bubble without children has nowhere to show
    // a message.
    if (!bubble || bubble->childCount() == 0) return;
    const std::string message = chat.Message.value_or("");
    const bool blank = message.find_first_not_of(" \t\r\n") == std::string::npos;
    // A blank message or switched-off chat leaves the bubble as it is, including one still showing
    // an earlier message.
    if (blank || !ChatController::ChatOn(runtime().settings())) return;
    if (auto* text = bubble->GetChild(0).GetComponent<engine::Text>()) text->text = message;
    bubble->SetActive(true);
    // Each message hides the bubble three seconds after it came, whatever came since.
    engine::Ref<engine::Object> shown = bubble;
    // With messages at 0 s and 2 s, the first timer hides the bubble at 3 s and the second at 5 s.
    StartSequence(GameController::DelayCall(
        [shown] {
            if (shown) shown->SetActive(false);
        },
        3.f));
}

void DiceController::OnDestroy() {
    // The pending replay captures a plain `this`, unlike the write retry, so it must not fire
    // after the die has gone.
    CancelInvoke("ApplyOnlinePieceData");
}

}  // namespace quartet
