/*
 * Loads the stored options into the window's switches and writes them back when the player changes
 * them. Awake fills the widgets from the settings store; the first Update then attaches the change
 * listeners and stores every switch once. After that each listener calls the matching store
 * method, which reads the switch itself. The server address takes a separate path: it is checked
 * when editing ends, and its outcome shares one status line with the state of the connection.
 */
#include "game/home/Settings.hpp"

#include "engine/Graphics.hpp"
#include "engine/Object.hpp"
#include "engine/Runtime.hpp"
#include "engine/Widgets.hpp"
#include "game/account/Authentication.hpp"
#include "game/board/GameSetting.hpp"
#include "game/online/ChatController.hpp"
#include "game/text/Translation.hpp"
#include "services/ServiceUrl.hpp"

namespace quartet {
namespace {
// For sound, room chat and shape marks the stored number is inverted: 0 is on and 1 is off. The
// rule is stored as its own number.
constexpr const char* kSound = "sound";
constexpr const char* kRoomChat = "roomChat";
constexpr const char* kRule = "rule";
constexpr const char* kServer = "server";
// Kept in step with ShapeMarks::KEY, which reads it on the match screen.
constexpr const char* kShapeMarks = "shapeMarks";

// Why the service is out of reach, in words a player can act on.
std::string UnreachableText(engine::Unreachable why) {
    // There is no default case: Unknown leaves the switch and gets the general text below, as
    // would a value not listed.
    switch (why) {
        case engine::Unreachable::NameUnknown:
            return Tr("Not reachable: unknown server name");
        case engine::Unreachable::ConnectionRefused:
            return Tr("Not reachable: connection refused");
        case engine::Unreachable::CertificateRefused:
            return Tr("Not reachable: certificate refused");
        case engine::Unreachable::NoAnswer:
            return Tr("Not reachable: no answer");
        case engine::Unreachable::NotTheService:
            return Tr("Not reachable: not a Quartet server");
        case engine::Unreachable::Unknown:
            break;
    }
    return Tr("Not reachable");
}

}  // namespace

// The rule's number is also the position of its toggle in the group, so the order of the children
// must match the rule constants. Null when the group, the child or its Toggle is missing.
engine::Toggle* Settings::RuleToggle(std::size_t index) const {
    if (!toggleGroup || toggleGroup->childCount() <= index) return nullptr;
    return toggleGroup->GetChild(index).GetComponent<engine::Toggle>();
}

void Settings::Awake() {
    const auto& store = runtime().settings();
    if (soundToggle) soundToggle->SetIsOn(store.GetInt(kSound) == 0);
    if (roomChatToggle) roomChatToggle->SetIsOn(store.GetInt(kRoomChat) == 0);
    if (marksToggle) marksToggle->SetIsOn(store.GetInt(kShapeMarks) == 0);
    // Only the prison toggle is set; the exclusive group keeps classic on otherwise.
    if (auto* prison = RuleToggle(GameSetting::PRISON_RULE))
        prison->SetIsOn(store.GetInt(kRule) == GameSetting::PRISON_RULE);
    if (serverField) {
        // A stored address wins over the one in use, because an edit is stored at once but used
        // only from the next start; the default comes last.
        const std::string stored = store.GetString(kServer);
        const std::string& inUse = game().services.url;
        serverField->SetText(!stored.empty()  ? stored
                             : !inUse.empty() ? inUse
                                              : services::kDefaultServiceUrl);
        serverField->onEndEdit.AddListener([this](const std::string& url) { OnServerEdited(url); });
    }
}

// Called from the first Update and not from Awake, so setting the switches in Awake doesn't reach
// these listeners. It must run only once, or each change would be stored repeatedly.
void Settings::StoreEachChange() {
    engine::Ref<Settings> self = this;
    auto onChange = [self](engine::Toggle* toggle, void (Settings::*store)()) {
        if (toggle)
            toggle->onValueChanged.AddListener([self, store](bool) {
                // The new value passed by the event is ignored; the store method reads its toggle
                // again.
                if (self) (self.get()->*store)();
            });
    };
    onChange(soundToggle.get(), &Settings::StoreSound);
    onChange(roomChatToggle.get(), &Settings::StoreRoomChat);
    onChange(marksToggle.get(), &Settings::StoreMarks);
    for (int rule : {GameSetting::CLASSIC_RULE, GameSetting::PRISON_RULE})
        onChange(RuleToggle(std::size_t(rule)), &Settings::StoreRule);
}

void Settings::OnServerEdited(const std::string& url) {
    std::string error;
    // A refused address is not stored, so the earlier one stays in force, and the note gives the
    // parser's reason.
    if (!services::ParseServiceUrl(url, error)) {
        serverNote_ = Fill(Tr("Not used: {0}"), {Tr(error)});
        return;
    }
    runtime().settings().SetString(kServer, url);
    // Typing the address already in use clears the note, and the status line goes back to showing
    // the connection.
    serverNote_ = url == game().services.url ? "" : Tr("Used from the next start");
}

void Settings::Update() {
    // The first frame shown stores what the window shows (a fresh install's defaults); later
    // frames store nothing: each switch is stored when it changes.
    if (!shownOnce_) {
        shownOnce_ = true;
        StoreEachChange();
        StoreSound();
        StoreRule();
        StoreRoomChat();
        StoreMarks();
    }
    // A note about the edited address hides the connection state until another edit clears it.
    if (serverStatus)
        serverStatus->text = !serverNote_.empty()              ? serverNote_
                             : runtime().network().Reachable() ? Tr("Connected")
                                                               : UnreachableText(runtime().network().Why());
}

void Settings::StoreSound() {
    if (soundToggle) runtime().settings().SetInt(kSound, soundToggle->isOn() ? 0 : 1);
}

// Both rule toggles lead here, so it looks for the one that is on instead of relying on which
// changed. With none on, the stored rule stays. The running settings get the rule too, so it
// applies without a restart.
void Settings::StoreRule() {
    for (int rule : {GameSetting::CLASSIC_RULE, GameSetting::PRISON_RULE}) {
        auto* toggle = RuleToggle(std::size_t(rule));
        if (!toggle || !toggle->isOn()) continue;
        runtime().settings().SetInt(kRule, rule);
        gameSetting().gameRule = rule;
    }
}

void Settings::StoreRoomChat() {
    if (!roomChatToggle) return;
    // Stored before Activate, so the new choice is already in the settings when the chat
    // controller is called.
    runtime().settings().SetInt(kRoomChat, roomChatToggle->isOn() ? 0 : 1);
    if (chatController) chatController->Activate();
}

void Settings::StoreMarks() {
    if (marksToggle) runtime().settings().SetInt(kShapeMarks, marksToggle->isOn() ? 0 : 1);
}

void Settings::Logout() {
    Authentication::SignOut(runtime());
}

void Settings::OnClose() {
    // The window and its backdrop are both switched off, so opening it again has to activate both.
    if (engine::Object* backdrop = object().parent()) backdrop->SetActive(false);
    object().SetActive(false);
}

}  // namespace quartet
