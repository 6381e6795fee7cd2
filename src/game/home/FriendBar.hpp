#pragma once
// One row of the friend list: a user's picture, name, handle and selection tick.
#include "engine/Component.hpp"
#include "engine/Ref.hpp"
#include "game/GameBehaviour.hpp"
#include "game/online/records/FoundUser.hpp"

namespace engine {
class Image;
class Text;
class Toggle;
}  // namespace engine

namespace quartet {

class FriendBar : public GameBehaviour<FriendBar> {
  public:
    /// The user's picture.
    engine::Ref<engine::Image> image;
    /// Ticked while the user is selected.
    engine::Ref<engine::Toggle> toggle;
    engine::Ref<engine::Text> nameText;
    /// The user's handle ("@ann"), which tells two users of one name apart.
    engine::Ref<engine::Text> handleText;
    /// The tick as seen at the previous frame.
    bool wasOn = false;
    /// The row's user.
    game::online::PlayerInfo playerInfo;

    /// Fills the row and shows the user's picture once the photo cache has it.
    void SetData(const game::online::FoundUser& user);
    /// Shows the picture of `FacebookId` once the photo cache has it.
    void SetPhoto(const std::string& FacebookId);
    /// Follows the tick into the selection (at most three).
    void Update() override;
};

}  // namespace quartet
