#pragma once
// The settings window: sound, room chat, shape marks and the rule, kept in the settings store while shown.
#include "engine/Component.hpp"
#include "engine/Ref.hpp"
#include "game/GameBehaviour.hpp"

namespace engine {
class Object;
class Toggle;
}  // namespace engine

namespace quartet {

class ChatController;

class Settings : public GameBehaviour<Settings> {
  public:
    /// On: sounds play.
    engine::Ref<engine::Toggle> soundToggle;
    /// On: the room chat shows in online matches.
    engine::Ref<engine::Toggle> roomChatToggle;
    /// On: pieces and coloured cells carry their side's shape mark ("shapeMarks" 0).
    engine::Ref<engine::Toggle> marksToggle;
    /// The match's chat input, told at once when the room-chat switch is stored; none at home.
    engine::Ref<ChatController> chatController;
    /// Holds exactly two toggles of one exclusive group: child 0 classic, child 1 prison rule.
    engine::Ref<engine::Object> toggleGroup;

    /// Sets the toggles from the store.
    void Awake() override;
    /// Writes the toggles' state to the store (and the rule to GameSetting) every frame.
    void Update() override;
    /// Hides the backdrop (the window's parent), then the window.
    void OnClose();

  private:
    engine::Toggle* RuleToggle(std::size_t index) const;
};

}  // namespace quartet
