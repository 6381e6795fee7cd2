#include "engine/FocusNavigator.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/Object.hpp"
#include "engine/Runtime.hpp"
#include "engine/Widgets.hpp"

namespace engine {
namespace {

// Widgets whose centres lie this close in height read as one row.
constexpr float kRowTolerance = 24;

Vec2 Centre(const Selectable& widget) {
    return widget.object().position();
}

// Rows from the top (a row takes the widgets a little lower than its first), each row from
// the left.
void SortInReadingOrder(std::vector<Selectable*>& widgets) {
    std::stable_sort(widgets.begin(), widgets.end(),
                     [](auto* a, auto* b) { return Centre(*a).y > Centre(*b).y; });
    for (auto row = widgets.begin(); row != widgets.end();) {
        const float top = Centre(**row).y;
        auto end = std::find_if(row, widgets.end(),
                                [top](auto* w) { return top - Centre(*w).y > kRowTolerance; });
        std::stable_sort(row, end, [](auto* a, auto* b) { return Centre(*a).x < Centre(*b).x; });
        row = end;
    }
}

}  // namespace

Selectable* FocusNavigator::focused() const {
    return focused_.get();
}

void FocusNavigator::Focus(Selectable* widget) {
    focused_.Reset(widget);
    // Over whatever the scene holds, itself a root or not.
    if (ring && widget) ring->SetAsLastSibling();
    PlaceRing();
}

bool FocusNavigator::Reachable(const Selectable& widget) const {
    if (!widget.enabled() || !widget.interactable || !widget.focusable) return false;
    const Object& o = widget.object();
    if (!o.activeInHierarchy() || o.size().x <= 0 || o.size().y <= 0) return false;
    // Reachable exactly when a tap at its centre would be routed to it.
    for (Object* hit = runtime().HitTest(o.position()); hit; hit = hit->parent())
        if (auto* taker = hit->GetComponent<Selectable>(); taker && taker->enabled())
            return taker == &widget;
    return false;
}

std::vector<Selectable*> FocusNavigator::Candidates() const {
    std::vector<Selectable*> found;
    for (Object* root : runtime().Roots())
        root->Walk([&](Object& o) {
            if (auto* widget = o.GetComponent<Selectable>(); widget && Reachable(*widget))
                found.push_back(widget);
        });
    SortInReadingOrder(found);
    return found;
}

void FocusNavigator::Next(bool backwards) {
    const std::vector<Selectable*> all = Candidates();
    if (all.empty()) return Focus(nullptr);
    auto at = std::find(all.begin(), all.end(), focused());
    if (at == all.end()) return Focus(backwards ? all.back() : all.front());
    const auto index = std::size_t(at - all.begin());
    const std::size_t n = all.size();
    Focus(all[backwards ? (index + n - 1) % n : (index + 1) % n]);
}

void FocusNavigator::Move(Vec2 direction) {
    Selectable* from = focused();
    if (!from || !Reachable(*from)) return Next(direction.x < 0 || direction.y < 0);
    const Vec2 origin = Centre(*from);
    Selectable* best = nullptr;
    float bestCost = std::numeric_limits<float>::max();
    for (Selectable* widget : Candidates()) {
        if (widget == from) continue;
        const Vec2 d = Centre(*widget) - origin;
        const float along = d.x * direction.x + d.y * direction.y;
        // A widget level with this one is no step up or down (nor one just beside it).
        if (along <= kRowTolerance) continue;
        const float across = std::fabs(d.x * direction.y - d.y * direction.x);
        // Straight ahead beats a nearer widget far off to the side.
        const float cost = along + 2 * across;
        if (cost < bestCost) {
            bestCost = cost;
            best = widget;
        }
    }
    if (best) Focus(best);
}

bool FocusNavigator::Choose() {
    Selectable* widget = focused();
    if (!widget || !Reachable(*widget)) return false;
    runtime().TapObject(widget->object());
    return true;
}

void FocusNavigator::Update() {
    if (focused() && !Reachable(*focused())) Focus(nullptr);
    const Input& input = runtime().input();
    if (input.GetKeyDown(Key::Tab)) Next(input.GetKey(Key::Shift));
    if (input.GetKeyDown(Key::Left)) Move({-1, 0});
    if (input.GetKeyDown(Key::Right)) Move({1, 0});
    if (input.GetKeyDown(Key::Up)) Move({0, 1});
    if (input.GetKeyDown(Key::Down)) Move({0, -1});
    if (input.GetKeyDown(Key::Enter)) Choose();
    PlaceRing();
}

void FocusNavigator::PlaceRing() {
    if (!ring) return;
    Selectable* widget = focused();
    ring->SetActive(widget != nullptr);
    if (!widget) return;
    const Object& o = widget->object();
    const Affine2 m = o.WorldMatrix();
    // The upright box around the widget, however it is turned.
    const Vec2 half{(std::fabs(m.a) * o.size().x + std::fabs(m.b) * o.size().y) / 2,
                    (std::fabs(m.c) * o.size().x + std::fabs(m.d) * o.size().y) / 2};
    const Affine2 toRingParent =
        ring->parent() ? ring->parent()->WorldMatrix().Inverse() : Affine2{};
    const Vec2 at = toRingParent.Apply(o.position());
    ring->SetLocalPosition({at.x, at.y, ring->localPosition().z});
    ring->SetSize({2 * (half.x + ringMargin), 2 * (half.y + ringMargin)});
}

}  // namespace engine
