// Room chat between two devices of one online match: what is sent, what the other side's
// bubble shows and for how long, and when the input shows at all.
#include <gtest/gtest.h>

#include <memory>

#include "MemoryRoom.hpp"
#include "harness/OnlineDevice.hpp"
#include "engine/Log.hpp"
#include "engine/Runtime.hpp"
#include "engine/Widgets.hpp"
#include "game/board/DiceController.hpp"
#include "game/board/GameController.hpp"
#include "game/board/ProfileController.hpp"
#include "game/home/Settings.hpp"
#include "game/online/ChatController.hpp"
#include "game/scenes/GameScene.hpp"
#include "game/scenes/MatchButtons.hpp"
#include "services/InMemoryBackend.hpp"
#include "services/InMemoryDocumentDatabase.hpp"

namespace {

using quartet::OnlineDevice;

// Two devices share one in-memory backend: yellow sends through its chat input, both run in step,
// and the tests read either the stored chat document or yellow's bubble on red's screen. The two
// are checked apart because a message can be stored and still not be shown. SetUp lays out the
// room, readies both seats and opens both matches, and the helpers rely on that. The last test
// runs a computer match with no backend. ChatInput gives null when there is no MatchCanvas.
engine::Object* ChatInput(engine::Runtime& rt) {
    for (engine::Object* root : rt.Roots())
        if (root->name() == "MatchCanvas") return root->Find("ChatInput");
    return nullptr;
}

// Yellow and red in one room; yellow's messages show on red's device.
class Chat : public ::testing::Test {
  protected:
    std::shared_ptr<services::InMemoryBackend> backend =
        std::make_shared<services::InMemoryBackend>();
    std::unique_ptr<OnlineDevice> yellow, red;

    void SetUp() override {
        engine::Logger::SetStderrLevel(engine::LogLevel::Error);
        const memoryroom::Room room{"chat", {{"yellow", "y", "Yv"}, {"red", "r", "Rv"}}};
        yellow = memoryroom::DeviceOn(backend, {});
        red = memoryroom::DeviceOn(backend, {});
        // The room is laid out once, through yellow, before either device is readied for its seat;
        // red sees it through the shared backend.
        memoryroom::LayOutThrough(*yellow, room);
        ASSERT_TRUE(memoryroom::Ready(*yellow, room, room.seats[0]));
        ASSERT_TRUE(memoryroom::Ready(*red, room, room.seats[1]));
        ASSERT_TRUE(yellow->Open());
        ASSERT_TRUE(red->Open());
    }

    // Runs no frames itself, so a test must call Run before it looks at what the message led to.
    void Send(const std::string& text) {
        auto* chat = ChatInput(yellow->Runtime())->GetComponent<quartet::ChatController>();
        chat->input->SetText(text);
        chat->SendMessage();
    }
    // Runs both devices for `seconds` of game time.
    void Run(double seconds) {
        // Both devices advance one frame per step, which keeps their clocks together; Run(0.5) is
        // about 30 frames on each.
        for (double t = 0; t < seconds; t += 1.0 / 60) {
            yellow->Frame();
            red->Frame();
        }
    }
    // Reads the backend and not a device, so it shows what was really stored. The "?" sets a
    // document without a message apart from one whose message is empty.
    std::string Stored() {
        auto doc = backend->Get(*protocol::Path::Parse("allPlayRooms/chat/yellow/chatData"));
        return doc["data"].value("Message", "?");
    }
    engine::Object& Bubble() {
        auto* side = quartet::FindGameController(red->Runtime())->GetDice("yellow");
        return *side->profileController->object().Find("chatBubble");
    }
    std::string BubbleText() { return Bubble().GetChild(0).GetComponent<engine::Text>()->text; }
};

TEST_F(Chat, AnEmptyInputSendsNothing) {
    Run(0.5);
    Send("");
    Run(0.5);
    // The laid-out document already holds an empty message, so this shows that it is still there
    // and unchanged.
    EXPECT_EQ(Stored(), "");
    EXPECT_FALSE(Bubble().activeSelf());
}

TEST_F(Chat, SpacesAreSentAndShowNoBubble) {
    Send("   ");
    Run(0.5);
    EXPECT_EQ(Stored(), "   ");
    EXPECT_FALSE(Bubble().activeSelf());
    auto* chat = ChatInput(yellow->Runtime())->GetComponent<quartet::ChatController>();
    // Spaces count as a sent message, so the input is cleared although no bubble appears.
    EXPECT_EQ(chat->input->text(), "");
}

TEST_F(Chat, AMessageShowsWithItsLeadingSpacesForThreeSeconds) {
    Send("  hello");
    Run(0.5);
    EXPECT_TRUE(Bubble().activeSelf());
    EXPECT_EQ(BubbleText(), "  hello");
    // The checks fall at 0.5, 2.7 and 3.3 seconds after sending, on both sides of the three-second
    // limit.
    Run(2.2);
    EXPECT_TRUE(Bubble().activeSelf());
    Run(0.6);
    EXPECT_FALSE(Bubble().activeSelf());
}

TEST_F(Chat, TwoMessagesTwoSecondsApartShowTheSecondForAboutASecond) {
    Send("first");
    Run(2);
    Send("second");
    Run(0.5);
    EXPECT_EQ(BubbleText(), "second");
    EXPECT_TRUE(Bubble().activeSelf());
    // The second message replaces the text but does not restart the first one's countdown: at 2.5
    // seconds the bubble shows "second", at 3.2 it is gone.
    Run(0.7);  // three seconds after the first
    EXPECT_FALSE(Bubble().activeSelf());
}

TEST_F(Chat, SwitchingChatOffHidesTheInputAtOnceAndDropsMessages) {
    Run(0.1);
    ASSERT_TRUE(ChatInput(red->Runtime())->activeSelf());
    engine::Object* window = nullptr;
    for (engine::Object* root : red->Runtime().Roots())
        if (root->name() == "MatchCanvas") window = root->Find("SettingsBackdrop/SettingsWindow");
    ASSERT_TRUE(window);
    window->parent()->SetActive(true);
    window->SetActive(true);
    // Only red's chat is switched off. Yellow can still send, so the message below is stored and
    // red alone drops it.
    window->GetComponent<quartet::Settings>()->roomChatToggle->SetIsOn(false);
    Run(0.1);
    EXPECT_FALSE(ChatInput(red->Runtime())->activeSelf());
    Send("anyone?");
    Run(0.5);
    EXPECT_EQ(Stored(), "anyone?");
    EXPECT_FALSE(Bubble().activeSelf());
}

// A message the service refuses (its seat's chat document is gone) stays in the input, and
// the player is told, instead of vanishing as if it had been sent.
TEST_F(Chat, AMessageTheServiceRefusesStaysInTheInputAndThePlayerIsTold) {
    // Commit returns an error when it fails, so a false result means the document was deleted.
    ASSERT_FALSE(backend->Commit(
        {protocol::Mutation{protocol::MutationKind::Delete,
                            *protocol::Path::Parse("allPlayRooms/chat/yellow/chatData"),
                            protocol::Value::object(), std::nullopt}}));
    Send("still there?");
    Run(0.5);
    auto* chat = ChatInput(yellow->Runtime())->GetComponent<quartet::ChatController>();
    EXPECT_EQ(chat->input->text(), "still there?");
    engine::Object* toast = yellow->Runtime().Find("Toast");
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ(toast->GetChild(0).GetComponent<engine::Text>()->text,
              quartet::ChatController::kNotSent);
    // Setting the empty text also wipes the kept message, so the "hello" found below can only come
    // from the second refusal.
    Send("");  // an empty input still sends nothing
    Send("hello");
    Run(0.5);
    EXPECT_EQ(chat->input->text(), "hello") << "still refused, still kept";
}

TEST(ChatOffline, AComputerMatchNeverShowsTheChatInput) {
    engine::Runtime rt;
    quartet::GameSceneOptions options;
    // The match buttons are added once the scene is built; the chat input looked up below needs
    // them.
    options.afterBuild = [](engine::Runtime& r) { quartet::AddMatchButtons(r); };
    ASSERT_TRUE(quartet::RegisterGameScene(rt, options));
    auto& setting = quartet::GameState::Of(rt).gameSetting;
    setting.mode = quartet::GameSetting::COMPUTER;
    for (const char* color : {"red", "yellow"}) setting.playingMap[color] = true;
    rt.LoadSceneNow("GameScene");
    rt.Advance(0.5);
    // The input must exist before its state is read, so that a missing input cannot pass for a
    // hidden one.
    ASSERT_TRUE(ChatInput(rt));
    EXPECT_FALSE(ChatInput(rt)->activeSelf());
}

}  // namespace
