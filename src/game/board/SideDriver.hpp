#pragma once
// Who drives a side - a person on this device, the computer, or a remote device - and what
// that means at each point of the turn where it matters. Decided here, and only here; a
// remote side's driver belongs to online play, which hands it over through SideRecord.
namespace quartet {

class DiceController;

class SideDriver {
  public:
    virtual ~SideDriver() = default;
    /// The driver of a kind of GameSetting::SideSetting (AUTO, LOCAL, ONLINE); a kind it
    /// does not know is a person's.
    static const SideDriver& Of(int kind);

    /// Whether a person on this device taps the side's die and cells.
    virtual bool TakesTaps() const { return false; }
    /// Whether the computer chooses every move of the side, not only those that cannot matter.
    virtual bool ComputerChooses() const { return false; }
    /// The side's die was created and the side plays.
    virtual void OnCreated(DiceController&) const {}
    /// A fixed step during which the side may throw.
    virtual void OnMayThrow(DiceController&) const {}
    /// The roll has ended and some piece can use the throw.
    virtual void ChoosePiece(DiceController&) const {}
};

}  // namespace quartet
