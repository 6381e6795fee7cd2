#pragma once
// A side's profile panel: name, photo or computer avatar, and the turn frame.
#include <memory>
#include <string>

#include "engine/Component.hpp"
#include "engine/Graphics.hpp"
#include "engine/Ref.hpp"
#include "game/board/BoardBehaviour.hpp"

namespace quartet {

class ProfileController : public BoardBehaviour<ProfileController> {
  public:
    std::string alien = "avatar-computer";
    /// A person's look while they have no picture, or theirs cannot be decoded.
    std::string person = "avatar-person";

    /// In pass-and-play the panel turns to face the player of its colour.
    void Start() override;
    void SetPhoto(const std::string& sprite);
    /// Shows a person's picture (encoded bytes), or `person` when there is none.
    void SetPicture(std::shared_ptr<const std::string> picture);
    /// Shows the computer avatar.
    void SetComputer();
    void SetName(const std::string& name);
    /// The name the panel shows ("" when it has no name label).
    std::string Name();
    /// Frame green during the side's turn, white otherwise.
    void SetTurn(bool isMyTurn);

  private:
    engine::Image* PictureImage();
    engine::Text* NameText();
    engine::Ref<engine::Image> frame_;  // found once; set at every fixed step
};

}  // namespace quartet
