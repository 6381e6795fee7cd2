#pragma once
// The friend list of the friends window: a search by name that runs once the text has
// rested for a second, one row per user found, and the names of the selected friends.
#include <cstdint>
#include <optional>
#include <string>

#include "engine/Component.hpp"
#include "engine/Ref.hpp"
#include "game/GameBehaviour.hpp"

namespace engine {
class InputField;
class Object;
class Text;
}  // namespace engine

namespace quartet {

class FriendsSelectDialog : public GameBehaviour<FriendsSelectDialog> {
  public:
    /// The row template.
    engine::Ref<engine::Object> friendBar;
    /// The rows' container.
    engine::Ref<engine::Object> friendsParent;
    /// Shown until a search result arrives.
    engine::Ref<engine::Object> loading;
    engine::Ref<engine::InputField> searchInput;
    /// Lists the selected friends' names.
    engine::Ref<engine::Text> namesText;
    /// The search text last seen; none before the first step.
    std::optional<std::string> searchWord;
    /// Tick count of the last change of the search text; 0 when no search is due.
    std::int64_t typingTimer = 0;

    /// Runs the empty search.
    void Awake() override;
    /// The names line, and the search once the text has rested for more than a second.
    void FixedUpdate() override;
    /// Searches for `searchWord` (each word capitalised); `CallBack` runs on the result.
    void GetFriends(const std::string& searchWord, std::function<void()> CallBack);
    /// Rebuilds the rows from the last result, keeping the selected users' rows.
    void SetFriendBars(const std::string& keyword);
    /// "anna  maria" -> "Anna Maria".
    static std::string FirstCharToUpper(const std::string& value);

  private:
    void LayOutRows();
};

}  // namespace quartet
