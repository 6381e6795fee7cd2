// The online half of a match card: it follows its room live, names the opponent with a
// photo, tells whose turn it is, and opens the room read back with its seats.
#include <memory>

#include "engine/Graphics.hpp"
#include "engine/Log.hpp"
#include "engine/Runtime.hpp"
#include "engine/Widgets.hpp"
#include "game/SceneController.hpp"
#include "game/board/GameSetting.hpp"
#include "game/home/ActiveGameCard.hpp"
#include "game/home/HomeController.hpp"
#include "game/home/NeumorphText.hpp"
#include "game/home/RoomParams.hpp"
#include "game/online/Friends.hpp"
#include "game/online/Rooms.hpp"
#include "game/text/Translation.hpp"

namespace quartet {
namespace {

// Kept as source text and translated in NotOpened, when it is shown.
constexpr const char* kNotOpened = TrNoop("This match could not be opened.");

bool Listed(const std::vector<std::string>& list, const std::string& id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

}  // namespace

// Runs for the first record and, through Refresh, for each later update. The opponent is chosen
// before the photo and the texts, because both read opponentInfo.
void ActiveGameCard::SetData(const game::online::RoomData& room) {
    std::string error;
    // A missing or unreadable snapshot becomes an empty GameData, so the card is still drawn.
    gameData = GameData::FromJson(room.GameData.value_or("{}"), error).value_or(GameData{});
    if (!error.empty()) engine::LogError("Room " + room.roomId.value_or("") + ": " + error);
    // The first record is kept whole. Later ones replace only the snapshot, so the seats and the
    // room id stay as first received.
    if (roomData.IsEmpty())
        roomData = room;
    else
        roomData.GameData = room.GameData;
    roomId = roomData.roomId;
    ChooseOpponent();
    SetPhoto();
    SetContent();
}

void ActiveGameCard::ChooseOpponent() {
    const auto& user = game().authentication.user;
    if (!roomData.playerInfos || !user) return;
    // Skips this user's seat. The other seat on turn wins and ends the loop; if none is on turn,
    // the last one visited stays.
    for (const auto& [colour, info] : *roomData.playerInfos) {
        if (info.Uid == user->uid) continue;
        opponentInfo = info;
        if (gameData.turn != colour) continue;
        // SetOnlineContent compares the name with defaultName, both to translate it and to show
        // "Waiting for player".
        if (opponentInfo.Name.value_or("").empty()) opponentInfo.Name = defaultName;
        return;
    }
}

void ActiveGameCard::SetPhoto() {
    const std::string id = opponentInfo.FacebookId.value_or("");
    // The same opponent comes with every update; an id already shown or awaited is not fetched
    // again.
    if (id.empty() || id == photoId_) return;
    photoId_ = id;
    engine::Ref<ActiveGameCard> self = this;
    // The picture may arrive after the card is gone or the opponent has changed. Comparing the id
    // drops a late picture of the previous opponent.
    StartSequence(game::online::AwaitPhoto(runtime(), id, [self, id](auto picture) {
        if (self && self->photoId_ == id && self->avatarImg)
            self->avatarImg->picture = std::move(picture);
    }));
}

void ActiveGameCard::SetOnlineContent() {
    // Keeps the card to one listener: Active covers the wait for the first update, and `listening`
    // the time after it.
    if (!listening && !listener.Active() && roomId) {
        engine::Ref<ActiveGameCard> self = this;
        listener = game::online::ListenForRoomUpdates(game(), "allPlayRooms/" + *roomId,
                                                      [self](game::online::RoomData update) {
                                                          if (self) self->Refresh(update);
                                                      });
    }
    const std::string opponentName = opponentInfo.Name.value_or("");
    const std::string shownName = opponentName == defaultName ? Tr(defaultName) : opponentName;
    // The order matters. A finished match is told before any turn, and a listed challenge shows as
    // new only while it is not the opponent's turn. Whatever is left counts as the player's own
    // turn.
    if (roomData.State == game::online::RoomData::OVER || gameData.turn == "") {
        SetTurn(Tr("Results are in!"), RESULTS_BLUE, nullptr);
    } else if (gameData.turn && gameData.turn == opponentInfo.Color) {
        SetTurn(Fill(Tr("{0}'s turn"), {shownName}), std::nullopt, nullptr);
    } else if (Listed(game().onlineController.challenges, roomId.value_or(""))) {
        SetTurn(Tr("New Challenge"), GO_GREEN, &greenRecordSprite);
    } else {
        SetTurn(Tr("Your turn"), GO_GREEN, &blueRecordSprite);
    }
    if (modeText)
        modeText->text = opponentName == defaultName ? Tr("Waiting for player")
                                                     : Fill(Tr("You VS {0}"), {opponentName});
}

// An absent signal or background leaves the present one in place, so on the opponent's turn only
// the text changes.
void ActiveGameCard::SetTurn(const std::string& text, std::optional<engine::Color> signal,
                             const Background* background) {
    if (turnText) turnText->SetText(text);
    if (signal && turnSignal) turnSignal->color = *signal;
    if (background && card) {
        card->sprite = background->sprite;
        card->color = background->tint;
    }
}

void ActiveGameCard::Refresh(const game::online::RoomData& update) {
    // Set before SetData, which leads back to SetOnlineContent and its listener check. An empty
    // update counts as delivered too, but changes nothing on the card.
    listening = true;
    if (update.IsEmpty()) return;
    SetData(update);
    // The room updated last comes first among the cards.
    object().SetAsFirstSibling();
}

void ActiveGameCard::OpenRoom() {
    engine::Ref<ActiveGameCard> self = this;
    // The id is captured on its own, because the log line needs it when the card no longer exists.
    ReadRoomToPlay(game(), roomData, [self, id = *roomId](game::online::RoomData room, int mode) {
        if (!self) {
            engine::Log("Room " + id + " arrived after its card closed; not opened");
            return;
        }
        // A room gone meanwhile (or out of reach) leaves nothing to resume: the card stays
        // as it is, says so, and can be tapped again.
        if (room.IsEmpty()) {
            engine::LogError("Room " + self->roomId.value_or("") + " is gone; nothing to open");
            return self->NotOpened();
        }
        engine::Log("Set Room Data");
        // Has to come before the next line, which copies the snapshot back from the settings, and
        // before the scene changes.
        SetRoomParams(self->game(), std::move(room), mode, false);
        self->gameData = self->gameSetting().currentGameData.value_or(GameData{});
        SceneController::MoveSceneScript(self->runtime(), SceneController::GAME_SCENE);
    });
}

void ActiveGameCard::NotOpened() {
    // Lifts the block set in OnClick; without this the card would ignore taps after one failed
    // attempt.
    if (auto* button = object().GetComponent<engine::Button>()) button->interactable = true;
    engine::Object* canvas = runtime().Find("Canvas");
    if (auto* home = canvas ? canvas->GetComponent<HomeController>() : nullptr)
        home->Tell(Tr(kNotOpened));
}

void ActiveGameCard::OnDestroy() {
    // A local card starts no listener and has nothing to stop.
    if (!listener.Active()) return;
    listener.Stop();
    engine::Log("Listener has been stopped");
}

}  // namespace quartet
