/*
 * Turns pointer, wheel and keyboard events into changes to the runtime's input state, scroll views
 * and input fields. A press runs Down, Move and Up in that order: Down picks the scroll view, Move
 * tells a drag from a tap and scrolls, and Up ends the press and taps if no drag began. Key
 * presses go to the focused input field when there is one, otherwise to the game's key sets. Typed
 * characters come separately through TextEntered.
 */
#include "engine/sdl/PointerInput.hpp"

#include <vector>

#include "engine/sdl/ScrollLayout.hpp"

namespace engine::sdl {
namespace {

std::optional<Key> GameKey(SDL_Keycode key) {
    switch (key) {
        case SDLK_SPACE:
            return Key::Space;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return Key::Enter;
        case SDLK_ESCAPE:
            return Key::Escape;
        case SDLK_AC_BACK:
            return Key::Back;
        case SDLK_TAB:
            return Key::Tab;
        case SDLK_LEFT:
            return Key::Left;
        case SDLK_RIGHT:
            return Key::Right;
        case SDLK_UP:
            return Key::Up;
        case SDLK_DOWN:
            return Key::Down;
        case SDLK_LSHIFT:
        case SDLK_RSHIFT:
            return Key::Shift;
        default:
            return std::nullopt;
    }
}

std::vector<InputField*> FocusedFields(Runtime& runtime) {
    std::vector<InputField*> fields;
    for (Object* root : runtime.Roots())
        root->Walk([&](Object& o) {
            if (auto* f = o.GetComponent<InputField>(); f && f->focused()) fields.push_back(f);
        });
    return fields;
}

// Climbs from the hit object through its parents, so a press on something inside a list still
// finds the list. A view that is not interactable is passed over for one further out.
ScrollView* ScrollViewAt(Runtime& runtime, Vec2 canvas) {
    for (Object* o = runtime.HitTest(canvas); o; o = o->parent())
        if (auto* view = o->GetComponent<ScrollView>(); view && view->interactable) return view;
    return nullptr;
}

// Drops the last UTF-8 character.
void EraseLastCharacter(std::string& text) {
    // Continuation bytes are 10xxxxxx: for C3 A9, A9 masks to 80 and the loop goes on, then C3
    // masks to C0 and ends it.
    while (!text.empty()) {
        const auto byte = static_cast<unsigned char>(text.back());
        text.pop_back();
        if ((byte & 0xC0) != 0x80) break;
    }
}

}  // namespace

void PointerInput::Down(Vec2 canvas) {
    pressed_ = canvas;
    last_ = canvas;
    dragging_ = false;
    dragged_.Reset(ScrollViewAt(*runtime_, canvas));
    runtime_->input().touchCount = 1;
    runtime_->input().mouseHeld = true;
}

void PointerInput::Move(Vec2 canvas) {
    if (!pressed_) return;
    const Vec2 travel = canvas - *pressed_;
    // Compared as squares: a travel of (10, 15) gives 325 against 324 and is a drag, while (0, 18)
    // is still a tap. The flag then stays set even if the pointer comes back.
    if (!dragging_ && travel.SqrMagnitude() > kDragDistance * kDragDistance) dragging_ = true;
    if (dragging_ && dragged_) {
        const float overflow = ScrollOverflow(*dragged_);
        if (overflow > 0) {
            const float scale = dragged_->object().WorldMatrix().Scale().x;
            // Only the step since the last point counts, so content does not jump when the drag
            // begins. At scale 1, 40 units to the right with an overflow of 400 lower the position
            // by 0.1.
            const float dx = (canvas.x - last_.x) / (scale > 0 ? scale : 1);
            dragged_->SetHorizontalNormalizedPosition(dragged_->horizontalNormalizedPosition() -
                                                      dx / overflow);
        }
    }
    last_ = canvas;
}

void PointerInput::Up(Vec2 canvas) {
    if (!pressed_) return;
    // The release point may itself cross the drag distance, so it is handled as a move before the
    // tap is decided.
    Move(canvas);
    const bool tap = !dragging_;
    pressed_.reset();
    dragged_.Reset();
    runtime_->input().touchCount = 0;
    runtime_->input().mouseHeld = false;
    if (tap) Tap(canvas);
}

void PointerInput::Wheel(Vec2 canvas, float notches) {
    constexpr float kUnitsPerNotch = 120;
    ScrollView* view = ScrollViewAt(*runtime_, canvas);
    if (!view) return;
    const float overflow = ScrollOverflow(*view);
    if (overflow <= 0) return;
    view->SetHorizontalNormalizedPosition(view->horizontalNormalizedPosition() +
                                          notches * kUnitsPerNotch / overflow);
}

void PointerInput::Tap(Vec2 canvas) {
    const std::vector<InputField*> editing = FocusedFields(*runtime_);
    // Held as Refs and tested after the tap, since what the tap sets off may remove a field or end
    // its editing.
    std::vector<Ref<InputField>> before(editing.begin(), editing.end());
    Object* tapped = runtime_->TapAt(canvas);
    // A tap anywhere else ends the editing of a field, as on a phone.
    for (auto& field : before)
        if (field && &field->object() != tapped && field->focused()) field->Submit();
}

InputField* PointerInput::FocusedField() const {
    // Asked every frame: one walk, no list.
    InputField* last = nullptr;
    for (Object* root : runtime_->Roots())
        root->Walk([&](Object& o) {
            if (auto* f = o.GetComponent<InputField>(); f && f->focused()) last = f;
        });
    return last;
}

void PointerInput::KeyEvent(SDL_Keycode key, bool down, bool repeat) {
    if (down) {
        if (InputField* field = FocusedField()) {
            EditKey(*field, key);
            return;
        }
    }
    const auto gameKey = GameKey(key);
    if (!gameKey) return;
    Input& input = runtime_->input();
    // Releases get here even while a field is focused, so a key held before the focus came does
    // not stay in keysHeld.
    if (!down) {
        input.keysHeld.erase(*gameKey);
        return;
    }
    input.keysHeld.insert(*gameKey);
    if (!repeat) input.keysDown.insert(*gameKey);
}

void PointerInput::EditKey(InputField& field, SDL_Keycode key) {
    if (key == SDLK_BACKSPACE) {
        std::string text = field.text();
        EraseLastCharacter(text);
        field.SetText(std::move(text));
    } else if (key == SDLK_RETURN || key == SDLK_KP_ENTER || key == SDLK_ESCAPE) {
        field.Submit();
    }
}

void PointerInput::TextEntered(const std::string& text) {
    if (InputField* field = FocusedField(); field && field->interactable)
        field->SetText(field->text() + text);
}

}  // namespace engine::sdl
