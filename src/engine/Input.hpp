#pragma once
// Input and device state as the game reads it; the front end (or a test) writes it.
#include <set>

namespace engine {

enum class Key { Space, Enter, Escape, Back, Tab, Left, Right, Up, Down, Shift };

struct Input {
    int touchCount = 0;
    std::set<Key> keysHeld;
    std::set<Key> keysDown;  // pressed during this frame
    bool mouseHeld = false;
    bool GetKey(Key key) const { return keysHeld.count(key) > 0; }
    bool GetKeyDown(Key key) const { return keysDown.count(key) > 0; }
};

struct Screen {
    int width = 1080;
    int height = 1920;
    bool keepAwake = false;  // the screen-sleep setting
    bool focused = true;     // the window has the keyboard focus and is not minimised
};

}  // namespace engine
