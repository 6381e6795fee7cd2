#pragma once
// One device of an online match, headless but drawn: the real "GameScene" in the device's
// world, this user's side played through the same taps a player makes and the other sides
// replayed from their play documents.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Ref.hpp"
#include "harness/HeadlessDevice.hpp"
#include "harness/MatchRunner.hpp"

namespace quartet {

/// The board of the match `runtime` shows, as every device of it must hold it: ranking, turn,
/// each side's held throw and each piece's cell and place.
std::string FinalBoard(engine::Runtime& runtime);

class OnlineDevice : public HeadlessDevice {
  public:
    OnlineDevice(const OnlineDeviceSetup& setup,
                 const std::function<WorldServices(engine::Runtime&)>& makeServices);
    ~OnlineDevice() override;

    /// Loads the match scene with the readied room, leaving the room list as the home screen
    /// does.
    bool Open() override;
    void Frame() override;
    bool IsOpen() const override { return open_; }
    bool Ended() const override;
    /// Ended, and the medals settled: the ranking window is open (or the match ended a
    /// while of game time ago without one).
    bool Settled() const override;
    /// The remote side on turn may throw, or chooses the piece for a throw it has rolled.
    bool WaitingForOthers() const override;
    bool Behind() const override;
    std::string FinalBoard() const override;
    int Throws() const override;
    nlohmann::ordered_json State() const override;
    /// What the match reported so far.
    const MatchRecorder& Recorder() const;

  private:
    class ThrowRecorder;
    std::shared_ptr<ThrowRecorder> recorder_;
    bool open_ = false;
    engine::Ref<GameController> gc_;
    std::optional<double> endedAt_;  // game time
};

}  // namespace quartet
