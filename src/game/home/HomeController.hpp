#pragma once
// The home screen on "Canvas": the choice of mode, players and colour, the saved-match
// cards, the settings window; fills the match settings and opens the match scene.
#include <optional>
#include <string>
#include <vector>

#include "engine/Component.hpp"
#include "engine/Ref.hpp"
#include "game/GameBehaviour.hpp"
#include "game/online/records/RoomData.hpp"
#include "rules/GameData.hpp"

namespace engine {
class Object;
class Text;
}

namespace quartet {

class ActiveGameCard;

class HomeController : public GameBehaviour<HomeController> {
  public:
    /// Children are the colour toggles, each tagged with its colour; its parent is the
    /// colour-choice panel.
    engine::Ref<engine::Object> colorToggles;
    /// Children are the player-count toggles, each named by its number of players.
    engine::Ref<engine::Object> playersToggles;
    /// The options window of every mode but friends.
    engine::Ref<engine::Object> optionsWindow;
    /// Says in the new-match window when the match will play the prison rule.
    engine::Ref<engine::Text> ruleNote;
    /// The options window of the friends mode.
    engine::Ref<engine::Object> friendsOptionsWindow;
    /// The container of the match cards.
    engine::Ref<engine::Object> activeGamesParent;
    /// The line shown in the carousel while it holds no card.
    engine::Ref<engine::Object> emptyListText;
    /// The settings window.
    engine::Ref<engine::Object> settingsWindow;
    /// The how-to-play and dice-statistics windows.
    engine::Ref<engine::Object> rulesWindow;
    engine::Ref<engine::Object> statsWindow;
    /// The card template copied for each card.
    engine::Ref<engine::Object> activeGameCard;
    /// Shown while an online room is being made or joined.
    engine::Ref<engine::Object> activityIndicator;

    /// Readies the match settings and adds a card for each readable saved local match.
    void Awake() override;
    /// Tells the player, once, that the settings file or a saved match could not be read;
    /// loads the banner.
    void Start() override;
    /// Chooses a mode and opens its options window (online modes check first).
    void SetMode(int mode);
    /// Opens `window` when its parent is hidden, else closes it.
    void OnOptions(engine::Object& window);
    /// Starts a new match, or resumes GameSetting::currentGameData.
    void Play(bool newGame);
    /// Opens or closes the settings window.
    void OnSetting();
    /// Button: plays a rewarded ad; watched to the end, it earns 100 coins.
    void OnGetCoins();
    /// The sign-out button's object: shown only while somebody is signed in.
    engine::Ref<engine::Object> signOutButton;
    /// The sign-out button: signs out and opens the sign-in scene.
    void SignOut();

    /// Adds a card for a saved local match.
    void AddActiveCard(const GameData& gameData);
    /// Adds a card for each of the user's rooms that has none yet (every frame).
    void SetActiveCards();
    /// Adds a card for an online room.
    void AddActiveOnlineCard(const game::online::RoomData& roomData);
    /// Opens the match of the room the player chose from a notice once its card shows.
    void OpenChosenRoom();
    /// Opens the room's card as if it was tapped; nothing when no card shows it.
    void PlayAtRoom(const game::online::RoomData& roomData);
    /// Keeps the online cards up to date.
    void Update() override;
    /// Stops the room list's listeners.
    void OnDestroy() override;

    /// Fills the match settings from the toggles.
    void SetParams();
    /// Marks `setColor` (none: "yellow") and its partners as playing; see the seat table.
    void SetPlayingColors(int numOfPlayers, std::optional<std::string> setColor,
                          int defaultSideMode);
    /// Shows `message` in the home screen's toast.
    void Tell(const std::string& message);

  private:
    void StartRoomList();
    /// The room list's first snapshot is accounted for: a random play waiting for it goes on.
    void OnRoomsListed();
    void PlayRandom();
    void PlayFriends();
    void SetBusy(bool busy);
    void RoomReady(bool ready);
    ActiveGameCard* AddCardObject();
    void LoadStoredSnapshot(int mode, const char* what);
    int ChosenPlayers() const;
    std::vector<std::string> unreadableMatches_;  // saved-match keys found damaged here
    bool roomsListed_ = false;                    // the user's rooms are all in myPlayRooms
    bool randomWaiting_ = false;                  // a random play waits for them
    void LayOutCards(engine::Object& added);
};

}  // namespace quartet
