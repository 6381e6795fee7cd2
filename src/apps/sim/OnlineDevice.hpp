#pragma once
// One device of an online match, headless: a world of its own with its own services, the
// real "GameScene", this user's side played through the same taps a player makes and the
// other sides replayed from their play documents.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "apps/sim/MatchRunner.hpp"
#include "engine/Ref.hpp"
#include "game/GameState.hpp"
#include "game/online/RoomData.hpp"
#include "services/DocumentDatabase.hpp"

namespace quartet {

/// A seat of an online room: its colour and who sits there ("" uid: an open seat).
struct OnlineSeat {
    std::string color;
    std::string uid;
    std::string name;
    /// The social id of a player who signed in with the social network; "" for none.
    std::string facebookId = "";
};

/// The room and the seat a device plays.
struct OnlineDeviceSetup {
    std::string roomId;
    std::vector<OnlineSeat> seats;
    std::string myColor;
    int rule = 0;
    std::uint64_t seed = 1;
    /// The colour on turn at the start.
    std::string firstTurn = "yellow";
    double frameSeconds = 1.0 / 60;
    /// Resuming: the room as read back (snapshot and stored play lists); none for a new match.
    std::optional<game::online::RoomData> resumedRoom;
};

/// Lays out a new room as its creator does: the room document and each seat's "info",
/// "playData" and "chatData". `done` gets the first failure, or none.
void CreateRoomDocuments(services::DocumentDatabase& database, const OnlineDeviceSetup& setup,
                         std::function<void(services::Status)> done);
/// The board of the match `runtime` shows, as every device of it must hold it: ranking, turn,
/// each side's held throw and each piece's cell and place.
std::string FinalBoard(engine::Runtime& runtime);

class OnlineDevice {
  public:
    /// Makes the world; `makeServices` builds its services on the world's main-thread queue.
    OnlineDevice(const OnlineDeviceSetup& setup,
                 const std::function<WorldServices(engine::Runtime&)>& makeServices);
    ~OnlineDevice();
    OnlineDevice(const OnlineDevice&) = delete;
    OnlineDevice& operator=(const OnlineDevice&) = delete;

    /// Loads the match scene (after the room exists).
    bool Open();
    /// Runs one frame.
    void Frame();
    /// Whether the match scene has been loaded.
    bool IsOpen() const { return open_; }
    /// Whether the match has ended on this device.
    bool Ended() const;
    /// Ended, and the medals settled: the ranking window is open (or the match ended a
    /// while of game time ago without one).
    bool Settled() const;
    /// Tasks the services have queued for the next frame.
    std::size_t Pending() const { return runtime_->mainThread().Pending(); }
    /// True while frames cannot move the match on: the remote side on turn may throw, or
    /// holds a throw some piece can take, and has no delivered entry left to replay for it.
    /// Only the service wakes it.
    bool WaitingForOthers() const;
    /// True while an entry of a remote side has been delivered but not replayed yet.
    bool Behind() const;
    /// The board as every device must hold it: ranking, turn, each piece's cell and place.
    std::string FinalBoard() const;
    /// What the match reported so far.
    const MatchRecorder& Recorder() const;
    /// The room and seat, to be completed (the seats' users, say) before Open.
    OnlineDeviceSetup& Setup() { return setup_; }
    /// Called at every throw on this device with the side and whether it was transferred.
    std::function<void(const std::string& side, bool transferred)> onThrow;
    engine::Runtime& Runtime() { return *runtime_; }
    GameState& Game() { return GameState::Of(*runtime_); }

  private:
    void Prepare();
    OnlineDeviceSetup setup_;
    std::unique_ptr<engine::Runtime> runtime_;
    class ThrowRecorder;
    std::shared_ptr<ThrowRecorder> recorder_;
    bool open_ = false;
    engine::Ref<GameController> gc_;
    std::optional<double> endedAt_;  // game time
};

}  // namespace quartet
