/*
 * Runs the match around the dice: it restores a saved board, tells listeners when the match opens,
 * a side finishes or the player leaves, awards medals and shows the ranking. Each finish runs its
 * own SetWinner sequence, which takes the medal waiting in medalContainer to the winner's place
 * and lets it grow. When it has grown, the callback either puts out the next medal or schedules
 * the ranking. Finishes close together are queued through medalsGrowing_ and the container's child
 * count, while the board's `animating` flag holds up ordinary throws.
 */
#include "game/board/GameController.hpp"

#include <algorithm>

#include "engine/Graphics.hpp"
#include "engine/Log.hpp"
#include "engine/Runtime.hpp"
#include "game/board/DiceController.hpp"
#include "game/board/GameSetting.hpp"
#include "game/board/MatchListener.hpp"
#include "game/board/ProfileController.hpp"
#include "game/board/PieceController.hpp"
#include "game/board/PlayerAddHandler.hpp"
#include "game/board/SoundController.hpp"
#include "game/text/Translation.hpp"

namespace quartet {

using Json = nlohmann::ordered_json;

namespace {

const char* TrueFalse(bool b) {
    return b ? "True" : "False";
}

// Sides still in the match: playing and not yet finished.
int SidesLeft(const GameSetting& setting) {
    int left = 0;
    for (const auto& [color, playing] : setting.playingMap)
        if (playing && !setting.IsRanked(color)) ++left;
    return left;
}

// A ranking row's medal: its scale, and the share of the row's height it fills.
constexpr float kRowMedalScale = 0.6f;
constexpr float kRowMedalFill = 0.85f;

}  // namespace

// Saved data is placed at once. An online match without any saves a snapshot after one second
// instead, and an offline match without any needs nothing here.
void GameController::Awake() {
    if (gameSetting().currentGameData) {
        engine::Log("Placing pieces");
        PlacePieces();
    } else if (gameSetting().IsOnline()) {
        engine::Log("Current game data is null");
        StartSequence(DelayCall([this] { SaveGameSnapshot(std::nullopt); }, 1.f));
    }
    engine::Log(std::string("Game mode is online? ") + TrueFalse(gameSetting().IsOnline()));
}

void GameController::Start() {
    runtime().screen().keepAwake = true;
    numOfPlayers = gameSetting().GetNumOfPlayers();
    // Offline dice save their throws only while onGame is set. It is set before the listeners are
    // told, so they find the match already running.
    board().gameController.onGame = true;
    Tell([this](MatchListener& l) { l.OnMatchOpened(*this); });
}

void GameController::OnDiceClick(DiceController& diceController) {
    diceController.OnClick();
}

// `winner` is taken by value because the sequence goes on after the caller has returned, when a
// reference could be dangling.
engine::Sequence GameController::SetWinner(std::string winner) {
    board().gameController.animating = true;
    auto* sound = object().GetComponent<SoundController>();
    ++winCount;
    // The rules have ranked the winner, and everyone when the match is over.
    const bool over = board().diceController.turn.empty() && SidesLeft(gameSetting()) == 0;
    Tell([&](MatchListener& l) { l.OnFinish(*this, winner, over); });
    if (over) {
        board().gameController.onGame = false;
        if (gameSetting().IsOnline()) {
            Tell([&](MatchListener& l) { l.OnOnlineMatchOver(*this, winner); });
        } else if (runtime().settings().HasKey(GameSetting::SnapshotKey(gameSetting().mode))) {
            engine::Log("Game data to be deleted 0");
            runtime().settings().DeleteKey(GameSetting::SnapshotKey(gameSetting().mode));
        } else {
            engine::Log("Game data could not be deleted because key is not found");
        }
    }
    // The user's own finish deletes the snapshot even while other sides play on. thisUserColor can
    // be empty, and then it equals no winner.
    if (gameSetting().thisUserColor == winner) {
        engine::Log("Game data to be deleted 1");
        runtime().settings().DeleteKey(GameSetting::SnapshotKey(gameSetting().mode));
    } else {
        engine::Log("Game data could not be deleted because winner: " + winner + " " +
                    gameSetting().thisUserColor.value_or(""));
    }
    Emit("medal", Json{{"side", winner}, {"rank", int(gameSetting().rankingList.size())}});
    co_await engine::Seconds{1};
    // A side that finished while the medal before it still grows waits for its own, so
    // that it gets it however closely the finishes follow each other on this device.
    while (medalsGrowing_ > 0 && medalContainer && medalContainer->childCount() == 0)
        co_await engine::NextFrame{};

    if (!medalContainer || medalContainer->childCount() == 0) co_return;
    // Held as a Ref because the medal is used again after further waits, when it may have been
    // destroyed.
    engine::Ref<engine::Object> medal = &medalContainer->GetChild(0);
    ++medalsAwarded;
    ++medalsGrowing_;
    // Moving the medal out empties the container, which is what a later finish tests while it
    // waits. With no place for this colour the medal stays where it is.
    SetMedalToHome(*medal, winner);
    if (DiceController* dice = GetDice(winner)) AddPiecesToMedal(*dice, *medal);
    if (sound) sound->PlaySound(SoundController::SPACECRAFT);
    engine::Ref<SoundController> soundRef = sound;
    // The target scale of {0, 0} makes MoveTowards keep the size the medal has grown to, while it
    // moves 20 units a frame to (-5, -47).
    StartSequence(IncreaseScale(medal, [this, medal, soundRef, over] {
        StartSequence(MoveTowards(medal, {-5, -47}, {0, 0}, 20.f, {}));
        if (soundRef) soundRef->PlaySound(SoundController::APPLAUSE);
        if (over)
            Invoke("ShowRanking", 3.0, [this] { ShowRanking(); });
        else
            AddNextMedal();
        // Lowered in the same callback that puts out the next medal, so a waiting finish finds
        // that medal as soon as the count drops.
        --medalsGrowing_;
        board().gameController.animating = false;
    }));
}

void GameController::SetMedalToHome(engine::Object& medal, const std::string& winner) {
    engine::Object* place = GetDancingPlace(winner);
    if (!place) return;
    place->SetActive(true);
    medal.SetParent(place, true);
    medal.SetAsFirstSibling();
}

// dancingPlaces is indexed by position in GameSetting::colors, so both must keep the same order.
// An unknown colour gives nullptr.
engine::Object* GameController::GetDancingPlace(const std::string& color) const {
    const auto& colors = GameSetting::colors;
    const auto at = std::find(colors.begin(), colors.end(), color);
    if (at == colors.end()) return nullptr;
    return dancingPlaces[std::size_t(at - colors.begin())].get();
}

DiceController* GameController::GetDice(const std::string& color) const {
    if (color == "red") return redDice.get();
    if (color == "green") return greenDice.get();
    if (color == "yellow") return yellowDice.get();
    if (color == "blue") return blueDice.get();
    return nullptr;
}

void GameController::AddNextMedal() {
    // medalsAwarded has already been raised for the medal just given: 1 brings silver, and higher
    // counts bring bronze. The first medal is not made here.
    const engine::Ref<engine::Object>& next = medalsAwarded == 1 ? silverMedal : bronzeMedal;
    if (!next || !medalContainer) return;
    engine::Object& medal = engine::Instantiate(*next, medalContainer.get());
    medal.SetActive(true);
    // IncreaseScale starts from this size, so every medal made here grows through the same steps.
    medal.SetLocalScale({1, 1, 0});
    medal.SetLocalPosition({0, 0, 0});
}

// The first piece's sprite and tint stand for the whole side and are read before DestroySide takes
// it off the board. The side is removed even if the medal has no row to fill.
void GameController::AddPiecesToMedal(DiceController& dice, engine::Object& medal) {
    std::string sprite;
    engine::Color tint;
    if (PieceController* first = dice.GetPiece(0))
        if (auto* image = first->object().GetComponent<engine::Image>()) {
            sprite = image->sprite;
            tint = image->color;
        }
    dice.DestroySide();
    if (medal.childCount() == 0) return;
    engine::Object& row = medal.GetChild(0);
    row.SetActive(true);
    for (const auto& slot : row.children())
        if (slot->childCount() > 0)
            if (auto* image = slot->GetChild(0).GetComponent<engine::Image>()) {
                image->sprite = sprite;
                image->color = tint;
            }
}

std::string GameController::RankedName(const std::string& color) const {
    // Falls back to the colour's name when the side has no die or profile, or when the profile's
    // name is empty.
    if (DiceController* dice = GetDice(color); dice && dice->profileController)
        if (std::string name = dice->profileController->Name(); !name.empty()) return name;
    return ColourName(color, true);
}

void GameController::ShowRanking() {
    if (!rankingWindow || !rankTab) return;
    int rank = 0;
    for (const auto& color : gameSetting().rankingList) {
        ++rank;
        engine::Object& row = engine::Instantiate(*rankTab, rankingWindow.get());
        row.SetActive(true);
        row.SetLocalScale({1, 1, 0});
        // Rows go down in steps of 130: ranks 1 to 4 sit at 240, 110, -20 and -150.
        row.SetLocalPosition({0, 240.f - 130.f * float(rank - 1), 0});
        // The row template is read by child order: the rank text lies inside the first child, the
        // piece image is the second and the name the third. Missing children are skipped, but
        // reordering them would fill the wrong ones.
        if (row.childCount() > 0 && row.GetChild(0).childCount() > 0)
            if (auto* text = row.GetChild(0).GetChild(0).GetComponent<engine::Text>())
                text->text = std::to_string(rank);
        std::string sprite;
        if (color == "red")
            sprite = redPieceSprite;
        else if (color == "green")
            sprite = greenPieceSprite;
        else if (color == "yellow")
            sprite = yellowPieceSprite;
        else if (color == "blue")
            sprite = bluePieceSprite;
        if (row.childCount() > 1)
            if (auto* image = row.GetChild(1).GetComponent<engine::Image>()) image->sprite = sprite;
        if (row.childCount() > 2)
            if (auto* text = row.GetChild(2).GetComponent<engine::Text>())
                text->text = RankedName(color);
        // From the fourth rank on noMedal is used, and a row whose template is not set simply goes
        // without.
        const engine::Ref<engine::Object>& medalTemplate = rank == 1   ? goldMedal
                                                           : rank == 2 ? silverMedal
                                                           : rank == 3 ? bronzeMedal
                                                                       : noMedal;
        if (!medalTemplate) continue;
        engine::Object& medal = engine::Instantiate(*medalTemplate, &row);
        medal.SetActive(true);
        medal.SetLocalScale({kRowMedalScale, kRowMedalScale, 0});
        // The template is sized for the board, where it grows to 3.3: in a row it fills
        // most of the row's height instead.
        const float side = kRowMedalFill * row.size().y / kRowMedalScale;
        // The size is divided by the scale because the scale is applied on top: a row 120 high
        // gives 0.85 * 120 / 0.6 = 170, which shows as 102, or 85% of the row.
        medal.SetSize({side, side});
        medal.SetLocalPosition({-300, 0, 0});
    }
    Emit("ranking", Json{{"ranking", gameSetting().rankingList}});
    // rankingWindow only holds the rows; the window that opens is its parent, once the rows are
    // filled.
    if (engine::Object* window = rankingWindow->parent()) StartSequence(PopWindow(window, true));
}

// Leaving is left entirely to the listeners: nothing is saved or closed here.
void GameController::Return() {
    Tell([this](MatchListener& l) { l.OnLeave(*this); });
}

void GameController::AddPlayer() {
    if (popupWindow) popupWindow->SetActive(true);
    if (addPlayerWindow)
        if (auto* handler = addPlayerWindow->GetComponent<PlayerAddHandler>()) handler->Open();
}

void GameController::OnSetting() {
    if (popupWindow) popupWindow->SetActive(true);
    if (settingsWindow) settingsWindow->SetActive(true);
}

}  // namespace quartet
