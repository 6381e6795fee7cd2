#pragma once
// A side's profile panel: name, photo or computer avatar, and the turn frame.
#include <string>

#include "engine/Component.hpp"
#include "engine/Graphics.hpp"
#include "engine/Ref.hpp"
#include "game/GameBehaviour.hpp"

namespace quartet {

class ProfileController : public GameBehaviour<ProfileController> {
  public:
    std::string alien = "avatar-computer";

    /// In pass-and-play the panel turns to face the player of its colour.
    void Start() override;
    void SetPhoto(const std::string& sprite);
    /// Shows the computer avatar.
    void SetComputer();
    void SetName(const std::string& name);
    /// Frame green during the side's turn, white otherwise.
    void SetTurn(bool isMyTurn);

  private:
    engine::Ref<engine::Image> frame_;  // found once; set at every fixed step
};

}  // namespace quartet
