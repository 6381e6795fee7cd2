/*
 * Loads and checks the board once at registration, then builds the match scene from it whenever
 * the registered builder runs. That builder owns its own copy of the board and options, and
 * GameState gets a shared rules board made from the same data. Building goes from hidden templates
 * to board, sides and windows, and then to the controller, whose fields are filled with the
 * finished objects before the sides are wired to it. Match listeners are made anew for that
 * controller on each build.
 */
#include "game/scenes/GameScene.hpp"

#include "engine/Graphics.hpp"
#include "engine/Log.hpp"
#include "engine/Runtime.hpp"
#include "engine/Widgets.hpp"
#include "game/GameState.hpp"
#include "game/SceneController.hpp"
#include "game/ads/AdPacing.hpp"
#include "game/board/DiceController.hpp"
#include "game/board/GameController.hpp"
#include "game/board/GameSetting.hpp"
#include "game/board/KeyPress.hpp"
#include "game/board/MatchListener.hpp"
#include "game/board/PieceController.hpp"
#include "game/board/Rotator.hpp"
#include "game/board/SoundController.hpp"
#include "game/board/SquareController.hpp"
#include "game/online/OnlineMatch.hpp"
#include "game/scenes/AdObjects.hpp"
#include "game/scenes/BoardValidator.hpp"
#include "game/scenes/SceneParts.hpp"
#include "game/scenes/UiKit.hpp"
#include "rules/Board.hpp"

namespace quartet {

using engine::Object;
using engine::Vec2;

namespace {

// Leaving the match screen goes home.
class LeaveToHome : public MatchListener {
  public:
    void OnLeave(GameController& gc) override {
        SceneController::MoveSceneScript(gc.runtime(), SceneController::HOME);
    }
};

}  // namespace

// Runs three gates in order: parsing, conversion to the rules engine's board, and the validator
// under the classic and then the prison rule. The first failure leaves the board empty, so later
// gates are skipped and `error` keeps the reason that gets logged.
std::optional<BoardData> LoadCheckedBoard(const std::string& path, std::string& error) {
    auto board = BoardData::Load(path, error);
    if (board && !rules::Board::From(*board, error)) board.reset();
    if (board)
        for (int rule : {GameSetting::CLASSIC_RULE, GameSetting::PRISON_RULE})
            if (auto broken = BoardValidator::Check(*board, rule)) {
                error =
                    (rule == GameSetting::PRISON_RULE ? "under the prison rule, " : "") + *broken;
                board.reset();
                // Stopping here is required: the board has just been emptied, and another round
                // would dereference it.
                break;
            }
    if (!board) engine::LogError("Refusing board " + path + ": " + error);
    return board;
}

// The scene is registered even for a refused board; its builder then returns at once, and the
// rules board in GameState is left as it was.
bool RegisterGameScene(engine::Runtime& runtime, GameSceneOptions options) {
    std::string error;
    std::optional<BoardData> board = LoadCheckedBoard(options.boardPath, error);
    const bool usable = board.has_value();
    if (board) {
        std::string unused;
        // The unchecked dereference holds because LoadCheckedBoard has already made this same
        // conversion succeed.
        GameState::Of(runtime).rulesBoard =
            std::make_shared<const rules::Board>(*rules::Board::From(*board, unused));
    }
    runtime.RegisterScene("GameScene", [board = std::move(board), options](engine::Runtime& rt) {
        if (!board) return;
        BuildGameScene(rt, *board, options);
        if (options.afterBuild) options.afterBuild(rt);
    });
    return usable;
}

void BuildGameScene(engine::Runtime& runtime, const BoardData& board,
                    const GameSceneOptions& options) {
    if (auto advertising = GameState::Of(runtime).services.advertising)
        AddAdDisplayer(runtime, std::move(advertising));
    Object& components = runtime.CreateObject("GameComponents");
    auto& rotator = components.AddComponent<Rotator>();
    Object& templates = runtime.CreateObject("Templates");
    templates.SetActive(false);
    SceneTemplates made = MakeTemplates(templates);

    BoardObjects boardObjects = BuildBoard(components, board);
    // The array index ties each side to its colour: the dice below take entries 0 to 3 as red,
    // green, yellow and blue, so GameSetting::colors must keep that order.
    SideObjects sides[4];
    for (int i = 0; i < 4; ++i)
        sides[i] = BuildSide(components, GameSetting::colors[i], i, rotator);

    Object& medalContainer = runtime.CreateObject("MedalContainer");
    engine::Instantiate(*made.goldMedal, &medalContainer).SetActive(true);
    // The windows come after everything of the match screen, so nothing is drawn over them.
    Object& popup = runtime.CreateObject("Popup");
    WindowObjects windows = BuildWindows(popup, made);
    popup.SetActive(false);
    Object& rankingPopup = runtime.CreateObject("RankingPopup");
    Object& rankingList = BuildRankingWindow(rankingPopup);
    rankingPopup.SetActive(false);

    Object& canvas = runtime.CreateObject("Canvas");
    auto& gc = canvas.AddComponent<GameController>();
    auto& sound = canvas.AddComponent<SoundController>();
    sound.sounds = &BuildSounds(canvas);
    gc.events = options.events;
    gc.listeners = {std::make_shared<AdPacing>(), std::make_shared<OnlineMatch>(),
                    std::make_shared<LeaveToHome>()};
    gc.popupWindow = &popup;
    gc.addPlayerWindow = windows.addPlayer;
    gc.settingsWindow = windows.settings;
    gc.grid = boardObjects.grid;
    std::string error;
    // Relies on the caller having checked the board; an unconvertible one would dereference an
    // empty result here.
    gc.rulesBoard = std::make_shared<const rules::Board>(*rules::Board::From(board, error));
    gc.medalContainer = &medalContainer;
    gc.goldMedal = made.goldMedal;
    gc.silverMedal = made.silverMedal;
    gc.bronzeMedal = made.bronzeMedal;
    gc.noMedal = made.noMedal;
    gc.rankTab = made.rankTab;
    gc.rankingWindow = &rankingList;
    gc.signalCircle = made.signalCircle;
    gc.stamp = made.stamp;
    gc.keyPressed = made.keyPressed;
    for (int i = 0; i < 4; ++i) gc.dancingPlaces[std::size_t(i)] = sides[i].dancingPlace;
    gc.redDice = sides[0].dice;
    gc.greenDice = sides[1].dice;
    gc.yellowDice = sides[2].dice;
    gc.blueDice = sides[3].dice;
    gc.redPieceSprite = "pawn-red";
    gc.greenPieceSprite = "pawn-green";
    gc.yellowPieceSprite = "pawn-yellow";
    gc.bluePieceSprite = "pawn-blue";
    // Wiring comes after the controller's fields are set and needs the sides, board, sound and
    // windows to exist already.
    WireSides(sides, boardObjects, board, gc, sound, windows);
    if (engine::Object* home = rankingPopup.Find("RankingWindow/Home"))
        home->GetComponent<engine::Button>()->Bind(gc, &GameController::Return);
    ui::AddKeyboardFocus(runtime);
}

}  // namespace quartet
