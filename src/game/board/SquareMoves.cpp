// The move half of a board cell: taps, steps and leaps, captures, traps and the signal.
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

namespace quartet {
namespace {

using Json = nlohmann::ordered_json;

std::vector<engine::Object*> ChildList(const engine::Object& o) {
    std::vector<engine::Object*> list;
    list.reserve(o.childCount());
    for (const auto& child : o.children()) list.push_back(child.get());
    return list;
}

// Lets the player pick between the top piece and a trapped one of the same colour below.
void OfferChoice(engine::Object& trap, PieceController& top, PieceController& below) {
    if (trap.childCount() == 0) return;
    engine::Object& selectorObject = trap.GetChild(trap.childCount() - 1);
    auto* selector = selectorObject.GetComponent<StackedPiecesSelector>();
    if (!selector || selectorObject.childCount() < 2) return;
    selector->Activate(top.Color());
    auto* first = selectorObject.GetChild(0).GetComponent<engine::Button>();
    auto* second = selectorObject.GetChild(1).GetComponent<engine::Button>();
    if (!first || !second) return;
    engine::Ref<engine::Button> a = first, b = second;
    engine::Ref<engine::Object> shown = &selectorObject;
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
    if (childCount <= 0) return;
    const std::string& turn = game().diceController.turn;
    const int* driver = gameSetting().sideSetting.modeMap.Find(turn);
    if (!driver || !SideDriver::Of(*driver).TakesTaps()) return;
    engine::Object& self = object();
    if (self.childCount() == 0) return;
    PieceController* top = PieceController::Of(self.GetChild(self.childCount() - 1));
    if (!top) return;
    PieceController* below = nullptr;
    if (self.CompareTag("star") && self.childCount() >= 2) {
        for (std::size_t i = self.childCount() - 1; i-- > 0;) {
            PieceController* x = PieceController::Of(self.GetChild(i));
            if (!x || x->Color() != turn || !x->MeetsPrntRequirement()) continue;
            below = x;
            if (top->Color() == x->Color() && x->IsTrapped() && trap) {
                OfferChoice(*trap, *top, *x);
                return;
            }
        }
    }
    if (top->MeetsPrntRequirement())
        top->OnPieceClick();
    else if (below)
        below->OnPieceClick();
}

void SquareController::Move(engine::Object& child) {
    movingChild = &child;
    auto* piece = child.GetComponent<PieceController>();
    if (!piece || !CanMove(piece->outcome, piece->Color())) return;
    const std::string& color = piece->Color();
    const double frameTime = runtime().time().deltaTime;
    engine::Ref<PieceController> p = piece;
    SquareController* destination = entry.get();
    if (piece->IsCaught()) destination = piece->GetHome();
    if (destination) {
        destination->SpawnChild(child);
        const Placement target = destination->GetScaleAndPosition(destination->GetMyIndex(child));
        if (soundController) soundController->PlaySound(SoundController::SLIDE);
        if (gc)
            gc->Emit(
                "leap",
                Json{{"piece", child.name()}, {"from", myIndex}, {"to", destination->myIndex}});
        piece->ReduceOutcome(GetReqrdOutcome(color));
        engine::Ref<SquareController> landing = entry;
        StartSequence(GameController::MoveTowards(&child, target.position, target.scale,
                                                  float(frameTime * 1500), [landing] {
                                                      if (landing) landing->TrapChildren();
                                                  }));
        return;
    }
    SquareController* next = GetNextSquare(piece);
    if (!next) {
        engine::LogError("no next cell from " + object().name() + " for " + child.name());
        return;
    }
    nextSqr = &next->object();
    next->SpawnChild(child);
    const Placement target = next->GetScaleAndPosition(next->GetMyIndex(child));
    if (soundController) soundController->PlaySound(SoundController::MOVE);
    if (gc)
        gc->Emit("step", Json{{"piece", child.name()}, {"from", myIndex}, {"to", next->myIndex}});
    const int cost = GetReqrdOutcome(color);
    engine::Ref<SquareController> n = next;
    StartSequence(GameController::MoveTowards(&child, target.position, {0, 0},
                                              float(frameTime * 600), [this, p, n, cost] {
                                                  // Called off (its side left): no payment,
                                                  // no capture, no pass.
                                                  if (!p || p->outcome <= 0) return;
                                                  p->ReduceOutcome(cost);
                                                  if (p->outcome <= 0) {
                                                      if (n) {
                                                          n->CatchChildren();
                                                          n->TrapChildren();
                                                      }
                                                      return;
                                                  }
                                                  StartSequence(Continue());
                                              }));
}

void SquareController::RunDueSignals() {
    // The signal checks scheduled a second ago; they only show or hide the circle, so those
    // due together run once.
    const double now = runtime().time().time + 1e-9;
    bool due = false;
    while (!signalDue_.empty() && signalDue_.front() <= now) {
        signalDue_.pop_front();
        due = true;
    }
    if (due) SignalMovableChildren();
}

engine::Sequence SquareController::Continue() {
    co_await engine::Seconds{0.0001};
    engine::Ref<engine::Object> mover = movingChild;
    if (nextSqr && mover)
        if (auto* next = nextSqr->GetComponent<SquareController>()) next->Move(*mover);
    movingChild = nullptr;
}

void SquareController::CatchChildren() {
    engine::Object& self = object();
    if (self.CompareTag("star") || IsPrison() || GetTransformChildCount() == 0) return;
    const auto children = ChildList(self);
    PieceController* mover = PieceController::Of(*children.back());
    if (!mover || mover->outcome >= 1) return;
    const double frameTime = runtime().time().deltaTime;
    for (std::size_t i = children.size() - 1; i-- > 1;) {
        PieceController* victim = PieceController::Of(*children[i]);
        if (!victim || victim->Color() == mover->Color()) continue;
        // After any walk the other pieces on an ordinary cell share one colour: the victim's.
        SquareController* prison = mover->GetPrison(victim->Color());
        if (!prison) {
            engine::LogError("no prison of " + mover->Color() + " for " + victim->Color());
            continue;
        }
        victim->SetCaught(true);
        mover->AddExtraTurn();
        prison->SpawnChild(victim->object());
        if (soundController) {
            soundController->PlaySound(SoundController::SLIDE);
            soundController->PlaySound(SoundController::CATCH);
        }
        const Placement target = prison->GetScaleAndPosition(-1);
        if (gc) {
            gc->Emit("capture", Json{{"piece", victim->object().name()},
                                     {"by", mover->object().name()},
                                     {"cell", myIndex},
                                     {"prison", prison->myIndex}});
            gc->SaveGameSnapshot(mover->Color());
        }
        StartSequence(GameController::MoveTowards(&victim->object(), target.position, target.scale,
                                                  float(frameTime * 1500), {}));
    }
}

void SquareController::TrapChildren() {
    UnTrap();
    if (!trap) return;
    engine::Object& self = object();
    if (self.childCount() == 0) return;
    // A piece that is only passing over the star traps nothing.
    if (PieceController* last = PieceController::Of(self.GetChild(self.childCount() - 1));
        last && last->outcome > 0)
        return;
    const auto children = ChildList(self);
    PieceController* top = nullptr;
    bool trappedAny = false;
    for (std::size_t i = children.size(); i-- > 0;) {
        PieceController* x = PieceController::Of(*children[i]);
        if (!x) continue;
        if (!top) {
            top = x;
            continue;
        }
        if (!trappedAny && x->Color() == top->Color()) continue;
        if (!trappedAny) {
            trappedAny = true;
            trap->SetSiblingIndex(x->object().GetSiblingIndex());
        }
        x->SetTrapped(true);
    }
    if (!trappedAny) UnTrap();
}

void SquareController::UnTrap() {
    if (trap) trap->SetActive(false);
    for (engine::Object* child : ChildList(object())) {
        if (child->name() == "trap")
            child->SetAsFirstSibling();
        else if (PieceController* piece = PieceController::Of(*child))
            piece->trapped = false;
        else
            SignalMovableChildren();
    }
}

void SquareController::AnimateTrap(bool animate) {
    if (!trap) return;
    trap->SetActive(true);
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

void SquareController::SignalMovableChildren() {
    if (hasMovable() && !object().Find("signal")) {
        if (signaling || !gc || !gc->signalCircle) return;
        engine::Object& made = engine::Instantiate(*gc->signalCircle, &object());
        made.SetLocalScale({1.2f, 1.2f, 0});
        made.SetAsFirstSibling();
        made.SetLocalPosition({0, 0, 0});
        made.SetActive(true);
        circle = &made;
        signaling = true;
        WantFixedUpdate(true);
        return;
    }
    if (circle) circle->Destroy();
    circle = nullptr;
    signaling = false;
}

void SquareController::FixedUpdate() {
    RunDueSignals();
    if (childCount > 0) {
        if (!signaling)
            signalDue_.push_back(runtime().time().time + 1.0);
        else if (!hasMovable())
            SignalMovableChildren();
    } else if (signaling) {
        SignalMovableChildren();
    }
    SleepWhenIdle();
    if (mainDirection != -1 || childCount != 4 || object().childCount() == 0) return;
    PieceController* first = PieceController::Of(object().GetChild(0));
    if (!first) return;
    if (gameSetting().IsRanked(first->Color())) return;
    if (first->myDice) first->myDice->SetWinner();
}

void SquareController::SleepWhenIdle() {
    // Without pieces or signal a fixed step only runs the checks that fall due, so the cell
    // sleeps until the next one; a piece arriving or a signal shown wakes it.
    if (childCount > 0 || signaling) return;
    WantFixedUpdate(false);
    if (!signalDue_.empty()) WakeFixedUpdateAt(signalDue_.front());
}

}  // namespace quartet
