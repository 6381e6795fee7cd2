#include <gtest/gtest.h>

#include "engine/Runtime.hpp"
#include "engine/Widgets.hpp"
#include "game/home/CardsScroller.hpp"

namespace {

using quartet::CardsScroller;

// A carousel of four cards 300 units apart, the first one in the middle of the canvas.
struct CardsScrollerTest : ::testing::Test {
    engine::Runtime rt;
    engine::ScrollView* scroll = nullptr;
    CardsScroller* scroller = nullptr;
    engine::Object* content = nullptr;

    void SetUp() override {
        engine::Object& carousel = rt.CreateObject("Carousel");
        engine::Object& viewport = carousel.CreateChild("Viewport");
        content = &viewport.CreateChild("Content");
        for (int i = 0; i < 4; ++i)
            content->CreateChild("Card" + std::to_string(i))
                .SetLocalPosition({300.f * float(i), 0, 0});
        scroll = &carousel.AddComponent<engine::ScrollView>();
        scroll->content = content;
        scroller = &carousel.AddComponent<CardsScroller>();
    }
};

}  // namespace

// Four cards leave three gaps, so the stops are 0, 1/3, 2/3 and 1, rounded to three decimals. A
// release at 0.2 lies 0.133 from 0.333 and goes there, while 0.5 lies midway between two stops and
// goes to the lower one.
TEST_F(CardsScrollerTest, StopsAreTheCardPositionsAndAReleaseSnapsToTheNearest) {
    struct Case {
        float position;
        float stop;
    };
    for (const Case& c :
         {Case{0.41f, 0.333f}, Case{0.9f, 1.f}, Case{0.f, 0.f}, Case{0.667f, 0.667f},
          Case{0.5f, 0.333f}, Case{0.1f, 0.f}, Case{0.2f, 0.333f}}) {
        EXPECT_FLOAT_EQ(scroller->GetNormalized(c.position), c.stop) << c.position;
    }
    EXPECT_FLOAT_EQ(scroller->spaces, 3.f);
}

TEST_F(CardsScrollerTest, AReleasedCarouselSnapsAfterHalfASecondAndStaysSnapped) {
    struct Case {
        float released;
        float snapped;
    };
    for (const Case& c : {Case{0.41f, 0.333f}, Case{0.9f, 1.f}, Case{0.62f, 0.667f}}) {
        rt.input().touchCount = 1;
        scroll->SetHorizontalNormalizedPosition(c.released);
        // A frame with the finger down lets the scroller see the touch, which frees it from the
        // stop of the previous case.
        rt.Frame();
        rt.input().touchCount = 0;
        rt.Advance(0.4);
        EXPECT_FLOAT_EQ(scroll->horizontalNormalizedPosition(), c.released) << "still free";
        rt.Advance(1.5);
        // The carousel glides to its stop, so the position is compared with a small tolerance.
        EXPECT_NEAR(scroll->horizontalNormalizedPosition(), c.snapped, 1e-4) << c.released;
        rt.Advance(1);
        EXPECT_TRUE(scroller->normalized) << "stays snapped until the next touch";
    }
}

TEST_F(CardsScrollerTest, ATouchHoldsTheCarouselWhereItIs) {
    rt.input().touchCount = 1;
    scroll->SetHorizontalNormalizedPosition(0.41f);
    rt.Advance(3);
    EXPECT_FLOAT_EQ(scroll->horizontalNormalizedPosition(), 0.41f);
    EXPECT_FALSE(scroller->normalized);
}

// The scale is 1.3 less the distance from the middle divided by 540, but not below 0.5. Card1 at
// 300 gets about 0.744. Card3 at 900 would come out negative and gets 0.5. Sibling index 3 is the
// last of four, which is drawn on top.
TEST_F(CardsScrollerTest, TheMiddleCardIsLargestAndDrawnOverTheOthers) {
    rt.Frame();
    engine::Object* middle = content->Find("Card0");
    EXPECT_FLOAT_EQ(middle->localScale().x, 1.3f);
    EXPECT_EQ(middle->GetSiblingIndex(), 3);
    EXPECT_NEAR(content->Find("Card1")->localScale().x, 1.3f - 300.f / 540.f, 1e-5);
    EXPECT_FLOAT_EQ(content->Find("Card3")->localScale().x, 0.5f) << "scales stop at 0.5";
    // Moves Card2, which lies at 600, to the middle. The cards are looked up by name because their
    // sibling order changes.
    content->SetLocalPosition({-600, 0, 0});
    rt.Frame();
    EXPECT_FLOAT_EQ(content->Find("Card2")->localScale().x, 1.3f);
    EXPECT_EQ(content->Find("Card2")->GetSiblingIndex(), 3);
}

TEST_F(CardsScrollerTest, RoundingTakesHalvesToEven) {
    // 0.0625 is exact in binary, so this is a true half: 62.5 thousandths go to the even 62, where
    // rounding up would give 0.063.
    EXPECT_DOUBLE_EQ(CardsScroller::Round(0.0625, 3), 0.062);
    EXPECT_DOUBLE_EQ(CardsScroller::Round(0.3333, 3), 0.333);
    EXPECT_DOUBLE_EQ(CardsScroller::Round(0.6667, 3), 0.667);
}

TEST_F(CardsScrollerTest, TheStopsFollowTheCardsUnderTheContent) {
    struct Case {
        int cards;
        float position, stop;
    };
    for (const Case& c : {Case{3, 0.41f, 0.5f}, Case{6, 0.41f, 0.4f}, Case{2, 0.41f, 0.f}}) {
        while (int(content->childCount()) < c.cards)
            content->CreateChild("Card" + std::to_string(content->childCount()));
        for (int i = int(content->childCount()) - 1; i >= c.cards; --i)
            content->GetChild(std::size_t(i)).SetActive(false);
        for (int i = 0; i < c.cards; ++i) content->GetChild(std::size_t(i)).SetActive(true);
        rt.Frame();
        EXPECT_EQ(scroller->numOfCards, c.cards);
        EXPECT_FLOAT_EQ(scroller->GetNormalized(c.position), c.stop) << c.cards << " cards";
    }
}
