// The online half of the home screen: the user's room list and its cards, and new friends
// and random matches made or joined before the match scene opens.
#include <algorithm>
#include <deque>
#include <utility>

#include "engine/Log.hpp"
#include "engine/Runtime.hpp"
#include "engine/Widgets.hpp"
#include "game/SceneController.hpp"
#include "game/home/ActiveGameCard.hpp"
#include "game/home/HomeController.hpp"
#include "game/home/RoomParams.hpp"
#include "game/online/PushedRooms.hpp"
#include "game/online/Rooms.hpp"
#include "game/text/Translation.hpp"

namespace quartet {
namespace {

// Only marked for translation here; RoomReady passes it through Tr when the toast is shown.
constexpr const char* kRoomFailed = TrNoop("The match could not be set up.\nPlease try again.");

// Finds the button by object name on each call; a scene without that object, or an object without
// a Button, is left alone.
void SetPlayButton(engine::Runtime& runtime, bool interactable) {
    engine::Object* play = runtime.Find("PlayBtn");
    if (auto* button = play ? play->GetComponent<engine::Button>() : nullptr)
        button->interactable = interactable;
}

// Null for a child that carries no card, so each caller tests the result before using it.
ActiveGameCard* CardOf(engine::Object& child) {
    return child.GetComponent<ActiveGameCard>();
}

}  // namespace

void HomeController::StartRoomList() {
    const auto& user = game().authentication.user;
    if (!runtime().network().Reachable() || !user) return;
    game().gameController.onGame = false;
    // PlayFriends invites everybody in this map, so a selection left from an earlier visit would
    // be invited too.
    game().friendsSelectDialog.checkedUsers.clear();
    // The callback tests this reference first, so a listing that arrives once the home screen is
    // gone does nothing.
    engine::Ref<HomeController> self = this;
    game::online::GetMyPlayRooms(game(), "users/" + user->uid + "/myRooms", [self] {
        if (self) self->OnRoomsListed();
    });
}

void HomeController::OnRoomsListed() {
    roomsListed_ = true;
    // Reads and clears the flag in one step: a waiting random play goes on once, and a later call
    // with nobody waiting ends here.
    if (!std::exchange(randomWaiting_, false)) return;
    SetBusy(false);
    SetActiveCards();  // the user's waiting room is opened from its card
    // roomsListed_ is already true, so this call gets past the wait at the top of PlayRandom.
    PlayRandom();
}

void HomeController::OnDestroy() {
    game::online::DestroyRoomListeners(game());
}

void HomeController::SetActiveCards() {
    // Without a signed-in user an earlier user's rooms are not shown.
    if (!game().authentication.user || !activeGamesParent) return;
    auto& rooms = game().onlineController.myPlayRooms;
    // A room counts as shown when a card has the same room id; children without a card and cards
    // without a room id are passed over.
    auto shown = [&](const game::online::RoomData& room) {
        for (auto& child : activeGamesParent->children())
            if (auto* card = CardOf(*child); card && card->roomId && card->roomId == room.roomId)
                return true;
        return false;
    };
    // This runs every frame, so the sort below is reached only when some room lacks a card; an
    // empty list also ends here.
    if (std::all_of(rooms.begin(), rooms.end(), shown)) return;
    // Sorts the shared list itself, oldest first, so new cards are added in that order. A
    // timestamp that can't be read counts as 0: times 300, unreadable and 100 come out as
    // unreadable, 100, 300. Equal times keep their order.
    std::stable_sort(rooms.begin(), rooms.end(), [](const auto& a, const auto& b) {
        return protocol::TimestampMicros(a.Timestamp).value_or(0) <
               protocol::TimestampMicros(b.Timestamp).value_or(0);
    });
    for (const auto& room : rooms)
        if (!shown(room)) AddActiveOnlineCard(room);
}

void HomeController::AddActiveOnlineCard(const game::online::RoomData& roomData) {
    // When no card object can be made the room stays without a card, and the next SetActiveCards
    // tries it again.
    if (ActiveGameCard* card = AddCardObject()) card->SetData(roomData);
}

// The stored choice stays in the settings until a card with that id exists, so calls made before
// the room is listed lose nothing.
void HomeController::OpenChosenRoom() {
    using game::online::kPlayRoom;
    auto& settings = runtime().settings();
    if (!activeGamesParent || !settings.HasKey(kPlayRoom)) return;
    const std::string chosen = settings.GetString(kPlayRoom);
    for (auto& child : activeGamesParent->children())
        if (auto* card = CardOf(*child); card && card->roomId == chosen) {
            // Deleted before the tap, so a later call can't open the same room again.
            settings.DeleteKey(kPlayRoom);
            card->OnClick();
            return;
        }
}

// Two empty ids compare equal, so the room passed in needs an id; otherwise a card without one
// would be tapped. PlayRandom checks this before it calls.
void HomeController::PlayAtRoom(const game::online::RoomData& roomData) {
    if (!activeGamesParent) return;
    for (auto& child : activeGamesParent->children())
        if (auto* card = CardOf(*child); card && card->roomId == roomData.roomId) {
            card->OnClick();
            return;
        }
}

void HomeController::PlayRandom() {
    // Without the user's rooms a waiting one of theirs would go unseen and a second be made.
    if (!roomsListed_) {
        // Only notes the request and shows the screen as busy; OnRoomsListed clears both and calls
        // this method again.
        randomWaiting_ = true;
        SetBusy(true);
        return;
    }
    const game::online::RoomData waiting = game::online::GetWaitingRoom(game());
    // A room of the user's that is still waiting is reused through its card, and JoinRoom is
    // called only when there is none.
    if (waiting.roomId && !waiting.IsEmpty()) {
        engine::Log("Trying to play a found room data");
        PlayAtRoom(waiting);
        return;
    }
    engine::Log("Trying to play a new room data");
    // Stays busy until RoomReady, which ends both this path and that of PlayFriends, whether or
    // not a room was obtained.
    SetBusy(true);
    engine::Ref<HomeController> self = this;
    game::online::JoinRoom(game(), gameSetting().GetNumOfPlayers(), [self](bool ready) {
        if (self) self->RoomReady(ready);
    });
}

void HomeController::PlayFriends() {
    engine::Log("Playing friends game");
    SetBusy(true);
    std::deque<game::online::PlayerInfo> friends;
    for (const auto& [id, info] : game().friendsSelectDialog.checkedUsers) friends.push_back(info);
    engine::Log("Going to Create room");
    engine::Ref<HomeController> self = this;
    // The number of seats comes from the match settings, not from how many friends were checked.
    game::online::CreateRoom(game(), gameSetting().GetNumOfPlayers(), std::move(friends),
                             [self](bool ready) {
                                 if (self) self->RoomReady(ready);
                             });
}

void HomeController::SetBusy(bool busy) {
    SetPlayButton(runtime(), !busy);
    if (activityIndicator) activityIndicator->SetActive(busy);
}

void HomeController::RoomReady(bool ready) {
    // Cleared before the result is looked at, so after a failure the play button works again.
    SetBusy(false);
    if (!ready) {
        Tell(Tr(kRoomFailed));
        return;
    }
    // The room made or joined says who plays: its seats, this user's among them.
    SetRoomParams(game(), game().currentRoomData, gameSetting().mode, true);
    // The scene changes only after SetRoomParams has filled the settings and the first turn that
    // the match starts from.
    SceneController::MoveSceneScript(runtime(), SceneController::GAME_SCENE);
}

}  // namespace quartet
