#pragma once
// One device of an online match, headless: a world of its own with its own services, the
// real "GameScene", this user's side played through the same taps a player makes and the
// other sides replayed from their play documents.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "harness/MatchRunner.hpp"
#include "engine/Ref.hpp"
#include "game/GameState.hpp"
#include "game/online/records/PlayerInfo.hpp"

namespace quartet {

/// How a device plays: its rule setting, the seed of its draws, the game time of a frame.
struct OnlineDeviceSetup {
    int rule = 0;
    std::uint64_t seed = 1;
    double frameSeconds = 1.0 / 60;
};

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

    /// Signs in anonymously and writes the user record as the sign-in scene does; `done` gets
    /// "" once the record is stored, else what failed.
    void SignIn(std::function<void(std::string error)> done);
    /// This user as a friend list offers them for an invitation.
    game::online::PlayerInfo AsFriend() const;
    /// Makes a friends room with `friends` seated, as the home screen does, and readies its
    /// match; `ready` tells whether it can be opened.
    void CreateRoom(std::deque<game::online::PlayerInfo> friends, std::function<void(bool)> ready);
    /// Starts keeping the user's room list, as the home screen does.
    void ListRooms();
    /// Whether the user's room list holds `roomId`.
    bool Lists(const std::string& roomId) const;
    /// Reads the listed room `roomId` back and readies its match, as its tapped card does.
    void ReadRoom(const std::string& roomId, std::function<void(bool)> ready);
    /// Loads the match scene with the readied room, leaving the room list as the home screen
    /// does.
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
    /// chooses the piece for a throw it has rolled, and has no delivered entry left to replay
    /// for it. Only the service wakes it.
    bool WaitingForOthers() const;
    /// True while an entry of a remote side has been delivered but not replayed yet.
    bool Behind() const;
    /// The board as every device must hold it: ranking, turn, each piece's cell and place.
    std::string FinalBoard() const;
    /// What the match reported so far.
    const MatchRecorder& Recorder() const;
    /// The colour this device's user plays ("" before a room is readied).
    std::string MyColor() const;
    /// The room readied ("" before).
    std::string RoomId() const;
    /// Called at every throw on this device with the side and whether it was transferred.
    std::function<void(const std::string& side, bool transferred)> onThrow;
    /// Called at every step or leap of a walk on this device.
    std::function<void()> onWalkStep;
    engine::Runtime& Runtime() { return *runtime_; }
    GameState& Game() { return GameState::Of(*runtime_); }

  private:
    std::unique_ptr<engine::Runtime> runtime_;
    class ThrowRecorder;
    std::shared_ptr<ThrowRecorder> recorder_;
    bool open_ = false;
    engine::Ref<GameController> gc_;
    std::optional<double> endedAt_;  // game time
};

}  // namespace quartet
