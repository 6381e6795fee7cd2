// The prison transfer of a throw no piece can use, and the stamps of a side.
#include <set>
#include <utility>

#include "engine/Graphics.hpp"
#include "engine/Runtime.hpp"
#include "game/board/DiceController.hpp"
#include "game/board/GameController.hpp"
#include "game/board/GameSetting.hpp"
#include "game/board/PieceController.hpp"
#include "game/board/SquareController.hpp"

namespace quartet {

using Json = nlohmann::ordered_json;

DiceController* DiceController::GetImprisoner() const {
    std::set<std::string> owners;
    for (const auto& piece : myPieces) {
        if (!piece || !piece->IsCaught()) continue;
        engine::Object* holder = piece->Cell()->object().parent();
        owners.insert(holder ? holder->tag() : "");
    }
    if (owners.size() != 1) return nullptr;
    for (const auto& other : otherDices)
        if (other && other->Color() == *owners.begin()) return other.get();
    return nullptr;
}

void DiceController::Transfer(DiceController& imprisoner) {
    engine::Object* panel = Panel();
    engine::Object* theirPanel = imprisoner.Panel();
    if (!panel || !theirPanel || panel->childCount() < 2) return;
    engine::Object& flying = engine::Instantiate(panel->GetChild(1), panel);
    flying.SetLocalPosition(object().localPosition());
    flying.SetParent(theirPanel, true);
    flying.SetActive(true);
    AddStamp("TRANSFERRED");
    if (gameController)
        gameController->Emit(
            "transfer", Json{{"from", Color()}, {"to", imprisoner.Color()}, {"value", outcome}});
    const engine::Object& theirDie = imprisoner.object();
    engine::Ref<engine::Object> face = &flying;
    engine::Ref<DiceController> to = &imprisoner;
    StartSequence(GameController::MoveTowards(face, theirDie.localPosition().xy(),
                                              theirDie.localScale().xy(), 65.f, [this, face, to] {
                                                  if (face) face->Destroy();
                                                  // The thrower's right to throw again
                                                  // goes with the throw.
                                                  extraTurn = false;
                                                  const int value = std::exchange(outcome, 0);
                                                  if (to) to->GetLabor(value);
                                              }));
}

void DiceController::GetLabor(int _outcome) {
    // The imprisoner's own device records this throw as its own: counted here as applied,
    // it is not replayed a second time.
    if (gameSetting().IsOnline() && ReplaysRecord()) {
        CountApplied(_outcome);
        labourCounted_ = true;
    }
    // Play resumes after the thrower, or after the side whose turn a first handover
    // already interrupted.
    if (nextTurn().empty()) nextTurn() = GetNextTurn(turn());
    turn() = Color();
    outcome = _outcome;
    receivedLabour = true;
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
        if (auto* label = made.GetChild(0).GetComponent<engine::Text>()) label->text = text;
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
