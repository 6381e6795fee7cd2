// The move half of a board cell: taps, the trap overlay and the movable signal.
#include <vector>

#include "engine/Log.hpp"
#include "engine/Media.hpp"
#include "engine/Runtime.hpp"
#include "engine/Widgets.hpp"
#include "game/board/DiceController.hpp"
#include "game/board/GameController.hpp"
#include "game/board/GameSetting.hpp"
#include "game/board/PieceController.hpp"
#include "game/board/SideDriver.hpp"
#include "game/board/SoundController.hpp"
#include "game/board/SquareController.hpp"
#include "game/board/StackedPiecesSelector.hpp"
#include "rules/Rules.hpp"

namespace quartet {
namespace {

// Lets the player pick between the top piece and a trapped one of the same colour below.
void OfferChoice(engine::Object& trap, PieceController& top, PieceController& below) {
    if (trap.childCount() == 0) return;
    // The selector has to be the trap's last child, with its two buttons as children 0 and 1.
    engine::Object& selectorObject = trap.GetChild(trap.childCount() - 1);
    auto* selector = selectorObject.GetComponent<StackedPiecesSelector>();
    if (!selector || selectorObject.childCount() < 2) return;
    selector->Activate(top.Color());
    auto* first = selectorObject.GetChild(0).GetComponent<engine::Button>();
    auto* second = selectorObject.GetChild(1).GetComponent<engine::Button>();
    if (!first || !second) return;
    engine::Ref<engine::Button> a = first, b = second;
    engine::Ref<engine::Object> shown = &selectorObject;
    // Builds the listener for one button. It runs only when the player picks, so it holds Refs and
    // tests each before use. Either pick clears both buttons, so these listeners do not answer a
    // later choice as well.
    auto pick = [a, b, shown](engine::Ref<PieceController> piece) {
        return [a, b, shown, piece] {
            if (shown) shown->SetActive(false);
            if (piece) piece->OnPieceClick();
            if (a) a->onClick.RemoveAllListeners();
            if (b) b->onClick.RemoveAllListeners();
        };
    };
    first->onClick.AddListener(pick(&top));
    second->onClick.AddListener(pick(&below));
}

}  // namespace

void SquareController::OnClick() {
    if (childCount <= 0 || !gc || !gc->rulesBoard) return;
    const std::string& turn = board().diceController.turn;
    // A side without an entry in modeMap has no known driver, so its tap is dropped, as is a tap
    // for a side that the computer or a remote device drives.
    const int* driver = gameSetting().sideSetting.modeMap.Find(turn);
    if (!driver || !SideDriver::Of(*driver).TakesTaps()) return;
    // The rules name the piece from the current position; this method only shows the answer. No
    // move, or a move whose piece is not found, ends the tap without effect.
    const rules::TapAnswer answer = rules::TapCell(gc->CurrentPosition(), *gc->rulesBoard, myIndex);
    PieceController* piece = answer.move ? gc->PieceOf(*answer.move) : nullptr;
    if (!piece) return;
    // With a choice to make, the tap itself moves nothing: the piece moves once a selector button
    // is pressed.
    if (answer.choose) {
        if (PieceController* below = gc->PieceOf(*answer.choose); below && trap)
            OfferChoice(*trap, *piece, *below);
        return;
    }
    piece->OnPieceClick();
}

void SquareController::RunDueSignals() {
    // The signal checks scheduled a second ago; they only show or hide the circle, so those
    // due together run once.
    const double now = runtime().time().time + 1e-9;
    bool due = false;
    // Each entry is pushed as the current time plus one second, so the front is the earliest and
    // the loop can stop at the first one not yet due.
    while (!signalDue_.empty() && signalDue_.front() <= now) {
        signalDue_.pop_front();
        due = true;
    }
    if (due) SignalMovableChildren();
}

void SquareController::TrapChildren() {
    if (gc) gc->RetrapCell(*this);
}

void SquareController::ShowTrap() {
    if (!trap) return;
    // Drawn over the highest trapped piece, so under the top run of one colour.
    const auto& children = object().children();
    // Runs from the top child down: with three children i is 2, 1, 0, and an empty cell skips the
    // loop. The first trapped piece met is therefore the highest.
    for (std::size_t i = children.size(); i-- > 0;)
        if (PieceController* piece = PieceController::Of(*children[i]); piece && piece->trapped) {
            trap->SetSiblingIndex(int(i));
            trap->SetActive(true);
            return;
        }
    // Nothing is trapped, so the hidden overlay goes to the bottom, out of the way of the pieces'
    // order.
    trap->SetActive(false);
    trap->SetAsFirstSibling();
}

void SquareController::AnimateTrap(bool animate) {
    if (!trap) return;
    trap->SetActive(true);
    // Without `animate` the overlay simply appears, with no sound and no closing cage.
    if (!animate) return;
    if (auto* sound = trap->GetComponent<engine::AudioSource>();
        sound && runtime().settings().GetInt("sound", 0) == 0)
        sound->Play();
    if (trapCage) StartSequence(GameController::DecreaseScale(trapCage, {4, 4}, {1, 1}, {}));
}

bool SquareController::hasMovable() const {
    for (const auto& child : object().children())
        if (PieceController* piece = PieceController::Of(*child);
            piece && piece->MeetsPrntRequirement())
            return true;
    return false;
}

// Either adds the circle or takes it away. When no piece can move, the call ends in the removal
// below, and FixedUpdate relies on that to clear a signal that no longer holds.
void SquareController::SignalMovableChildren() {
    if (hasMovable() && !object().Find("signal")) {
        if (signaling || !gc || !gc->signalCircle) return;
        engine::Object& made = engine::Instantiate(*gc->signalCircle, &object());
        made.SetLocalScale({1.2f, 1.2f, 0});
        made.SetAsFirstSibling();
        made.SetLocalPosition({0, 0, 0});
        made.SetActive(true);
        circle = &made;
        SetSignaling(true);
        // The cell has to stay awake while it signals, because FixedUpdate is what notices that
        // the signal must go.
        WantFixedUpdate(true);
        return;
    }
    if (circle) circle->Destroy();
    circle = nullptr;
    SetSignaling(false);
}

void SquareController::SetSignaling(bool on) {
    signaling = on;
    if (auto* button = object().GetComponent<engine::Button>()) button->focusable = on;
}

void SquareController::FixedUpdate() {
    RunDueSignals();
    // A check queued at time 12.0 falls due at 13.0. Once the circle shows, no more are queued;
    // each step instead tests whether a piece can still move. A signalling cell that has lost its
    // pieces drops the circle at once.
    if (childCount > 0) {
        if (!signaling)
            signalDue_.push_back(runtime().time().time + 1.0);
        else if (!hasMovable())
            SignalMovableChildren();
    } else if (signaling) {
        SignalMovableChildren();
    }
    SleepWhenIdle();
    // Only a cell without a main direction that holds exactly four pieces goes on to the finish.
    if (mainDirection != -1 || childCount != 4 || object().childCount() == 0 || !gc) return;
    PieceController* first = PieceController::Of(object().GetChild(0));
    // Child 0 speaks for all four pieces; while something else lies at the bottom, the finish
    // waits for a later step. FinishShown keeps SetWinner from being called again on every step
    // afterwards.
    if (!first || gc->FinishShown(first->Color())) return;
    if (first->myDice) first->myDice->SetWinner();
}

void SquareController::SleepWhenIdle() {
    // Without pieces or signal a fixed step only runs the checks that fall due, so the cell
    // sleeps until the next one; a piece arriving or a signal shown wakes it.
    if (childCount > 0 || signaling) return;
    WantFixedUpdate(false);
    // Checks queued while pieces stood here still have to run. Each wake handles those due and
    // comes back here to set the next, until the queue is empty.
    if (!signalDue_.empty()) WakeFixedUpdateAt(signalDue_.front());
}

}  // namespace quartet
