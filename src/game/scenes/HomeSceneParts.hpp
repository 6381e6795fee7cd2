#pragma once
// The pieces of the home scene, each built under the "Canvas" object.
#include <functional>

namespace engine {
class Object;
}

namespace quartet {

class HomeController;

/// Calls `handler` when the button on `object` is tapped.
void OnTap(engine::Object& object, std::function<void()> handler);
/// The options window of the offline modes and online random play; returns the window.
engine::Object& BuildOptionsWindow(engine::Object& canvas, HomeController& home);
/// The options window of the friends mode; returns the window.
engine::Object& BuildFriendsWindow(engine::Object& canvas, HomeController& home);
/// The hidden template of a friend-list row, under `window`.
engine::Object& BuildFriendBar(engine::Object& window);
/// The hidden template of a match card.
engine::Object& BuildCardTemplate(engine::Object& canvas);

}  // namespace quartet
