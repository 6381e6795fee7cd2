#pragma once
// The settings of the current match (one per world, in BoardState): mode, rule, who plays which
// colour, the finishing order and the snapshot a match is resumed from.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "rules/GameData.hpp"
#include "rules/OrderedMap.hpp"

namespace engine {
class SettingsStore;
}

namespace quartet {

class GameSetting {
  public:
    static constexpr int CLASSIC_RULE = 0;
    static constexpr int PRISON_RULE = 1;
    static constexpr int COMPUTER = 0;
    static constexpr int LOCAL = 1;
    static constexpr int FRIENDS = 2;
    static constexpr int RANDOM = 3;

    /// Who drives one side.
    class SideSetting {
      public:
        static constexpr int AUTO = 0;
        static constexpr int LOCAL = 1;
        static constexpr int ONLINE = 2;
        /// Driver kind of each colour.
        OrderedMap<int> modeMap;
    };

    /// The driver kinds of the sides.
    SideSetting sideSetting;
    /// CLASSIC_RULE or PRISON_RULE; read from the settings key "rule" (see ReadStoredRule).
    int gameRule = CLASSIC_RULE;
    /// The snapshot the next match scene is restored from; none for a fresh match.
    std::optional<GameData> currentGameData;
    /// True when the user started a new match rather than resuming one.
    bool newGame = false;
    /// Display name of each mode.
    static const std::array<std::string, 4> modeNames;
    /// The current mode.
    int mode = COMPUTER;
    /// Which colours take part.
    OrderedMap<bool> playingMap;
    /// The four colours in turn order.
    static const std::vector<std::string> colors;
    /// Colours in finishing order; the first is the winner.
    std::vector<std::string> rankingList;
    /// The colour played by this device's user; none when unset.
    std::optional<std::string> thisUserColor;

    /// Reads `gameRule` from the settings store ("rule"; missing or not a number: classic).
    void ReadStoredRule(const engine::SettingsStore& settings);
    /// Number of colours that take part.
    int GetNumOfPlayers() const;
    /// Whether the mode is an online one.
    bool IsOnline() const;
    /// Whether a match of this setting plays the prison rule (online matches never do).
    bool PlaysPrisonRule() const;
    /// The colours that play with `setColor` in an offline match of `numOfPlayers` sides
    /// (every colour, `setColor` too, for four).
    static std::vector<std::string> OfflinePartners(const std::string& setColor, int numOfPlayers);
    /// The colours that face `setColor` in an online room of `numberOfPlayers` sides.
    static std::vector<std::string> GetOpponents(const std::string& setColor, int numberOfPlayers);
    /// Whether `text` is one of the four colours (the tags that make an object a piece).
    static bool IsColor(const std::string& text);
    /// Whether the colour takes part (false when it has no entry).
    bool IsPlaying(const std::string& color) const;
    /// Whether the colour has finished: it stands in `rankingList`.
    bool IsRanked(const std::string& color) const;
    /// The settings key of the stored snapshot of an offline mode.
    static std::string SnapshotKey(int mode) { return "gameData" + std::to_string(mode); }
};

}  // namespace quartet
