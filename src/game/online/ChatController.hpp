#pragma once
// The chat input of an online match: shown only online with "roomChat" on; sends the typed
// text as this seat's last message.
#include <string>

#include "engine/Ref.hpp"
#include "engine/Widgets.hpp"
#include "game/GameBehaviour.hpp"
#include "game/text/Translation.hpp"

namespace quartet {

class ChatController : public GameBehaviour<ChatController> {
  public:
    /// The text input whose text is the message.
    engine::Ref<engine::InputField> input;

    /// Shows or hides the input.
    void Awake() override;
    /// Shows the input when the match is online and "roomChat" is 0; hides it otherwise.
    void Activate();
    /// Sends the input's text (nothing when empty). The input is cleared once the message is
    /// stored; a message the service refuses stays in it, and the player is told.
    void SendMessage();
    /// Whether chat is on in the settings store ("roomChat" 0 or absent).
    static bool ChatOn(const engine::SettingsStore& settings);

    /// What the player is told when a message could not be sent.
    static constexpr const char* kNotSent = TrNoop("Your message was not sent.");
};

}  // namespace quartet
