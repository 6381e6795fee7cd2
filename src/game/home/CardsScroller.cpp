/*
 * Each frame Update counts the cards, looks for input and then scales every card by its distance
 * from the middle. Once more than half a second has passed without a touch, it starts one snap:
 * GetNormalized picks the stop and MoveTo walks the scroll position there over several frames.
 * `normalized` is the shared state that stops a second snap from starting. Listen and CountCards
 * clear it together with stopping the running sequence, and the two steps must stay paired.
 */
#include "game/home/CardsScroller.hpp"

#include <algorithm>
#include <cfenv>
#include <cmath>

#include "engine/Object.hpp"
#include "engine/Runtime.hpp"
#include "engine/Widgets.hpp"

namespace quartet {
namespace {
constexpr std::int64_t kReleaseMillis = 500;
constexpr float kStep = 0.01f;
// Half the canvas width: world x is measured from the middle of the canvas.
constexpr float kHalfWidth = 540;
}  // namespace

// nearbyint follows the thread's rounding mode, so the mode is set for the call and put back after
// it. Round(0.125, 2) gives 12.5, then 12, then 0.12.
double CardsScroller::Round(double value, int decimals) {
    const double scale = std::pow(10.0, decimals);
    const int mode = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double rounded = std::nearbyint(value * scale) / scale;
    std::fesetround(mode);
    return rounded;
}

void CardsScroller::Awake() {
    spaces = float(numOfCards - 1);
    myScrollRect = object().GetComponent<engine::ScrollView>();
}

void CardsScroller::Update() {
    CountCards();
    const auto& input = runtime().input();
    const bool touched = input.touchCount > 0;
    const std::int64_t now = runtime().time().TickCount();
    if (touched) lastTouch = now;
    // `normalized` counts as held: after a snap has begun, no other starts until Listen or
    // CountCards clears the flag.
    const bool held = touched || normalized || now - lastTouch <= kReleaseMillis;
    if (held) {
        if (touched || !input.keysHeld.empty() || input.mouseHeld)
            Invoke("Listen", 0.5, [this] { Listen(); });
    } else if (myScrollRect) {
        normalized = true;
        // Three decimals, as the stops are rounded in GetNormalized, so a carousel resting on a
        // stop compares equal to it.
        const float position = float(Round(myScrollRect->horizontalNormalizedPosition(), 3));
        StartSequence(MoveTo(GetNormalized(position)));
    }
    ScaleCards();
}

void CardsScroller::CountCards() {
    if (!myScrollRect || !myScrollRect->content) return;
    int cards = 0;
    for (const auto& child : myScrollRect->content->children()) cards += child->activeSelf();
    // A card more or less moves every stop: a running snap aims at a stale one.
    if (cards == numOfCards || cards == 0) return;
    numOfCards = cards;
    spaces = float(numOfCards - 1);
    normalized = false;
    StopAllSequences();
}

void CardsScroller::Listen() {
    normalized = false;
    StopAllSequences();
}

// Stops lie at i / spaces: four cards give 0, 0.333, 0.667 and 1. Position 0.45 is 0.117 from
// 0.333 and 0.217 from 0.667, so 0.333 wins. On a tie the stop found earlier stays, as the
// comparison is strict.
float CardsScroller::GetNormalized(float position) const {
    float best = 1.0f;
    for (int i = 0; i < numOfCards; ++i) {
        const float stop = spaces > 0 ? float(Round(i / double(spaces), 3)) : 0.f;
        if (stop == position) return stop;
        if (std::fabs(stop - position) < std::fabs(best - position)) best = stop;
    }
    return best;
}

engine::Sequence CardsScroller::MoveTo(float x) {
    // The scroll view may go away with its scene while the snap runs.
    auto scroll = myScrollRect;
    auto position = [&] { return scroll ? scroll->horizontalNormalizedPosition() : x; };
    const bool right = x >= position();
    // The direction is fixed at the start. Going from 0.45 to 0.333, the steps reach 0.34; the
    // next would be 0.33, past the goal, so the position is set to exactly 0.333.
    while (scroll && (right ? Round(position(), 2) < x : Round(position(), 2) > x)) {
        const float next = position() + (right ? kStep : -kStep);
        scroll->SetHorizontalNormalizedPosition(next);
        if (right ? next > x : next < x) {
            scroll->SetHorizontalNormalizedPosition(x);
            co_return;
        }
        co_await engine::Seconds{0.001};
    }
}

void CardsScroller::ScaleCards() {
    if (!myScrollRect || !myScrollRect->content) return;
    engine::Object& content = *myScrollRect->content;
    int largest = -1;
    float largestScale = 0;
    const int count = std::min<int>(numOfCards, int(content.childCount()));
    for (int i = 0; i < count; ++i) {
        engine::Object& card = content.GetChild(std::size_t(i));
        // The scale runs from 1.3 in the middle down to 0.5: a card at x 270 gets 1.3 - 0.5 = 0.8,
        // and from x 432 outwards it stays at 0.5.
        const float scale = 1.3f - std::min(std::fabs(card.position().x) / kHalfWidth, 0.8f);
        card.SetLocalScale({scale, scale, card.localScale().z});
        if (scale > largestScale) {
            largestScale = scale;
            largest = i;
        }
    }
    // Moved only after the loop, since reordering shifts the indices the loop uses. Sibling order
    // therefore says nothing about left to right; LayOutCards in HomeController goes by x instead.
    if (largest >= 0) content.GetChild(std::size_t(largest)).SetSiblingIndex(numOfCards - 1);
}

}  // namespace quartet
