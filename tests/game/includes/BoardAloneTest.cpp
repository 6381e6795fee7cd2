// The board's library on its own: linked with nothing more of the game, its match controller
// keeps its state in the world's BoardState and tells its listeners of the match.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/Runtime.hpp"
#include "game/board/BoardState.hpp"
#include "game/board/GameController.hpp"
#include "game/board/MatchListener.hpp"

namespace {

struct Heard : quartet::MatchListener {
    std::vector<std::string> told;
    void OnMatchOpened(quartet::GameController&) override { told.push_back("opened"); }
    void OnLeave(quartet::GameController&) override { told.push_back("left"); }
};

TEST(BoardAlone, TheMatchControllerTellsEachListenerInOrderAndLeavesTheSceneToThem) {
    engine::Runtime world;
    auto first = std::make_shared<Heard>();
    auto second = std::make_shared<Heard>();
    auto& gc = world.CreateObject("Canvas").AddComponent<quartet::GameController>();
    gc.listeners = {first, second};
    world.Frame();
    EXPECT_TRUE(quartet::BoardState::Of(world).gameController.onGame);
    gc.Return();
    world.Frame();
    EXPECT_EQ(first->told, (std::vector<std::string>{"opened", "left"}));
    EXPECT_EQ(second->told, first->told);
    EXPECT_EQ(world.sceneName(), "") << "the board changes no scene itself";
}

}  // namespace
