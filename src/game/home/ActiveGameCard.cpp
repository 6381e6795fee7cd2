/*
 * Draws a match card from its snapshot and handles the tap that resumes the match. SetContent
 * redraws everything from the fields, so it can run again after each change. IsOnline parts the
 * two kinds of card: a local one hands its snapshot to HomeController through the settings, an
 * online one goes through OpenRoom.
 */
#include "game/home/ActiveGameCard.hpp"

#include "engine/Graphics.hpp"
#include "engine/Log.hpp"
#include "engine/Runtime.hpp"
#include "engine/Widgets.hpp"
#include "game/board/GameSetting.hpp"
#include "game/home/HomeController.hpp"
#include "game/home/NeumorphText.hpp"
#include "game/text/Translation.hpp"

namespace quartet {

bool ActiveGameCard::IsOnline() const {
    // A room's card is online even before its first snapshot ("{}" reads as mode 0).
    return roomId || gameData.mode == GameSetting::FRIENDS || gameData.mode == GameSetting::RANDOM;
}

void ActiveGameCard::SetData(const GameData& data) {
    gameData = data;
    SetContent();
}

void ActiveGameCard::SetContent() {
    // Online cards come with the room list; a local snapshot is all a card shows here.
    if (IsOnline()) SetOnlineContent();
    ShowSides();
    if (!IsOnline()) {
        if (turnSignal) turnSignal->color = GO_GREEN;
        if (turnText) turnText->SetText(Tr("Continue"));
        if (modeText && gameData.mode >= 0 && gameData.mode < int(GameSetting::modeNames.size()))
            modeText->text = Tr(GameSetting::modeNames[std::size_t(gameData.mode)]);
        // Each mode has its own picture: pass-and-play is not played against the robot.
        if (avatarImg)
            avatarImg->sprite =
                gameData.mode == GameSetting::LOCAL ? "avatar-players" : "avatar-computer";
    }
    // SetContent runs on every update; without the flag each run would add a listener and one tap
    // would call OnClick several times.
    if (!clickRegistered_)
        if (auto* button = object().GetComponent<engine::Button>()) {
            button->onClick.AddListener([this] { OnClick(); });
            clickRegistered_ = true;
        }
}

bool ActiveGameCard::Plays(const std::string& colour) const {
    // A room before its first snapshot has only its seats.
    if (gameData.sides.empty() && roomData.playerInfos)
        return roomData.playerInfos->contains(colour);
    const DiceData* side = gameData.sides.Find(colour);
    return side && side->isPlaying;
}

void ActiveGameCard::ShowSides() {
    bool ringShown = false;
    for (std::size_t i = 0; i < sidePawns.size(); ++i) {
        engine::Image* pawn = sidePawns[i].get();
        if (!pawn) continue;
        const std::string& colour = GameSetting::colors[i];
        const bool plays = Plays(colour);
        pawn->object().SetActive(plays);
        const bool onTurn = plays && gameData.turn == colour;
        // The other pawns are set back to 1, since an earlier redraw may have enlarged them.
        pawn->object().SetLocalScale({onTurn ? 1.3f : 1.f, onTurn ? 1.3f : 1.f, 1});
        if (onTurn && turnRing) turnRing->SetLocalPosition(pawn->object().localPosition());
        ringShown = ringShown || onTurn;
    }
    // The ring is hidden when no playing side has the turn, rather than left under the last pawn.
    if (turnRing) turnRing->SetActive(ringShown);
}

void ActiveGameCard::OnClick() {
    engine::Log("OnCLiCk!");
    // Blocks a second tap while the match opens. On the online path NotOpened lifts the block if
    // the room cannot be read.
    if (auto* button = object().GetComponent<engine::Button>()) button->interactable = false;
    if (IsOnline()) return OpenRoom();
    // Play is not handed the snapshot, so it is stored in the settings first.
    gameSetting().currentGameData = gameData;
    engine::Object* canvas = runtime().Find("Canvas");
    auto* home = canvas ? canvas->GetComponent<HomeController>() : nullptr;
    if (!home) {
        engine::LogError("ActiveGameCard: no HomeController on Canvas");
        return;
    }
    home->Play(false);
}

}  // namespace quartet
