#pragma once
// The settings window: sound, room chat, shape marks and the rule, kept in the settings store:
// all of them the first time it is shown, then each switch as it changes.
#include <string>
#include "engine/Component.hpp"

#include "engine/Ref.hpp"
#include "game/GameBehaviour.hpp"

namespace engine {
class InputField;
class Object;
class Text;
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
    /// The document service's address ("server"): shown, and changed for the next start.
    engine::Ref<engine::InputField> serverField;
    /// Says whether the service answers (following the connection), or what became of an
    /// edited address.
    engine::Ref<engine::Text> serverStatus;

    /// Sets the toggles from the store.
    void Awake() override;
    /// Stores every toggle on the first frame shown, and each one as it changes from then on;
    /// keeps the service status up to date.
    void Update() override;
    /// Hides the backdrop (the window's parent), then the window.
    void OnClose();
    /// Signs the player out (Authentication::SignOut), which opens the sign-in scene.
    void Logout();
    /// The same as Logout.
    void Leave() { Logout(); }
    /// The server field was edited: a ws:// or wss:// address is stored as "server".
    void OnServerEdited(const std::string& url);

  private:
    engine::Toggle* RuleToggle(std::size_t index) const;
    void StoreEachChange();
    void StoreSound();
    // The rule that is on, also into GameSetting at once.
    void StoreRule();
    // Also tells the match's chat input, which shows only while the room chat is on.
    void StoreRoomChat();
    void StoreMarks();
    bool shownOnce_ = false;
    std::string serverNote_;  // what became of the last edit; empty: show reachability
};

}  // namespace quartet
