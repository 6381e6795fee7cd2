#pragma once
// Everything the game keeps for one world beside its scene tree: the board's state (match
// settings, turn, match flags), the online room, the coins, the online lists and caches, and
// the services the world was handed at start-up. Nothing of it is reachable from another world.
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "engine/Object.hpp"
#include "engine/Ref.hpp"
#include "engine/Runtime.hpp"
#include "game/board/BoardState.hpp"
#include "game/online/records/FoundUser.hpp"
#include "game/online/records/OnlineController.hpp"
#include "game/online/records/RoomData.hpp"
#include "game/online/records/VersionData.hpp"
#include "services/Advertising.hpp"
#include "services/AuthService.hpp"
#include "services/DocumentDatabase.hpp"
#include "services/LocalNotifications.hpp"
#include "services/OnlineServices.hpp"
#include "services/PushMessaging.hpp"
#include "services/ServiceConnection.hpp"
#include "services/SocialKit.hpp"

namespace game::online {
class NoticeRecord;
}

namespace quartet {

/// The hosted services of a world; each is none when the world runs without it.
struct WorldServices {
    /// The service's address (ws:// or wss://).
    std::string url;
    std::shared_ptr<services::ServiceConnection> connection;
    std::shared_ptr<services::DocumentDatabase> database;
    std::shared_ptr<services::AuthService> auth;
    std::shared_ptr<services::PushMessaging> push;
    std::shared_ptr<services::SocialKit> social;
    std::shared_ptr<services::Advertising> advertising;
    std::shared_ptr<services::LocalNotifications> notifications;
    /// Remembers the turns and invitations told of, for the checks made while the game is
    /// not running; none: nothing remembers them.
    std::shared_ptr<game::online::NoticeRecord> noticeRecord;

    /// The online services of `online`, reached at `url`; no advertising or reminders.
    static WorldServices Online(std::string url, const services::OnlineServices& online);
};

class GameState : public BoardState {
  public:
    /// The settings of the current match; the rule is read from the world's settings store.
    explicit GameState(engine::Runtime& runtime);
    /// Stops the world's push handler.
    ~GameState() override;
    GameState(const GameState&) = delete;
    GameState& operator=(const GameState&) = delete;

    /// The state of one world.
    static GameState& Of(engine::Runtime& runtime) { return runtime.State<GameState>(); }

    /// The online room of the current match; the empty record offline.
    game::online::RoomData currentRoomData;
    /// AdDisplayer's mark that one has been set up in this world, and the counts the
    /// interstitials are paced by in this run.
    struct AdFlags {
        bool created = false;
        /// Match starts.
        int showInterstitialCount = 0;
        /// Walks that ended on a final cell.
        int interstitialShowCount = 0;
    } adDisplayer;
    /// StoreController's balance in memory; every scene reads it here.
    struct Coins {
        int coins = 0;
    } storeController;
    /// Authentication's signed-in user and social id; they persist across scenes.
    struct SignedIn {
        std::optional<services::AuthUser> user;
        std::optional<std::string> FacebookId;
    } authentication;
    /// The saved-match keys whose damage the player has been told of in this run.
    std::set<std::string> toldUnreadable;
    /// The rooms in which the player has been told that a move of theirs was refused.
    std::set<std::string> toldRefusedMoves;
    /// Messages for the player that the scene's toast shows next, oldest first.
    std::deque<std::string> pendingToasts;
    /// UserData: the signed-in player's own picture (PNG or JPEG bytes, shown by any image
    /// that holds it), kept for the whole run; none until one arrives.
    struct Profile {
        std::shared_ptr<const std::string> photo;
    } userData;
    /// VersionController: whether the version check has run, and the version it read.
    struct VersionGate {
        bool checkComplete = false;
        std::optional<game::online::VersionData> stored;
        /// The running application's version number.
        int runningCode = 0;
        /// The home screen has told the player of a newer version in this run.
        bool newerShown = false;
    } versionController;
    /// FriendsSelectDialog's latest search result and the friends selected (at most three),
    /// by social id in the order ticked.
    struct FriendSelection {
        std::vector<game::online::FoundUser> friends;
        OrderedMap<game::online::PlayerInfo> checkedUsers;
    } friendsSelectDialog;
    /// OnlineController's database, listeners, rooms, challenges and photo cache.
    game::online::OnlineController onlineController;
    /// The hosted services handed to this world.
    WorldServices services;

    /// Clears the match state for the next match (the match controller's ResetData): the
    /// ranking, the animation flag, the sides, the snapshot, the turn and the room.
    void ResetData();
    /// What handles a push message that reaches the world.
    using PushHandler = std::function<void(engine::Runtime&, const services::PushMessage&)>;
    using NoticeHandler = std::function<void(engine::Runtime&, const std::string& action)>;
    /// Hands the world its services; the online operations use its database from now on,
    /// its push messages reach `onPush` and the actions of the notices the player chooses
    /// `onNotice` (in a frame) for the world's lifetime, and its notifications have the
    /// game's channel. (game::online::UseServices hands the online handlers.)
    void UseServices(WorldServices given, PushHandler onPush, NoticeHandler onNotice = {});

  private:
    void StopPushHandler();
    engine::Runtime& runtime_;
    std::optional<int> pushHandler_;
};

}  // namespace quartet
