#pragma once
// The seam through which online play keeps a side's throws and moves in the room's record
// and replays a remote one. The board asks it at the points of a turn where a record
// matters; a side without one (every side offline) plays from its own die alone.
#include <functional>
#include <string>
#include <utility>

namespace quartet {

class SideDriver;

class SideRecord {
  public:
    virtual ~SideRecord() = default;
    /// Whether the side's throws and moves now come from the record: a remote side's, or
    /// this user's recorded beyond a resumed board.
    virtual bool ReplaysRecord() const = 0;
    /// Whether the move being made is a replay of a recorded one.
    virtual bool ReplayingMove() const = 0;
    /// Who drives the side while it replays its record.
    virtual const SideDriver& Replayer() const = 0;
    /// Counts a throw as applied to this device's board.
    virtual void CountApplied(int value) = 0;
    /// This user's throw: counted as applied, kept and written to the record.
    virtual void RecordThrow(int value) = 0;
    /// This user's move of `pieceName`: counted, kept and written; then `written`.
    virtual void RecordMove(const std::string& pieceName, std::function<void()> written) = 0;
    /// The throws and moves of the side this board has applied.
    virtual std::pair<int, int> AppliedCounts() = 0;
};

}  // namespace quartet
