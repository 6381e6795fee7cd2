#pragma once
// One card of the home screen's carousel: a saved local match that resumes when tapped.
#include <optional>
#include <string>

#include "engine/Component.hpp"
#include "engine/Math.hpp"
#include "engine/Ref.hpp"
#include "game/board/GameData.hpp"

namespace engine {
class Image;
class Text;
}  // namespace engine

namespace quartet {

class NeumorphText;

class ActiveGameCard : public engine::Behaviour<ActiveGameCard> {
  public:
    /// Signal colour of a local card, the player's turn and a new challenge.
    static constexpr engine::Color GO_GREEN{0.05490196f, 1, 0.43137255f, 1};
    /// Signal colour of a finished room.
    static constexpr engine::Color RESULTS_BLUE{0.05490196f, 0.43137255f, 1, 1};

    engine::Ref<engine::Image> avatarImg;
    engine::Ref<engine::Text> modeText;
    engine::Ref<NeumorphText> turnText;
    engine::Ref<engine::Image> turnSignal;
    engine::Ref<engine::Image> card;
    std::string greenRecordSprite = "card";
    std::string blueRecordSprite = "card";
    GameData gameData;
    std::string defaultName = "Opponent";
    /// The room of an online card; none for a local card.
    std::optional<std::string> roomId;

    /// Makes this a card for a saved local match.
    void SetData(const GameData& data);
    /// Redraws the card from its fields and makes sure a tap reaches OnClick.
    void SetContent();
    /// Resumes the card's match.
    void OnClick();
    /// Whether the snapshot belongs to an online mode.
    bool IsOnline() const;

  private:
    bool clickRegistered_ = false;
};

}  // namespace quartet
