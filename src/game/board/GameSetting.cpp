/*
 * Answers questions about a match from its mode, rule, playing map and ranking, and works out
 * which colours share a board. The queries read the fields at the moment of the call, so a changed
 * mode shows at once in IsOnline and PlaysPrisonRule. The partner and opponent lookups are static
 * and depend only on their arguments and the colour table. ReadStoredRule is the one function here
 * that writes a field.
 */
#include "game/board/GameSetting.hpp"

#include <algorithm>

#include "engine/SettingsStore.hpp"
#include "game/text/Translation.hpp"

namespace quartet {

// Indexed by the mode constants, so the order must follow them: FRIENDS is 2 and gives "Friends".
const std::array<std::string, 4> GameSetting::modeNames = {
    TrNoop("Computer"), TrNoop("Pass-&-Play"), TrNoop("Friends"), TrNoop("Random")};
const std::vector<std::string> GameSetting::colors = {"red", "green", "yellow", "blue"};

void GameSetting::ReadStoredRule(const engine::SettingsStore& settings) {
    gameRule = settings.GetInt("rule", CLASSIC_RULE);
}

int GameSetting::GetNumOfPlayers() const {
    return int(std::count_if(playingMap.begin(), playingMap.end(),
                             [](const auto& entry) { return entry.second; }));
}

bool GameSetting::IsOnline() const {
    return mode == FRIENDS || mode == RANDOM;
}

// The stored rule is left untouched online; it is merely ignored, and counts again once the mode
// is offline.
bool GameSetting::PlaysPrisonRule() const {
    return !IsOnline() && gameRule == PRISON_RULE;
}

std::vector<std::string> GameSetting::OfflinePartners(const std::string& setColor,
                                                      int numOfPlayers) {
    if (numOfPlayers == 4) return colors;
    struct Row {
        const char* colour;
        const char* two;
        const char* three;
    };
    // For red, two sides give yellow, and three give yellow and blue.
    static constexpr Row table[] = {{"red", "yellow", "blue"},
                                    {"yellow", "red", "green"},
                                    {"green", "blue", "red"},
                                    {"blue", "green", "yellow"}};
    for (const Row& row : table) {
        if (setColor != row.colour) continue;
        if (numOfPlayers == 2) return {row.two};
        if (numOfPlayers == 3) return {row.two, row.three};
    }
    // An unknown colour, or a count other than 2, 3 or 4, ends here with an empty list.
    return {};
}

std::vector<std::string> GameSetting::GetOpponents(const std::string& setColor,
                                                   int numberOfPlayers) {
    if (numberOfPlayers == 4) {
        std::vector<std::string> others;
        for (const auto& c : colors)
            if (c != setColor) others.push_back(c);
        return others;
    }
    if (numberOfPlayers == 3) {
        if (setColor == "red") return {"yellow", "green"};
        if (setColor == "yellow") return {"red", "green"};
        if (setColor == "green") return {"yellow", "red"};
        return {};
    }
    if (numberOfPlayers == 2) {
        if (setColor == "red") return {"yellow"};
        if (setColor == "yellow") return {"red"};
    }
    return {};
}

bool GameSetting::IsColor(const std::string& text) {
    return std::find(colors.begin(), colors.end(), text) != colors.end();
}

// Looks the colour up with Find, so asking about a missing colour adds no entry that
// GetNumOfPlayers would then walk over.
bool GameSetting::IsPlaying(const std::string& color) const {
    const bool* playing = playingMap.Find(color);
    return playing && *playing;
}

bool GameSetting::IsRanked(const std::string& color) const {
    return std::find(rankingList.begin(), rankingList.end(), color) != rankingList.end();
}

}  // namespace quartet
