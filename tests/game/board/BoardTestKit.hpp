#pragma once
// Small positions on the shipped board: a match scene restored from a few lines of setup,
// throws forced through the die's tap, and the events and snapshots it produces.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "harness/MatchRunner.hpp"
#include "engine/Log.hpp"
#include "engine/Runtime.hpp"
#include "game/GameState.hpp"
#include "game/board/DiceController.hpp"
#include "game/board/GameController.hpp"
#include "game/board/GameSetting.hpp"
#include "game/board/PieceController.hpp"
#include "game/board/SquareController.hpp"
#include "rules/BoardData.hpp"
#include "game/scenes/BoardValidator.hpp"
#include "game/scenes/GameScene.hpp"
#include "support/ErrorLog.hpp"

namespace boardtest {

using namespace quartet;

using ErrorLog = testsupport::ErrorLog;

/// The shipped board, read once.
inline const BoardData& Board() {
    static const BoardData board = [] {
        std::string error;
        auto b = BoardData::Load(BoardData::DefaultPath(), error);
        EXPECT_TRUE(b) << error;
        return b.value_or(BoardData{});
    }();
    return board;
}

/// The k-th cell of a colour's path (0: its entry; the last is its final cell).
inline int PathCell(const std::string& color, int k) {
    const auto path = BoardValidator::Path(Board(), color);
    if (k < 0) k += int(path.size());
    return path.at(std::size_t(k));
}

inline int YardOf(const std::string& piece) {
    for (const auto& p : Board().pieces)
        if (p.name == piece) return p.yard;
    return -1;
}

/// The prison cell of `owner` that holds pieces of `held`.
inline int PrisonOf(const std::string& owner, const std::string& held) {
    for (const auto& c : Board().cells)
        if (c.kind == CellKind::Prison && c.owner == owner && c.tag == held) return c.index;
    return -1;
}

/// A position: who plays, who is on turn, and where pieces stand (others in their yard).
struct Position {
    std::vector<std::string> sides = {"red", "yellow"};
    std::string turn = "red";
    std::map<std::string, int> at;          // piece name -> cell index
    std::map<std::string, int> stack;       // piece name -> saved stacking position
    std::map<std::string, bool> extraTurn;  // colour -> flag
    std::map<std::string, int> held;        // colour -> held throw
    std::vector<std::string> ranking;

    GameData Data() const {
        GameData data;
        data.mode = GameSetting::LOCAL;
        data.turn = turn;
        data.nextTurn = "";
        data.thisUserColor = sides.front();
        data.ranking = ranking;
        for (const auto& color : GameSetting::colors) {
            if (std::find(sides.begin(), sides.end(), color) == sides.end()) continue;
            DiceData& d = data.sides[color];
            d.isPlaying = true;
            d.color = color;
            d.driver = GameSetting::SideSetting::LOCAL;
            d.extraTurn = extraTurn.count(color) ? extraTurn.at(color) : false;
            d.heldThrow = held.count(color) ? held.at(color) : 0;
            for (const auto& p : Board().pieces) {
                if (p.color != color) continue;
                const auto it = at.find(p.name);
                const int p_ = stack.count(p.name) ? stack.at(p.name) : 999;
                d.pieces[p.name] = PieceData{p.name, it == at.end() ? p.yard : it->second, p_, 0};
            }
        }
        return data;
    }
};

/// One match scene on a virtual clock, every side tapped by the test.
class Match {
  public:
    Match() : runtime_(std::make_unique<engine::Runtime>()) {
        recorder = std::make_shared<MatchRecorder>();
        recorder->keepEvents = true;
        GameSceneOptions options;
        options.events = recorder;
        RegisterGameScene(*runtime_, options);
    }

    /// Builds the scene restored from `position`.
    void Load(const Position& position, int rule = GameSetting::CLASSIC_RULE) {
        Load(position.Data(), rule);
    }
    void Load(const GameData& data, int rule = GameSetting::CLASSIC_RULE) {
        LoadOnly(data, rule);
        runtime_->Frame();
    }
    /// Builds the restored scene without running a frame.
    void LoadOnly(const GameData& data, int rule = GameSetting::CLASSIC_RULE,
                  bool allLocal = true) {
        PrepareResumedMatch(game(), data, rule, allLocal);
        runtime_->LoadSceneNow("GameScene");
        gc = FindGameController(*runtime_);
        ASSERT_NE(gc, nullptr);
    }
    /// Writes a snapshot now and returns its text.
    std::string SaveNow() {
        const bool was = game().gameController.onGame;
        game().gameController.onGame = true;
        gc->SaveGameSnapshot(std::nullopt);
        game().gameController.onGame = was;
        return game().gameSetting.currentGameData ? game().gameSetting.currentGameData->ToJson()
                                                  : "";
    }

    engine::Runtime& runtime() { return *runtime_; }
    GameState& game() { return GameState::Of(*runtime_); }
    DiceController& Dice(const std::string& color) { return *gc->GetDice(color); }
    DiceController& OnTurn() { return Dice(game().diceController.turn); }
    PieceController& Piece(const std::string& name) {
        for (const auto& color : GameSetting::colors)
            if (PieceController* p = gc->GetDice(color)->GetPiece(name)) return *p;
        throw std::runtime_error("no piece " + name);
    }
    int CellOf(const std::string& name) { return Piece(name).Cell()->myIndex; }

    /// Throws `value` for the side on turn by tapping its die.
    void Throw(int value) {
        DiceController& dice = OnTurn();
        ASSERT_TRUE(dice.CanPlay()) << game().diceController.turn << " cannot throw";
        Settle();
        dice.testOutcome = value;
        runtime_->TapObject(dice.object());
        dice.testOutcome = 0;
    }
    /// Moves `name` with its side's throw, as a chosen piece does.
    void Move(const std::string& name) { Piece(name).OnPieceClick(); }
    /// Runs frames until no piece walks and no animation runs (at most `seconds`).
    void Settle(double seconds = 30) {
        runtime_->RunUntil(
            [this] {
                if (game().gameController.animating) return false;
                for (const auto& color : GameSetting::colors)
                    if (!gc->GetDice(color)->ChildHasPlayed()) return false;
                return true;
            },
            seconds);
    }
    void Advance(double seconds) { runtime_->Advance(seconds); }
    /// Events of one kind so far.
    std::vector<nlohmann::ordered_json> Events(const std::string& kind) const {
        std::vector<nlohmann::ordered_json> found;
        for (const auto& e : recorder->events)
            if (e["event"] == kind) found.push_back(e);
        return found;
    }
    std::vector<std::string> Stamps(const std::string& side) const {
        std::vector<std::string> texts;
        for (const auto& e : Events("stamp"))
            if (e["side"] == side) texts.push_back(e["text"]);
        return texts;
    }

    GameController* gc = nullptr;
    std::shared_ptr<MatchRecorder> recorder;

  private:
    std::unique_ptr<engine::Runtime> runtime_;
};

}  // namespace boardtest
