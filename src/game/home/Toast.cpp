/*
 * Shows queued messages as one toast and lets it fade. Update empties the pending messages of
 * GameState into Show, then copies both colour members to the text and the image. Show and Fade
 * therefore only change those members, and the screen follows at the next Update.
 */
#include "game/home/Toast.hpp"

#include "engine/Graphics.hpp"
#include "engine/Object.hpp"
#include "game/GameState.hpp"

namespace quartet {

void Toast::Show(const std::string& message) {
    if (object().childCount() > 0)
        if (auto* text = object().GetChild(0).GetComponent<engine::Text>()) text->text = message;
    backgroundColor.a = maxAlpha;
    textColor.a = 255;
    // Each call schedules its own fade; an earlier pending fade is kept.
    Invoke("Fade", 2.0, [this] { StartSequence(Fade()); });
}

void Toast::Update() {
    if (auto& pending = GameState::Of(runtime()).pendingToasts; !pending.empty()) {
        std::string message;
        // Messages waiting together share one toast, a line each: "a" and "b" become "a\nb".
        for (const auto& line : pending) message += (message.empty() ? "" : "\n") + line;
        pending.clear();
        Show(message);
    }
    if (object().childCount() > 0)
        if (auto* text = object().GetChild(0).GetComponent<engine::Text>())
            text->color = textColor.ToColor();
    if (auto* image = object().GetComponent<engine::Image>())
        image->color = backgroundColor.ToColor();
}

engine::Sequence Toast::Fade() {
    // The text keeps full opacity while the background counts down, then vanishes at once.
    while (backgroundColor.a > 0) {
        backgroundColor.a -= 1;
        co_await engine::Seconds{0.00001};
    }
    textColor.a = 0;
}

}  // namespace quartet
