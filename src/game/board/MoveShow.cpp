// Showing a move the rules have made: the walk step by step or the leap, then what it caused
// (arrival, captures, traps, the pass of the turn), each when the walk gets there.
#include <memory>

#include "engine/Runtime.hpp"
#include "game/board/DiceController.hpp"
#include "game/board/GameController.hpp"
#include "game/board/GameSetting.hpp"
#include "game/board/PieceController.hpp"
#include "game/board/SoundController.hpp"
#include "game/board/SquareController.hpp"
#include "game/board/MatchListener.hpp"
#include "rules/Rules.hpp"

namespace quartet {
namespace {

using Json = nlohmann::ordered_json;
using rules::Event;
using rules::EventKind;

// Steps and leaps carry the piece itself; every other kind reports a consequence or a trap.
// ShowMove uses this split to find where the walk ends.
bool IsMove(const Event& e) {
    return e.kind == EventKind::Step || e.kind == EventKind::Leap;
}

}  // namespace

// A walk being shown, handed from step to step by the animations' callbacks.
struct GameController::WalkShow {
    // Both are Refs because the animation callbacks run long after the call that made them, and
    // test them before going on.
    engine::Ref<GameController> gc;
    engine::Ref<PieceController> piece;
    rules::Events events;
    std::size_t next = 0;      // the next event to show
    std::size_t lastMove = 0;  // the walk's last step or leap
};

// Takes the finished result and the events that led to it. With the events Trap, Step, Step,
// Capture, Pass, lastMove becomes 2: ShowNext plays indexes 0 to 2 one animation at a time, and
// ShowAfterWalk then handles Capture and Pass from index 3.
void GameController::ShowMove(PieceController& piece, rules::Position after,
                              rules::Events events) {
    // Held back while the piece walks. Whichever of EndWalk, ShowLeap or ShowFinish gets there
    // first publishes it and empties the optional, so it is published once.
    shownAfter_ = std::move(after);
    auto show = std::make_shared<WalkShow>(WalkShow{this, &piece, std::move(events)});
    for (std::size_t i = 0; i < show->events.size(); ++i)
        if (IsMove(show->events[i])) show->lastMove = i;
    ShowNext(show);
}

// Starts at most one animation per call, and that animation's callback resumes the walk. Events
// other than traps that precede the last move are passed over unshown, so consequences must follow
// it in the list.
void GameController::ShowNext(const std::shared_ptr<WalkShow>& show) {
    // Traps on a star cell the piece leaves are shown once it has left.
    std::vector<Event> leaving;
    while (show->next <= show->lastMove && show->next < show->events.size()) {
        const Event& e = show->events[show->next++];
        if (e.kind == EventKind::Trap) leaving.push_back(e);
        if (e.kind == EventKind::Step) return ShowStep(show, e, leaving);
        if (e.kind == EventKind::Leap) return ShowLeap(show, e);
    }
    EndWalk(show);
}

void GameController::ShowStep(const std::shared_ptr<WalkShow>& show, const Event& step,
                              const std::vector<Event>& leaving) {
    PieceController& piece = *show->piece;
    SquareController* from = CellAt(step.from);
    SquareController* to = CellAt(step.to);
    if (!from || !to) return;
    from->movingChild = &piece.object();
    from->nextSqr = &to->object();
    // Read once as the step starts, so the amount given to MoveTowards stays fixed for its
    // animation: at 1/60 s a step passes 10 and a leap, with its factor of 1500, passes 25.
    const double frameTime = runtime().time().deltaTime;
    // The piece joins its new cell before the animation runs. The placement below asks for its
    // index there, and ShowTraps traps only pieces whose current cell is the one given.
    to->SpawnChild(piece.object());
    if (from->object().CompareTag("star")) {
        ShowTraps(*from, leaving);
        ShowTraps(*to, {});
    }
    const SquareController::Placement target = to->GetScaleAndPosition(to->GetMyIndex(piece.object()));
    if (auto* sound = object().GetComponent<SoundController>()) sound->PlaySound(SoundController::MOVE);
    Emit("step", Json{{"piece", piece.object().name()}, {"from", step.from}, {"to", step.to}});
    engine::Ref<SquareController> left = from;
    from->StartSequence(MoveTowards(&piece.object(), target.position, {0, 0},
                                    float(frameTime * 600), [show, left] {
                                        // Called off (its side left): nothing more is shown.
                                        if (!show->gc || !show->piece || show->piece->outcome <= 0)
                                            return;
                                        // next already points past the step just shown. If no
                                        // further step or leap remains the walk ends here,
                                        // otherwise the following step starts after a tiny delay
                                        // on the cell just left.
                                        if (show->next > show->lastMove) return show->gc->EndWalk(show);
                                        if (!left) return;
                                        left->StartSequence(DelayCall(
                                            [show] {
                                                if (show->gc) show->gc->ShowNext(show);
                                            },
                                            0.0001f));
                                    }));
}

// A leap is the end of its walk: its callback never returns to ShowNext, and all remaining events
// are handed to ShowAfterWalk before the piece has visibly landed.
void GameController::ShowLeap(const std::shared_ptr<WalkShow>& show, const Event& leap) {
    PieceController& piece = *show->piece;
    SquareController* from = CellAt(leap.from);
    SquareController* to = CellAt(leap.to);
    if (!from || !to) return;
    const double frameTime = runtime().time().deltaTime;
    to->SpawnChild(piece.object());
    const SquareController::Placement target = to->GetScaleAndPosition(to->GetMyIndex(piece.object()));
    if (auto* sound = object().GetComponent<SoundController>()) sound->PlaySound(SoundController::SLIDE);
    Emit("leap", Json{{"piece", piece.object().name()}, {"from", leap.from}, {"to", leap.to}});
    // The leap pays at once; traps where it lands are shown when it has landed.
    std::vector<Event> landing;
    for (std::size_t i = show->next; i < show->events.size(); ++i)
        if (show->events[i].kind == EventKind::Trap) landing.push_back(show->events[i]);
    // Cleared before the position is published and the consequences are shown, so the piece no
    // longer counts as walking while they run.
    piece.outcome = 0;
    if (shownAfter_) Publish(*std::exchange(shownAfter_, std::nullopt));
    ShowAfterWalk(piece, show->events, show->next, false);
    engine::Ref<GameController> self = this;
    // Only a leap from a cell with `entry` set shows its traps on landing; for others this Ref is
    // empty and the callback does nothing.
    engine::Ref<SquareController> entry = from->entry ? to : nullptr;
    from->StartSequence(MoveTowards(&piece.object(), target.position, target.scale,
                                    float(frameTime * 1500), [self, entry, landing] {
                                        if (self && entry) self->ShowTraps(*entry, landing);
                                    }));
}

// Settles the walk in a fixed order: no steps left, position published, then consequences.
// Listeners and snapshots called from ShowAfterWalk therefore come after the new position.
void GameController::EndWalk(const std::shared_ptr<WalkShow>& show) {
    PieceController& piece = *show->piece;
    piece.outcome = 0;
    if (shownAfter_) Publish(*std::exchange(shownAfter_, std::nullopt));
    ShowAfterWalk(piece, show->events, show->next, true);
}

// Shows the events from index `from` on in the order the rules gave them, except traps, which are
// gathered and shown together at the end. ShowLeap passes false for `withTraps` because it shows
// them on landing.
void GameController::ShowAfterWalk(PieceController& piece, const rules::Events& events,
                                   std::size_t from, bool withTraps) {
    std::vector<Event> traps;
    for (std::size_t i = from; i < events.size(); ++i) {
        const Event& e = events[i];
        switch (e.kind) {
            case EventKind::Pass:
                ShowTurnPassed(e, piece.Color());
                break;
            case EventKind::Arrive:
                ShowArrival(piece);
                break;
            case EventKind::Capture:
                ShowCapture(e);
                break;
            case EventKind::ExtraTurn:
                Emit("extraTurn", Json{{"side", std::string(rules::ColorName(e.side))}});
                break;
            case EventKind::Trap:
                traps.push_back(e);
                break;
            case EventKind::Finish:
                ShowFinish(std::string(rules::ColorName(e.side)));
                break;
            default:
                break;
        }
    }
    // Runs with an empty list too, which releases the pieces on that cell.
    if (SquareController* cell = piece.Cell(); cell && withTraps) ShowTraps(*cell, traps);
}

// `mover` is the side that has just played, not the one now on turn, and the snapshot is saved in
// its name. A pass without its flag set reports an empty side.
void GameController::ShowTurnPassed(const Event& pass, const std::string& mover) {
    Tell([this](MatchListener& l) { l.OnTurnPassed(*this); });
    Emit("turn", Json{{"side", pass.flag ? std::string(rules::ColorName(pass.side)) : ""}});
    if (board().gameController.onGame) SaveGameSnapshot(mover);
}

void GameController::ShowArrival(PieceController&) {
    if (auto* sound = object().GetComponent<SoundController>()) sound->PlaySound(SoundController::ENTRY);
    Tell([this](MatchListener& l) { l.OnArrival(*this); });
}

// Shows one captured piece going to prison. If either piece or either cell cannot be found, the
// capture is neither shown nor reported.
void GameController::ShowCapture(const Event& capture) {
    PieceController* victim = PieceOf(capture.piece);
    PieceController* mover = PieceOf(capture.other);
    SquareController* cell = CellAt(capture.from);
    SquareController* prison = CellAt(capture.to);
    if (!victim || !mover || !cell || !prison) return;
    victim->SetCaught(true);
    prison->SpawnChild(victim->object());
    if (auto* sound = object().GetComponent<SoundController>()) {
        sound->PlaySound(SoundController::SLIDE);
        sound->PlaySound(SoundController::CATCH);
    }
    const SquareController::Placement target = prison->GetScaleAndPosition(-1);
    Emit("capture", Json{{"piece", victim->object().name()},
                         {"by", mover->object().name()},
                         {"cell", capture.from},
                         {"prison", capture.to}});
    // Saved before the flight starts, in the capturing side's name. The victim has already been
    // handed to the prison, so the animation below only moves its picture.
    SaveGameSnapshot(mover->Color());
    const double frameTime = runtime().time().deltaTime;
    cell->StartSequence(MoveTowards(&victim->object(), target.position, target.scale,
                                    float(frameTime * 1500), {}));
}

// Replaces the trap state of the whole cell: all its pieces are released, then those listed and
// still standing there are trapped. Clearing the flag directly makes SetTrapped treat each as
// newly trapped, so its timer, not the flag, keeps the stamp from repeating.
void GameController::ShowTraps(SquareController& cell, const std::vector<Event>& traps) {
    for (PieceController* piece : cell.Pieces()) piece->trapped = false;
    for (const Event& e : traps)
        if (PieceController* piece = PieceOf(e.piece); piece && piece->Cell() == &cell)
            piece->SetTrapped(true);
    cell.ShowTrap();
}

// Works out a cell's traps afresh outside a walk. The position is a scratch copy that is never
// published; only the trap events are used.
void GameController::RetrapCell(SquareController& cell) {
    if (!rulesBoard) return;
    rules::Position p = CurrentPosition();
    rules::Events traps;
    rules::Retrap(p, *rulesBoard, cell.myIndex, traps);
    ShowTraps(cell, traps);
}

// May be reached both from the Finish event and while a walk is still being shown. The set lets
// the first call for a colour through, and later ones return before publishing or starting
// SetWinner again.
void GameController::ShowFinish(const std::string& color) {
    if (!finishesShown_.insert(color).second) return;
    if (shownAfter_) {
        // Once: the turn passes now, as the last piece comes in, and the walk's end must not
        // undo what the next side does meanwhile.
        Publish(*std::exchange(shownAfter_, std::nullopt));
    } else if (rulesBoard) {
        // Four pieces found home without a move being shown (a resumed board).
        rules::Position p = CurrentPosition();
        rules::Events events;
        // The cell of the side's first piece tells the rules where to check. Without that piece or
        // its cell, the position is published unchanged.
        if (const DiceController* dice = GetDice(color))
            if (const PieceController* first = dice->GetPiece(0); first && first->Cell())
                rules::CheckFinished(p, *rulesBoard, first->Cell()->myIndex, events);
        Publish(p);
    }
    StartSequence(SetWinner(color));
}

bool GameController::FinishShown(const std::string& color) const {
    return finishesShown_.count(color) > 0;
}

}  // namespace quartet
