#pragma once
// One card of the home screen's carousel: a saved local match that resumes when tapped.
#include <array>
#include <string>

#include "engine/Component.hpp"
#include "engine/Math.hpp"
#include "engine/Ref.hpp"
#include "game/GameBehaviour.hpp"
#include "game/online/records/RoomData.hpp"
#include "game/text/Translation.hpp"
#include "rules/GameData.hpp"
#include "services/Types.hpp"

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
    /// Signal colour of a finished online match.
    static constexpr engine::Color RESULTS_BLUE{0.05490196f, 0.43137255f, 1, 1};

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
    /// A card background: its sprite and tint.
    struct Background {
        std::string sprite;
        engine::Color tint;
    };
    /// Backgrounds of a new challenge and of the player's turn.
    Background greenRecordSprite{"card", {0.86f, 1, 0.9f, 1}};
    Background blueRecordSprite{"card", {0.86f, 0.92f, 1, 1}};
    /// The snapshot the card resumes.
    GameData gameData;
    /// An online card's room, taken whole from its first record; empty for a local card.
    game::online::RoomData roomData;
    /// The player shown as the opponent.
    game::online::PlayerInfo opponentInfo;
    /// True once the room listener has delivered its first update.
    bool listening = false;
    /// The room listener of an online card.
    services::ListenerRegistration listener;
    /// The name shown for a seat nobody has taken.
    std::string defaultName = TrNoop("Opponent");
    /// An online card's room id.
    std::optional<std::string> roomId;

    /// Makes this a card for a saved local match.
    void SetData(const GameData& data);
    /// Makes this a card for an online room, or refreshes it with an update of its room.
    void SetData(const game::online::RoomData& room);
    /// Stops the room listener.
    void OnDestroy() override;
    /// Redraws the card from its fields and makes sure a tap reaches OnClick.
    void SetContent();
    /// Resumes the card's match.
    void OnClick();
    /// Whether the snapshot belongs to an online mode.
    bool IsOnline() const;

  private:
    /// Whether `colour` plays in the card's match.
    bool Plays(const std::string& colour) const;
    void ShowSides();
    void ChooseOpponent();
    void SetPhoto();
    void SetOnlineContent();
    void SetTurn(const std::string& text, std::optional<engine::Color> signal,
                 const Background* background);
    void Refresh(const game::online::RoomData& update);
    void OpenRoom();
    // The room could not be read back: the player is told, and the card takes taps again.
    void NotOpened();
    bool clickRegistered_ = false;
    // The social id whose picture the card shows or waits for.
    std::string photoId_;
};

}  // namespace quartet
