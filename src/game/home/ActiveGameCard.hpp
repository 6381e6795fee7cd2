#pragma once
// One card of the home screen's carousel: a saved local match that resumes when tapped.
#include <array>
#include <string>

#include "engine/Component.hpp"
#include "engine/Math.hpp"
#include "engine/Ref.hpp"
#include "game/GameBehaviour.hpp"
#include "game/board/GameData.hpp"

namespace engine {
class Image;
class Object;
class Text;
}  // namespace engine

namespace quartet {

class NeumorphText;

class ActiveGameCard : public GameBehaviour<ActiveGameCard> {
  public:
    /// Signal colour of a local card.
    static constexpr engine::Color GO_GREEN{0.05490196f, 1, 0.43137255f, 1};

    /// The opponent's picture.
    engine::Ref<engine::Image> avatarImg;
    /// The mode's name.
    engine::Ref<engine::Text> modeText;
    /// The state of the match.
    engine::Ref<NeumorphText> turnText;
    /// Its colour signals the state.
    engine::Ref<engine::Image> turnSignal;
    /// The card's background.
    engine::Ref<engine::Image> card;
    /// One pawn per colour, in the order red, green, yellow, blue: shown for the match's sides.
    std::array<engine::Ref<engine::Image>, 4> sidePawns;
    /// The ring under the pawn of the side whose turn it is.
    engine::Ref<engine::Object> turnRing;
    /// The snapshot the card resumes.
    GameData gameData;

    /// Makes this a card for a saved local match.
    void SetData(const GameData& data);
    /// Redraws the card from its fields and makes sure a tap reaches OnClick.
    void SetContent();
    /// Resumes the card's match.
    void OnClick();
    /// Whether the snapshot belongs to an online mode.
    bool IsOnline() const;

  private:
    void ShowSides();
    bool clickRegistered_ = false;
};

}  // namespace quartet
