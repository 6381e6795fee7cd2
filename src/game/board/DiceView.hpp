#pragma once
// The die as the player sees it: the roll animation and the face of a throw beside it.
#include <array>
#include <string>

namespace engine {
class Object;
}

namespace quartet {

class DiceView {
  public:
    std::array<std::string, 6> diceFaces = {"dice-1", "dice-2", "dice-3",
                                            "dice-4", "dice-5", "dice-6"};

    /// The face sprite of a throw (below 1 the first face, above 6 the last).
    const std::string& GetDiceFace(int outcome) const;
    /// Starts the roll animation of `die`.
    static void StartRoll(engine::Object& die);
    /// Ends the roll of `die` and shows the face of `outcome` in the side panel.
    void ShowFace(engine::Object& die, int outcome) const;
    /// Hides the face in the side panel of `die`.
    static void HideFace(engine::Object& die);
};

}  // namespace quartet
