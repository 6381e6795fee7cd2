#pragma once
// One device of an online match without a window, as the simulator and the tests drive it:
// its own world state and services, signed in and seated as the home screen does it. How
// the match itself runs (the real scene, or the rules alone) is up to the kind of device.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/Runtime.hpp"
#include "game/GameState.hpp"
#include "game/online/records/PlayerInfo.hpp"
#include "rules/Board.hpp"
#include "rules/Position.hpp"

namespace quartet {

/// How a device plays: its rule setting, the seed of its draws, the game time of a frame.
struct OnlineDeviceSetup {
    int rule = 0;
    std::uint64_t seed = 1;
    double frameSeconds = 1.0 / 60;
};

/// A board as every device of a match must hold it: ranking, turn, each playing side's held
/// throw and each of its pieces' cell and place in the cell's stack.
std::string FinalBoard(const rules::Position& position, const rules::Board& board);

class HeadlessDevice {
  public:
    /// Makes the world; `makeServices` builds its services on the world's main-thread queue.
    HeadlessDevice(const OnlineDeviceSetup& setup,
                   const std::function<WorldServices(engine::Runtime&)>& makeServices);
    virtual ~HeadlessDevice();
    HeadlessDevice(const HeadlessDevice&) = delete;
    HeadlessDevice& operator=(const HeadlessDevice&) = delete;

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
    /// Starts the readied match, leaving the room list as the home screen does.
    virtual bool Open() = 0;
    /// Runs one frame.
    virtual void Frame();
    /// Whether the match has been started.
    virtual bool IsOpen() const = 0;
    /// Whether the match has ended on this device.
    virtual bool Ended() const = 0;
    /// Ended, and what the end does settled.
    virtual bool Settled() const = 0;
    /// Tasks the services have queued for the next frame.
    std::size_t Pending() const { return runtime_->mainThread().Pending(); }
    /// True while frames cannot move the match on: the remote side on turn may throw, or
    /// holds a throw some piece can take, and has no delivered entry left to replay for it.
    /// Only the service wakes it.
    virtual bool WaitingForOthers() const = 0;
    /// True while an entry of a remote side has been delivered but not replayed yet.
    virtual bool Behind() const = 0;
    /// The board as every device must hold it: ranking, turn, each side's held throw and
    /// each piece's cell and place.
    virtual std::string FinalBoard() const = 0;
    /// The throws made on this device so far, every side's.
    virtual int Throws() const = 0;
    /// Where the device waits: its turn and, per side, the entries applied and delivered.
    virtual nlohmann::ordered_json State() const = 0;
    /// The colour this device's user plays ("" before a room is readied).
    std::string MyColor() const;
    /// The room readied ("" before).
    std::string RoomId() const;
    /// Called at every throw on this device with the side and whether it was transferred.
    std::function<void(const std::string& side, bool transferred)> onThrow;
    /// Called at every step or leap of a walk on this device.
    std::function<void()> onWalkStep;
    /// The device's world (the services' queue, clock and draws).
    engine::Runtime& Runtime() const { return *runtime_; }
    GameState& Game() { return GameState::Of(*runtime_); }
    const GameState& Game() const { return GameState::Of(*runtime_); }

  private:
    std::unique_ptr<engine::Runtime> runtime_;
};

}  // namespace quartet
