/*
 * Carries one side's throw from the tap to its use. OnClick settles the value, which is drawn,
 * restored, replayed from the record or handed over, has the rules accept it, and starts the timed
 * steps: DisableAnimation shows the face, then PlayMyTurn lets the driver choose a piece or
 * settles a throw that no piece can use. Between these steps the throw lives in `outcome`, and a
 * value above 0 keeps CanPlay false until a piece takes it or the rules settle it. Rules calls
 * work on a local Position, which takes effect when it is published.
 */
#include "game/board/DiceController.hpp"

#include <algorithm>

#include "engine/Graphics.hpp"
#include "engine/Log.hpp"
#include "engine/Media.hpp"
#include "engine/Runtime.hpp"
#include "engine/Widgets.hpp"
#include "game/board/DiceStatistics.hpp"
#include "game/board/GameController.hpp"
#include "game/board/GameSetting.hpp"
#include "game/board/PieceController.hpp"
#include "game/board/ProfileController.hpp"
#include "game/board/SideDriver.hpp"
#include "game/board/SideRecord.hpp"
#include "game/board/SoundController.hpp"
#include "game/board/SquareController.hpp"
#include "rules/Rules.hpp"

namespace quartet {

using Json = nlohmann::ordered_json;
using Side = GameSetting::SideSetting;

const std::string& DiceController::Color() const {
    return object().tag();
}

// The record's replayer goes before the driver kind, so a side that replays is not also driven by
// its own player. ReplaysRecord has checked `record` for null before it is used here.
const SideDriver& DiceController::Driven() const {
    return ReplaysRecord() ? record->Replayer() : SideDriver::Of(Driver());
}

bool DiceController::ReplaysRecord() const {
    return record && record->ReplaysRecord();
}

bool DiceController::ReplayingMove() const {
    return record && record->ReplayingMove();
}

// A colour missing from modeMap counts as LOCAL.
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
    // Set before the early return below, so the button of a side that takes no taps is disabled
    // whether or not the side plays. OnCreated runs for playing sides alone.
    if (!Driven().TakesTaps())
        if (auto* button = object().GetComponent<engine::Button>()) button->interactable = false;
    if (!playing) return;
    Driven().OnCreated(*this);
}

void DiceController::FixedUpdate() {
    if (!gameSetting().IsPlaying(Color())) return;
    engine::Object* panel = Panel();
    // Runs on each fixed step while no throw is held, so the face disappears soon after
    // TakeOutcome clears the throw.
    if (outcome == 0) DiceView::HideFace(object());
    const bool isMyTurn = CanPlay();
    // The highlight stays on for the whole turn, while the side chooses a piece too.
    const bool highlighted = turn() == Color();
    // Looked up on the first step that finds a panel, then kept, to spare a component search per
    // step.
    if (panel && !panelAnimator_) panelAnimator_ = panel->GetComponent<engine::Animator>();
    if (panelAnimator_) {
        panelAnimator_->SetBool("turn", highlighted);
        panelAnimator_->SetBool("ready", isMyTurn);
    }
    if (profileController) profileController->SetTurn(highlighted);
    if (!isMyTurn) return;
    // Called on every fixed step for as long as the side may throw, not once a turn, so a driver
    // has to keep its own timing.
    Driven().OnMayThrow(*this);
}

bool DiceController::CanPlay() const {
    return turn() == Color() && outcome <= 0 && ChildHasPlayed();
}

bool DiceController::ChildHasPlayed() const {
    return std::all_of(myPieces.begin(), myPieces.end(),
                       [](const auto& piece) { return !piece || piece->outcome <= 0; });
}

// One piece has to meet both conditions: a piece that could move but still has steps pending does
// not count. Empty slots are skipped.
bool DiceController::PiecesCanMove() const {
    return std::any_of(myPieces.begin(), myPieces.end(), [](const auto& piece) {
        return piece && piece->MeetsPrntRequirement() && piece->outcome <= 0;
    });
}

void DiceController::OnClick() {
    if (!gameController || !gameController->rulesBoard || !Side()) return;
    // Both marks are read and cleared at once, so they hold for this call and cannot leak into a
    // later throw, even if a check below refuses this one.
    bool counted = std::exchange(labourCounted_, false);
    // A throw handed over is accepted once, by the handover; a tap while a throw is held
    // (handed over or not) is no second throw.
    const bool handedOver = std::exchange(acceptingHandover_, false);
    if (!handedOver && !CanPlay()) return;
    // `animating` is shared by the whole board, so another side's moving piece or growing medal
    // also holds up this throw. A transferred throw goes ahead regardless.
    if (board().gameController.animating && !receivedLabour) return;
    // A side replaying its record throws only what it recorded (a tap draws nothing).
    if (ReplaysRecord() && onlineOutcome == 0 && restoredOutcome == 0 && !receivedLabour) return;
    if (currentStamp) currentStamp->SetActive(false);
    currentStamp = nullptr;
    if (!handedOver && restoredOutcome <= 0) {
        // Drawn by the rules' dice: the help throw, and six for a side's first throw of a
        // new online match.
        rules::Position position = gameController->CurrentPosition();
        const bool firstSix = gameSetting().IsOnline() && gameSetting().newGame;
        engine::Random& random = runtime().random();
        const rules::Drawn drawn = rules::DrawThrow(
            position, *gameController->rulesBoard, *Side(),
            [&random](int lo, int hi) { return random.Range(lo, hi); }, firstSix);
        clickCount = position.Side(*Side()).tries;
        receivedLabour = false;
        outcome = drawn.value;
        // Only draws the rules call fair are counted, because the statistics compare the counts
        // with one sixth for each face.
        if (drawn.fair) DiceStatistics::Record(runtime().settings(), Color(), drawn.value);
    }
    // Replaces the drawn value, but a restored or recorded throw below still overrides it. With 7
    // an error is logged and the value already in `outcome` stays.
    if (testOutcome != 0) {
        if (testOutcome >= 1 && testOutcome <= 6)
            outcome = testOutcome;
        else
            engine::LogError("forced die value " + std::to_string(testOutcome) + " refused");
    }
    // Online, a throw restored with the board or already counted as applied (a transferred
    // throw from a record) is no new entry.
    if (restoredOutcome != 0) {
        // Cleared as it is used, so it is played once. `counted` keeps it from being written to
        // the record again, and noDiceDelay lets the face appear without a roll.
        outcome = restoredOutcome;
        restoredOutcome = 0;
        noDiceDelay = true;
        counted = true;
    }
    if (onlineOutcome != 0) {
        outcome = onlineOutcome;
        onlineOutcome = 0;
        if (record) record->CountApplied(outcome);
        counted = true;
    }
    if (!handedOver) {
        // Accepted by the rules: held, a six's extra turn, one more try.
        const bool restoredHandover = receivedLabour;
        rules::Position position = gameController->CurrentPosition();
        // Cleared first, so that the rules accept the throw for a side that holds none. A handover
        // skips this block because HandOver has already published its position.
        position.Side(*Side()).held = 0;
        rules::AcceptThrow(position, *Side(), outcome);
        position.Side(*Side()).handedOver = restoredHandover;
        gameController->Publish(position);
    }
    // An ordinary throw rolls for 0.6 s and PlayMyTurn waits another 0.5 s, so a piece is chosen
    // about 1.1 s after the tap. Restored and transferred throws skip the 0.6 s.
    float rollTime = noDiceDelay ? 0.f : 0.6f;
    noDiceDelay = false;
    if (receivedLabour) {
        if (soundController) soundController->PlaySound(SoundController::TRANSFER);
        rollTime = 0;
    } else {
        DiceView::StartRoll(object());
        if (soundController) soundController->PlaySound(SoundController::DICE);
    }
    if (gameController)
        gameController->Emit(
            "throw", Json{{"side", Color()}, {"value", outcome}, {"transferred", receivedLabour}});
    StartSequence(DisableAnimation(outcome, rollTime));
    // A held throw is part of the saved match: resumed, it is played, not thrown again.
    if (!gameSetting().IsOnline() && board().gameController.onGame && gameController)
        gameController->SaveGameSnapshot(Color());
    // Just the device's own side writes its throws to the record, and not those already counted,
    // which would otherwise be entered twice.
    if (gameSetting().IsOnline() && gameSetting().thisUserColor == Color() && !counted) {
        if (record) record->RecordThrow(outcome);
        if (gameController) gameController->SaveGameSnapshot(Color());
    }
}

engine::Sequence DiceController::DisableAnimation(int, float time) {
    co_await engine::Seconds{time};
    // The face is the throw held when the roll ends.
    view.ShowFace(object(), outcome);
    StartSequence(PlayMyTurn(0.5f));
}

// Reading and clearing are one step, so two pieces cannot use the same throw: a second call
// returns 0.
int DiceController::TakeOutcome() {
    return std::exchange(outcome, 0);
}

engine::Sequence DiceController::PlayMyTurn(float delay) {
    co_await engine::Seconds{delay};
    // The throw may have been taken or cleared during the delay, and then there is nothing left to
    // settle.
    if (outcome <= 0) co_return;
    if (PiecesCanMove()) {
        Driven().ChoosePiece(*this);
    } else {
        // For a handover this settled position is dropped: Transfer flies the face across, and
        // HandOver settles afresh on arrival. A lost throw is published at once by ShowLost.
        rules::Position position = gameController->CurrentPosition();
        const rules::Events events =
            rules::SettleUnusable(position, *gameController->rulesBoard, *Side());
        if (events.empty()) co_return;
        if (events.front().kind == rules::EventKind::Handover) {
            if (DiceController* to = gameController->GetDice(
                    std::string(rules::ColorName(rules::Color(events.front().other)))))
                Transfer(*to);
        } else {
            ShowLost(position, events);
        }
    }
    receivedLabour = false;
}

void DiceController::SetWinner() {
    if (!object().activeInHierarchy() || !gameController) return;
    gameController->ShowFinish(Color());
}

std::optional<rules::Color> DiceController::Side() const {
    return rules::ColorNamed(Color());
}

// Clearing playingMap also takes the side out of the count of sides left in the match.
void DiceController::DestroySide() {
    gameSetting().playingMap[Color()] = false;
    SetSideVisible(false);
}

// nullptr means a bad index or an empty slot, so callers have to check the result.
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
