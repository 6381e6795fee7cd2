/*
 * Runs the state changes behind taps and edits on widgets. Setters return early when the value is
 * unchanged, and otherwise store the new value before calling listeners, so a listener reads the
 * new state. Group membership is not stored: it is found by walking the scene whenever a toggle in
 * a group switches on.
 */
#include "engine/Widgets.hpp"

#include <algorithm>

#include "engine/Media.hpp"
#include "engine/Object.hpp"
#include "engine/Runtime.hpp"

namespace engine {

void Button::Click() {
    if (!interactable) return;
    // Iterates over a copy, so a handler that binds another one cannot invalidate the loop; the
    // addition takes part from the next click.
    const auto bindings = bindings_;
    for (const auto& binding : bindings)
        if (Component* target = binding.target.get()) binding.call(*target);
    onClick.Invoke();
}

void Toggle::SetIsOn(bool on) {
    if (isOn_ == on) return;
    // Set before the others are switched off. Their SetIsOn(false) skips the group loop, so this
    // does not recurse, and their listeners run before this toggle's own.
    isOn_ = on;
    if (on && group)
        for (auto& member : group->Members())
            if (member.get() != this) member->SetIsOn(false);
    onValueChanged.Invoke(on);
}

void Toggle::OnTap() {
    if (isOn_ && group && !group->allowSwitchOff) return;
    SetIsOn(!isOn_);
}

std::vector<Ref<Toggle>> ToggleGroup::Members() const {
    std::vector<Ref<Toggle>> members;
    for (Object* root : runtime().Roots())
        root->Walk([&](Object& o) {
            for (auto& c : o.components())
                if (auto* toggle = dynamic_cast<Toggle*>(c.get());
                    toggle && toggle->group.get() == this)
                    members.emplace_back(toggle);
        });
    return members;
}

namespace {

// The byte length of the first `limit` characters of UTF-8 `text` (all of it when shorter).
std::size_t PrefixOfCharacters(const std::string& text, int limit) {
    int characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        bool startsCharacter = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
        // With limit 2 and the bytes 61 C3 A9 62, A9 is a continuation byte and is not counted; at
        // 62 the count is already 2, so the result is 3.
        if (startsCharacter && characters++ == limit) return i;
    }
    return text.size();
}

}  // namespace

void InputField::SetText(std::string text) {
    // Characters, not bytes: a cut never splits one, and the limit matches the service's.
    if (characterLimit > 0) text.resize(PrefixOfCharacters(text, characterLimit));
    if (text == text_) return;
    text_ = std::move(text);
    onValueChanged.Invoke(text_);
}

void InputField::Submit() {
    focused_ = false;
    onEndEdit.Invoke(text_);
}

void ScrollView::SetHorizontalNormalizedPosition(float position) {
    position = std::clamp(position, 0.f, 1.f);
    if (position == position_) return;
    position_ = position;
    onValueChanged.Invoke(position_);
}

void AudioSource::Play() {
    ++playCount_;
    if (runtime().audioOutput) runtime().audioOutput(*this);
}

std::string InputField::ShownText() const {
    if (!masked) return text_;
    std::string dots;
    for (unsigned char c : text_)
        if ((c & 0xC0) != 0x80) dots += "\u2022";
    return dots;
}

}  // namespace engine
