/*
 * Drives one player's online game from code, on a runtime with a virtual clock that moves on when
 * the caller calls Frame. Sign-in comes first, since the room calls work with the user it stores
 * in the game state. After that a device either creates a room, or lists its rooms and reads one
 * of them. Outcomes come back through callbacks or are read from the state. FinalBoard stands
 * apart and writes a finished position as one line of JSON.
 */
#include "harness/HeadlessDevice.hpp"

#include <algorithm>

#include "game/account/Authentication.hpp"
#include "game/home/RoomParams.hpp"
#include "game/online/PushedRooms.hpp"
#include "game/online/Rooms.hpp"
#include "game/online/Seats.hpp"

namespace quartet {

using game::online::PlayerInfo;
using game::online::RoomData;

std::string FinalBoard(const rules::Position& position, const rules::Board& board) {
    nlohmann::ordered_json line;
    // ordered_json stores its members in a vector, so adding a key can move the others. `ranking`
    // is therefore filled before "turn" is added, and `side` is fetched anew for each colour.
    auto& ranking = line["ranking"] = nlohmann::ordered_json::array();
    for (rules::Color c : position.ranking) ranking.push_back(rules::ColorName(c));
    line["turn"] = position.turn ? rules::ColorName(*position.turn) : "";
    for (rules::Color c : rules::kColors) {
        if (!position.Side(c).playing) continue;
        auto& side = line["sides"][rules::ColorName(c)];
        side["outcome"] = position.Side(c).held;
        for (int k = 0; k < rules::kPiecesPerSide; ++k) {
            // Pieces are numbered side by side: with four to a side, index 2 and k 3 give 2 * 4 +
            // 3 = 11.
            const int piece = rules::Index(c) * rules::kPiecesPerSide + k;
            side["pieces"][board.PieceName(piece)] = {position.CellOf(piece),
                                                      position.PlaceOf(piece)};
        }
    }
    return line.dump();
}

HeadlessDevice::HeadlessDevice(const OnlineDeviceSetup& setup,
                               const std::function<WorldServices(engine::Runtime&)>& makeServices)
    : runtime_(std::make_unique<engine::Runtime>(
          std::make_unique<engine::VirtualClock>(setup.frameSeconds))) {
    // Seeded before the services are made, so anything they draw from this generator while being
    // built already follows the seed.
    runtime_->random().Seed(setup.seed);
    game::online::UseServices(Game(), makeServices(*runtime_));
    Game().gameSetting.gameRule = setup.rule;
}

HeadlessDevice::~HeadlessDevice() = default;

// `done` gets an empty string on success and the error text otherwise; without a service it is
// called before this returns.
void HeadlessDevice::SignIn(std::function<void(std::string error)> done) {
    auto& auth = Game().services.auth;
    if (!auth) return done("no sign-in service");
    engine::Runtime& rt = *runtime_;
    // Holds the runtime by reference, so the device must outlive a pending sign-in.
    auth->SignInAnonymously([&rt, done = std::move(done)](services::Result<services::AuthUser> r) {
        if (!r.Ok()) return done("sign-in failed: " + r.error->message);
        // What the sign-in scene learns from the service's change of user.
        GameState::Of(rt).authentication.user = r.value;
        // CreateAccount is handed only the runtime, so the user has to be in the state by now.
        Authentication::CreateAccount(rt, [done] { done(""); });
    });
}

// The colour is cleared so that the record claims no side; without an own record, an empty one is
// returned.
PlayerInfo HeadlessDevice::AsFriend() const {
    PlayerInfo info = game::online::OwnSeatRecord(Game(), "").value_or(PlayerInfo{});
    info.Color.reset();
    return info;
}

void HeadlessDevice::CreateRoom(std::deque<PlayerInfo> friends, std::function<void(bool)> ready) {
    GameState& game = Game();
    game.gameSetting.mode = GameSetting::FRIENDS;
    game.gameSetting.newGame = true;
    // Counted before `friends` is moved away, plus one for this device: three friends make a room
    // for four.
    const int players = int(friends.size()) + 1;
    game::online::CreateRoom(
        game, players, std::move(friends), [&game, ready = std::move(ready)](bool made) {
            // Set before `ready` runs, so its receiver already finds the room's parameters in
            // place.
            if (made) SetRoomParams(game, game.currentRoomData, GameSetting::FRIENDS, true);
            ready(made);
        });
}

// Does nothing without a user. The caller gets no signal when the rooms arrive and has to check
// Lists between frames.
void HeadlessDevice::ListRooms() {
    const auto& user = Game().authentication.user;
    if (user) game::online::GetMyPlayRooms(Game(), "users/" + user->uid + "/myRooms", nullptr);
}

bool HeadlessDevice::Lists(const std::string& roomId) const {
    return game::online::HasRoom(Game(), roomId);
}

// Searches only the rooms already listed, so ListRooms must have delivered first; an unknown id
// answers false at once.
void HeadlessDevice::ReadRoom(const std::string& roomId, std::function<void(bool)> ready) {
    GameState& game = Game();
    const auto& rooms = game.onlineController.myPlayRooms;
    const auto listed = std::find_if(rooms.begin(), rooms.end(),
                                     [&](const RoomData& room) { return room.roomId == roomId; });
    if (listed == rooms.end()) return ready(false);
    ReadRoomToPlay(game, *listed, [&game, ready = std::move(ready)](RoomData room, int mode) {
        // An empty room also answers false, and the room parameters stay as they were.
        if (room.IsEmpty()) return ready(false);
        SetRoomParams(game, std::move(room), mode, false);
        ready(true);
    });
}

void HeadlessDevice::Frame() {
    runtime_->Frame();
}

std::string HeadlessDevice::MyColor() const {
    return Game().gameSetting.thisUserColor.value_or("");
}

std::string HeadlessDevice::RoomId() const {
    return Game().currentRoomData.roomId.value_or("");
}

}  // namespace quartet
