/*
 * Keeps one page of a list active and the page number and arrow buttons in step with it. Every
 * move goes through Show, which limits the index, so stepping past either end stays on the last or
 * first page.
 */
#include "game/home/Pager.hpp"

#include <algorithm>
#include <string>

#include "engine/Graphics.hpp"
#include "engine/Object.hpp"

namespace quartet {

void Pager::Awake() {
    Show(0);
}

void Pager::Next() {
    Show(current_ + 1);
}

void Pager::Previous() {
    Show(current_ - 1);
}

void Pager::Show(int index) {
    if (pages.empty()) return;
    // With three pages, index 3 becomes 2 and the label reads "3 / 3". The empty check above must
    // come first, since the upper bound would otherwise be -1, below the lower one.
    current_ = std::clamp(index, 0, int(pages.size()) - 1);
    for (std::size_t i = 0; i < pages.size(); ++i)
        if (pages[i]) pages[i]->SetActive(int(i) == current_);
    if (previousButton) previousButton->SetActive(current_ > 0);
    if (nextButton) nextButton->SetActive(current_ + 1 < int(pages.size()));
    if (pageNumber)
        pageNumber->text = std::to_string(current_ + 1) + " / " + std::to_string(pages.size());
}

}  // namespace quartet
