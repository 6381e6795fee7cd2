// A throw no piece can use: lost, or flown to the side the rules hand it to; and a side's
// stamps.

#include "engine/Graphics.hpp"
#include "engine/Runtime.hpp"
#include "game/board/DiceController.hpp"
#include "game/board/GameController.hpp"
#include "game/board/GameSetting.hpp"
#include "game/board/PieceController.hpp"
#include "game/board/SideRecord.hpp"
#include "game/board/SquareController.hpp"
#include "game/text/Translation.hpp"
#include "rules/Rules.hpp"

namespace quartet {

using Json = nlohmann::ordered_json;

void DiceController::Transfer(DiceController& imprisoner) {
    engine::Object* panel = Panel();
    engine::Object* theirPanel = imprisoner.Panel();
    if (!panel || !theirPanel || panel->childCount() < 2) return;
    engine::Object& flying = engine::Instantiate(panel->GetChild(1), panel);
    flying.SetLocalPosition(object().localPosition());
    flying.SetParent(theirPanel, true);
    flying.SetActive(true);
    AddStamp(TrNoop("TRANSFERRED"));
    if (gameController)
        gameController->Emit(
            "transfer", Json{{"from", Color()}, {"to", imprisoner.Color()}, {"value", outcome}});
    const engine::Object& theirDie = imprisoner.object();
    engine::Ref<engine::Object> face = &flying;
    engine::Ref<DiceController> to = &imprisoner;
    StartSequence(GameController::MoveTowards(face, theirDie.localPosition().xy(),
                                              theirDie.localScale().xy(), 65.f, [this, face, to] {
                                                  if (face) face->Destroy();
                                                  HandOver(to.get());
                                              }));
}

void DiceController::HandOver(DiceController* to) {
    // Settled again as the face arrives: a side that left meanwhile gets nothing.
    if (!gameController || !gameController->rulesBoard || !Side()) return;
    rules::Position position = gameController->CurrentPosition();
    const rules::Events events =
        rules::SettleUnusable(position, *gameController->rulesBoard, *Side());
    if (events.empty()) return;
    if (events.front().kind != rules::EventKind::Handover || !to ||
        to->Side() != rules::Color(events.front().other))
        return ShowLost(position, events);
    // The thrower's right to throw again went with the throw.
    gameController->Publish(position);
    to->GetLabor();
}

void DiceController::ShowLost(const rules::Position& after, const rules::Events& events) {
    gameController->Publish(after);
    for (const rules::Event& e : events)
        if (e.kind == rules::EventKind::Pass) gameController->ShowTurnPassed(e, Color());
    AddStamp(events.front().flag ? TrNoop("Try again!") : TrNoop("Try next time!"));
}

void DiceController::GetLabor() {
    // The imprisoner's own device records this throw as its own: counted here as applied,
    // it is not replayed a second time.
    if (gameSetting().IsOnline() && ReplaysRecord()) {
        record->CountApplied(outcome);
        labourCounted_ = true;
    }
    acceptingHandover_ = true;
    OnClick();
}

void DiceController::AddStamp(const std::string& text) {
    if (currentStamp) currentStamp->SetActive(false);
    currentStamp = nullptr;
    GameController* gc = gameController.get();
    if (!gc || !gc->stamp) return;
    engine::Object* place = gc->GetDancingPlace(Color());
    if (!place) return;
    engine::Object& made = engine::Instantiate(*gc->stamp, place);
    currentStamp = &made;
    if (made.childCount() > 0)
        if (auto* label = made.GetChild(0).GetComponent<engine::Text>()) label->text = Tr(text);
    made.SetLocalPosition({0, 0, 0});
    place->SetActive(true);
    made.SetActive(true);
    gc->Emit("stamp", Json{{"side", Color()}, {"text", text}});
    engine::Ref<engine::Object> shown = &made;
    engine::Ref<GameController> owner = gc;
    // The controller runs the stamp's sequences: they outlive a side that leaves meanwhile.
    gc->StartSequence(GameController::DecreaseScale(shown, {3, 3}, {0.5f, 0.5f}, [shown, owner] {
        if (!owner) return;
        owner->StartSequence(GameController::DelayCall(
            [shown] {
                if (shown) shown->Destroy();
            },
            3.5f));
    }));
}

}  // namespace quartet
