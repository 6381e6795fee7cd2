#pragma once
// One device of an online match on the rules alone: signed in and seated like any device,
// writing this user's throws and moves to the same room and play documents the match scene
// writes, and replaying the other sides' entries onto a rules position. No scene is built:
// what it holds is the world's state and services, the position and the play lists.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "harness/HeadlessDevice.hpp"
#include "rules/Board.hpp"
#include "rules/Events.hpp"
#include "rules/Position.hpp"

namespace quartet {

class ModelOnlineDevice : public HeadlessDevice {
  public:
    ModelOnlineDevice(const OnlineDeviceSetup& setup,
                      const std::function<WorldServices(engine::Runtime&)>& makeServices);
    ~ModelOnlineDevice() override;

    /// Starts the readied new match on the shipped board: false for a resumed one (the
    /// simulator only plays new rooms) or when the board is refused.
    bool Open() override;
    /// Delivers what the service queued, then plays on as far as the entries allow.
    void Frame() override;
    bool IsOpen() const override { return board_ != nullptr; }
    bool Ended() const override;
    /// Ended, and the room's end (leader board, deletion) answered by the service.
    bool Settled() const override { return Ended() && finished_; }
    /// Also while the room's end waits for the service.
    bool WaitingForOthers() const override;
    bool Behind() const override;
    std::string FinalBoard() const override;
    int Throws() const override { return throws_; }
    nlohmann::ordered_json State() const override;
    /// Where the match stands on this device.
    const rules::Position& Position() const { return position_; }

  private:
    // A side's entries as small numbers: throws by value, moves by piece (-1: a name that is
    // no piece of the side, 0: a throw that is no die face; neither is ever replayed).
    struct Entries {
        std::vector<std::int8_t> throws, moves;
    };
    void Deliver(rules::Color side, const game::online::PlayData& delivery);
    // Plays one throw or move of the side on turn; false when it has to wait.
    bool Step();
    bool StepMine();
    bool StepRemote(rules::Color side);
    void React(const rules::Events& events, rules::Color mover);
    void RecordThrow(int value);
    void RecordMove(int piece);
    void Write(bool moves);
    void SaveSnapshot();
    bool Remote(rules::Color side) const { return side != me_; }
    // An entry of `side` that cannot be replayed: logged once, and waited on.
    void Refuse(const std::string& entry, rules::Color side);

    const rules::Board* board_ = nullptr;
    rules::Position position_;
    rules::Color me_ = rules::Color::Yellow;
    bool firstSix_ = false, finished_ = false;
    int throws_ = 0;
    // Per side: the entries of its play document, delivered for a remote side (none until
    // the first delivery), this user's own for theirs; and how many this board has applied.
    std::array<std::optional<Entries>, rules::kSides> entries_;
    std::array<std::uint16_t, rules::kSides> appliedThrows_{}, appliedMoves_{};
    // Game time at which a write lost with the connection is made again.
    std::optional<double> retryThrows_, retryMoves_;
    std::string refused_;
};

}  // namespace quartet
