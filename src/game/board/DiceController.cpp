#include "game/board/DiceController.hpp"

#include <algorithm>

#include "engine/Graphics.hpp"
#include "engine/Log.hpp"
#include "engine/Media.hpp"
#include "engine/Runtime.hpp"
#include "engine/Widgets.hpp"
#include "game/AppNotificationManager.hpp"
#include "game/board/DiceStatistics.hpp"
#include "game/board/GameController.hpp"
#include "game/board/GameSetting.hpp"
#include "game/board/PieceController.hpp"
#include "game/board/ProfileController.hpp"
#include "game/board/SideDriver.hpp"
#include "game/board/SoundController.hpp"
#include "game/board/SquareController.hpp"
#include "game/online/RoomTurns.hpp"

namespace quartet {

using Json = nlohmann::ordered_json;
using Side = GameSetting::SideSetting;

const std::string& DiceController::Color() const {
    return object().tag();
}

const SideDriver& DiceController::Driven() const {
    return SideDriver::Of(ReplaysRecord() ? Side::ONLINE : Driver());
}

int DiceController::Driver() const {
    const int* kind = gameSetting().sideSetting.modeMap.Find(Color());
    return kind ? *kind : Side::LOCAL;
}

engine::Object* DiceController::Panel() const {
    return object().parent();
}

void DiceController::SetSideVisible(bool visible) {
    for (auto& piece : myPieces)
        if (piece) piece->object().SetActive(visible);
    if (engine::Object* panel = Panel()) panel->SetActive(visible);
}

void DiceController::Awake() {
    if (engine::Object* panel = Panel())
        if (engine::Object* profile = panel->Find("Profile"))
            profileController = profile->GetComponent<ProfileController>();
    const bool playing = gameSetting().IsPlaying(Color());
    if (!playing) SetSideVisible(false);
    if (!Driven().TakesTaps())
        if (auto* button = object().GetComponent<engine::Button>()) button->interactable = false;
    if (!playing) return;
    Driven().OnCreated(*this);
    if (!gameSetting().IsOnline()) return;
    TakeStoredPlayData();
    SetProfilePicture();
}

void DiceController::FixedUpdate() {
    if (!gameSetting().IsPlaying(Color())) return;
    engine::Object* panel = Panel();
    if (outcome == 0 && panel && panel->childCount() > 1) panel->GetChild(1).SetActive(false);
    const bool isMyTurn = CanPlay();
    // The highlight stays on for the whole turn, while the side chooses a piece too.
    const bool highlighted = turn() == Color();
    if (panel && !panelAnimator_) panelAnimator_ = panel->GetComponent<engine::Animator>();
    if (panelAnimator_) {
        panelAnimator_->SetBool("turn", highlighted);
        panelAnimator_->SetBool("ready", isMyTurn);
    }
    if (profileController) profileController->SetTurn(highlighted);
    if (!isMyTurn) return;
    Driven().OnMayThrow(*this);
}

bool DiceController::CanPlay() const {
    return turn() == Color() && outcome <= 0 && ChildHasPlayed();
}

bool DiceController::ArePiecesHome() const {
    return std::all_of(myPieces.begin(), myPieces.end(), [](const auto& piece) {
        SquareController* cell = piece ? piece->Cell() : nullptr;
        return cell && cell->IsYard();
    });
}

bool DiceController::ChildHasPlayed() const {
    return std::all_of(myPieces.begin(), myPieces.end(),
                       [](const auto& piece) { return !piece || piece->outcome <= 0; });
}

bool DiceController::PiecesCanMove() const {
    return std::any_of(myPieces.begin(), myPieces.end(), [](const auto& piece) {
        return piece && piece->MeetsPrntRequirement() && piece->outcome <= 0;
    });
}

void DiceController::OnClick() {
    bool counted = std::exchange(labourCounted_, false);
    // A throw handed over is accepted once, by the handover; a tap while a throw is held
    // (handed over or not) is no second throw.
    const bool handedOver = std::exchange(acceptingHandover_, false);
    if (!handedOver && !CanPlay()) return;
    if (game().gameController.animating && !receivedLabour) return;
    // A side replaying its record throws only what it recorded (a tap draws nothing).
    if (ReplaysRecord() && onlineOutcome == 0 && restoredOutcome == 0 && !receivedLabour) return;
    if (currentStamp) currentStamp->SetActive(false);
    currentStamp = nullptr;
    if (outcome <= 0 && restoredOutcome <= 0) {
        engine::Random& random = runtime().random();
        int v = random.Range(1, 7);
        bool fair = true;  // drawn from 1 to 6: only these tell whether the die is fair
        if (clickCount >= 3 && ArePiecesHome()) {
            v = random.Range(5, 7);
            clickCount = v == 6 ? 0 : 1;
            fair = false;
        }
        // A new online match starts every side with a six on this device.
        if (gameSetting().IsOnline() && gameSetting().newGame && clickCount == 0) {
            v = 6;
            clickCount = 1;
            fair = false;
        }
        receivedLabour = false;
        outcome = v;
        if (fair) DiceStatistics::Record(runtime().settings(), Color(), v);
    }
    if (testOutcome != 0) {
        if (testOutcome >= 1 && testOutcome <= 6)
            outcome = testOutcome;
        else
            engine::LogError("forced die value " + std::to_string(testOutcome) + " refused");
    }
    // Online, a throw restored with the board or already counted as applied (a transferred
    // throw from a record) is no new entry.
    if (restoredOutcome != 0) {
        outcome = restoredOutcome;
        restoredOutcome = 0;
        noDiceDelay = true;
        counted = true;
    }
    if (onlineOutcome != 0) {
        outcome = onlineOutcome;
        onlineOutcome = 0;
        CountApplied(outcome);
        counted = true;
    }
    if (outcome == 6) extraTurn = true;
    float rollTime = noDiceDelay ? 0.f : 0.6f;
    noDiceDelay = false;
    if (receivedLabour) {
        if (soundController) soundController->PlaySound(SoundController::TRANSFER);
        rollTime = 0;
    } else {
        if (auto* animator = object().GetComponent<engine::Animator>())
            animator->SetBool("fired", true);
        if (soundController) soundController->PlaySound(SoundController::DICE);
    }
    if (gameController)
        gameController->Emit(
            "throw", Json{{"side", Color()}, {"value", outcome}, {"transferred", receivedLabour}});
    StartSequence(DisableAnimation(outcome, rollTime));
    ++clickCount;
    // A held throw is part of the saved match: resumed, it is played, not thrown again.
    if (!gameSetting().IsOnline() && game().gameController.onGame && gameController)
        gameController->SaveGameSnapshot(Color());
    if (gameSetting().IsOnline() && gameSetting().thisUserColor == Color() && !counted) {
        CountApplied(outcome);
        diceOutcomes.push_back(outcome);
        SetOnlineOutcome();
        if (gameController) gameController->SaveGameSnapshot(Color());
    }
}

engine::Sequence DiceController::DisableAnimation(int _outcome, float time) {
    co_await engine::Seconds{time};
    if (auto* animator = object().GetComponent<engine::Animator>())
        animator->SetBool("fired", false);
    if (engine::Object* panel = Panel(); panel && panel->childCount() > 1) {
        engine::Object& face = panel->GetChild(1);
        if (auto* image = face.GetComponent<engine::Image>()) image->sprite = GetDiceFace(_outcome);
        face.SetActive(true);
    }
    StartSequence(PlayMyTurn(0.5f));
}

const std::string& DiceController::GetDiceFace(int) const {
    return diceFaces[std::size_t(std::clamp(outcome, 1, 6) - 1)];
}

int DiceController::TakeOutcome() {
    return std::exchange(outcome, 0);
}

engine::Sequence DiceController::PlayMyTurn(float delay) {
    co_await engine::Seconds{delay};
    if (outcome <= 0) co_return;
    if (PiecesCanMove()) {
        Driven().ChoosePiece(*this);
    } else {
        DiceController* imprisoner = GetImprisoner();
        // A throw never goes to a side that has left the match or finished.
        const bool lost = !imprisoner || outcome <= 0 || receivedLabour ||
                          !gameSetting().IsPlaying(imprisoner->Color()) ||
                          gameSetting().IsRanked(imprisoner->Color());
        if (lost) {
            const std::string text = outcome == 6 || extraTurn ? "Try again!" : "Try next time!";
            // The lost throw is cleared before the pass saves the snapshot, so a resumed
            // match cannot replay it.
            outcome = 0;
            SetNextTurn();
            AddStamp(text);
        } else {
            Transfer(*imprisoner);
        }
    }
    receivedLabour = false;
}

void DiceController::SetNextTurn() {
    if (extraTurn) {
        extraTurn = false;
        turn() = Color();
    } else if (!nextTurn().empty()) {
        // The side that was due may have finished meanwhile (with a transferred throw, say):
        // the turn never goes to a side that is out of the match.
        const std::string due = std::exchange(nextTurn(), "");
        const bool out = !gameSetting().IsPlaying(due) || gameSetting().IsRanked(due);
        turn() = out ? GetNextTurn(due) : due;
    } else {
        turn() = GetNextTurn(turn());
    }
    NoticeTurnOfThisUser();
    auto& room = gameSetting().currentRoomData;
    if (room.State != game::online::RoomData::OVER) room.State = game::online::RoomData::ONGOING;
    if (gameController) {
        gameController->Emit("turn", Json{{"side", turn()}});
        if (game().gameController.onGame) gameController->SaveGameSnapshot(Color());
    }
}

void DiceController::NoticeTurnOfThisUser() {
    const auto& me = gameSetting().thisUserColor;
    if (!gameSetting().IsOnline() || !me || turn() != *me || Color() == *me) return;
    // Told by the notice or seen on the screen: a check after the game closes stays quiet.
    const auto& record = game().services.noticeRecord;
    const auto& room = gameSetting().currentRoomData.roomId;
    if (record && room && gameController)
        if (auto snapshot = gameController->MakeSnapshot())
            record->TurnTold(*room, game::online::TurnFingerprint(std::move(*snapshot)));
    if (const auto& notifications = game().services.notifications)
        AppNotificationManager::NotifyTurn(runtime(), *notifications);
}

std::string DiceController::GetNextTurn(const std::string& _turn) const {
    const auto& colors = GameSetting::colors;
    const auto at = std::find(colors.begin(), colors.end(), _turn);
    if (at == colors.end()) return "";
    const std::size_t from = std::size_t(at - colors.begin());
    for (std::size_t k = 1; k < colors.size(); ++k) {
        const std::string& c = colors[(from + k) % colors.size()];
        if (gameSetting().IsPlaying(c) && !gameSetting().IsRanked(c)) return c;
    }
    return "";
}

void DiceController::AddExtraTurn() {
    if (turn() != Color()) {
        // Taken back from a side that is not this side's successor, the turn was resuming
        // after a transferred throw: it goes there once this side's extra throws are done.
        if (nextTurn().empty() && turn() != GetNextTurn(Color())) nextTurn() = turn();
        turn() = Color();
    } else {
        extraTurn = true;
    }
    if (gameController) gameController->Emit("extraTurn", Json{{"side", Color()}});
}

SquareController* DiceController::GetPrison(const std::string& tag) const {
    for (const auto& prison : myPrisons)
        if (prison && prison->object().CompareTag(tag)) return prison.get();
    return nullptr;
}

void DiceController::SetWinner() {
    if (!object().activeInHierarchy()) return;
    if (gameController) gameController->StartSequence(gameController->SetWinner(Color()));
    extraTurn = false;
    if (turn() == Color()) SetNextTurn();
}

void DiceController::DestroySide() {
    gameSetting().playingMap[Color()] = false;
    SetSideVisible(false);
}

void DiceController::UnTrapChildren() {
    for (auto& piece : myPieces)
        if (piece) piece->SetTrapped(false);
}

PieceController* DiceController::GetPiece(int idx) const {
    if (idx < 0 || idx >= int(myPieces.size())) return nullptr;
    return myPieces[std::size_t(idx)].get();
}

PieceController* DiceController::GetPiece(const std::string& pieceName) const {
    for (const auto& piece : myPieces)
        if (piece && piece->object().name() == pieceName) return piece.get();
    return nullptr;
}

}  // namespace quartet
