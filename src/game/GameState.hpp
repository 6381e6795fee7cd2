#pragma once
// Everything the game keeps for one world beside its scene tree: the match settings, the
// turn, the match flags, the coins, the online lists and caches, and the services the world
// was handed at start-up. Nothing of it is reachable from another world.
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "engine/Object.hpp"
#include "engine/Ref.hpp"
#include "engine/Runtime.hpp"
#include "game/board/GameSetting.hpp"
#include "game/online/OnlineController.hpp"
#include "game/online/VersionData.hpp"
#include "rules/Board.hpp"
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

class GameState : public engine::WorldState {
  public:
    /// The settings of the current match; the rule is read from the world's settings store.
    explicit GameState(engine::Runtime& runtime);
    /// Stops the world's push handler.
    ~GameState() override;
    GameState(const GameState&) = delete;
    GameState& operator=(const GameState&) = delete;

    /// The state of one world.
    static GameState& Of(engine::Runtime& runtime) { return runtime.State<GameState>(); }

    /// GameSetting: mode, rule, sides, ranking and the records a match resumes from.
    GameSetting gameSetting;
    /// DiceController's turn state.
    struct DiceTurn {
        /// Colour of the side on turn; "" when none.
        std::string turn = "red";
        /// Colour that gets the turn at the next pass without an extra turn; "" when none.
        std::string nextTurn;
    } diceController;
    /// GameController's flags.
    struct MatchFlags {
        /// True while a move, grow or shrink sequence runs; blocks throws.
        bool animating = false;
        /// True from the start of a match until it ends.
        bool onGame = false;
        /// Match starts in this run.
        int showInterstialCount = 0;
    } gameController;
    /// PieceController's count of walks that ended on a final cell in this run.
    struct PieceCounts {
        int interstitialShowCount = 0;
    } pieceController;
    /// AdDisplayer's mark that one has been set up in this world.
    struct AdFlags {
        bool created = false;
    } adDisplayer;
    /// StoreController's balance in memory; every scene reads it here.
    struct Coins {
        int coins = 0;
    } storeController;
    /// The StackedPiecesSelector currently shown, if any.
    struct Selector {
        engine::Ref<engine::Object> instance;
    } stackedPiecesSelector;
    /// Authentication's signed-in user and social id; they persist across scenes.
    struct SignedIn {
        std::optional<services::AuthUser> user;
        std::optional<std::string> FacebookId;
    } authentication;
    /// The saved-match keys whose damage the player has been told of in this run.
    std::set<std::string> toldUnreadable;
    /// The board of the match scene as the rules read it; saved matches are checked on it.
    std::shared_ptr<const rules::Board> rulesBoard;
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
        std::vector<game::online::PlayerInfo> friends;
        OrderedMap<game::online::PlayerInfo> checkedUsers;
    } friendsSelectDialog;
    /// OnlineController's database, listeners, rooms, challenges and photo cache.
    game::online::OnlineController onlineController;
    /// The hosted services handed to this world.
    WorldServices services;

    /// Clears the match state for the next match (the match controller's ResetData): the
    /// ranking, the animation flag, the sides, the snapshot, the turn and the room.
    void ResetData();
    /// Hands the world its services; the online operations use its database from now on,
    /// its push messages reach a handler for the world's lifetime, and its notifications
    /// have the game's channel.
    void UseServices(WorldServices given);

  private:
    void StopPushHandler();
    engine::Runtime& runtime_;
    std::optional<int> pushHandler_;
};

}  // namespace quartet
