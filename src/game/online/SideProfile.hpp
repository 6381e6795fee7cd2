#pragma once
// A side's profile panel in an online match, attached to its die: the name and photo from
// the room's player record, and the chat bubble of a remote side.
#include <string>

#include "game/GameBehaviour.hpp"
#include "game/online/records/ChatData.hpp"
#include "game/online/records/PhotoCache.hpp"

namespace quartet {

class DiceController;

class SideProfile : public GameBehaviour<SideProfile> {
  public:
    /// The profile part of `dice`; nullptr when it has none.
    static SideProfile* Of(const DiceController& dice);

    /// Fills the profile panel from the room's player record of the side: the name, and the
    /// photo from the sign-in, the photo cache or a download into it.
    void SetProfilePicture();
    /// Listener callback of a remote side's chat: the bubble shows the message for 3 s.
    void HandleChat(const game::online::ChatData& chat);

  private:
    DiceController& Dice() const;
    /// Shows `bytes` as the side's photo; "" shows the person avatar.
    void ShowPhoto(game::online::PhotoCache::Picture picture);
    // The social id whose picture the panel waits for or shows.
    std::string photoId_;
};

}  // namespace quartet
