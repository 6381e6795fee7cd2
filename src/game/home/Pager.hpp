#pragma once
// A window that shows one of its pages at a time, with buttons to the next and the previous
// where there is one.
#include <vector>

#include "engine/Component.hpp"
#include "engine/Ref.hpp"

namespace engine {
class Object;
class Text;
}  // namespace engine

namespace quartet {

class Pager : public engine::Behaviour<Pager> {
  public:
    /// The pages, in reading order.
    std::vector<engine::Ref<engine::Object>> pages;
    /// Shows "2 / 5".
    engine::Ref<engine::Text> pageNumber;
    /// Shown only where there is a page to go to.
    engine::Ref<engine::Object> previousButton;
    engine::Ref<engine::Object> nextButton;

    /// Shows the first page.
    void Awake() override;
    void Next();
    void Previous();
    /// Shows page `index` (clamped to the pages there are).
    void Show(int index);
    int current() const { return current_; }

  private:
    int current_ = 0;
};

}  // namespace quartet
