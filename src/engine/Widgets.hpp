#pragma once
// Interactive UI models: buttons, toggles and their groups, text inputs and scroll views.
// A tap reaches them through the runtime's pointer routing (Runtime::TapAt / TapObject).
#include <string>
#include <vector>

#include "engine/Component.hpp"
#include "engine/Event.hpp"
#include "engine/Ref.hpp"

namespace engine {

/// Base of every widget a tap can reach.
class Selectable : public Component {
  public:
    bool interactable = true;
    /// Whether the keyboard's focus may rest on it (FocusNavigator).
    bool focusable = true;
    /// Called for a tap routed to this widget while it is interactable.
    virtual void OnTap() = 0;

  protected:
    Selectable() = default;
    Selectable(const Selectable&) = default;
};

/// Base for concrete widgets, as Behaviour is for other components.
template <class Derived>
using SelectableOf = Behaviour<Derived, Selectable>;

class Button : public SelectableOf<Button> {
  public:
    /// Listeners added at run time; a copy starts without them.
    Event<> onClick;
    /// A handler bound in scene data: called on `target` while it exists. Copies keep it,
    /// re-pointed into the copy.
    template <class T>
    void Bind(T& target, void (T::*method)()) {
        bindings_.push_back(
            {Ref<Component>(&target), [method](Component& c) { (static_cast<T&>(c).*method)(); }});
    }
    /// Calls the bindings, then the listeners.
    void Click();
    void OnTap() override { Click(); }

  private:
    struct Binding {
        Ref<Component> target;
        std::function<void(Component&)> call;
    };
    std::vector<Binding> bindings_;
};

class ToggleGroup;

class Toggle : public SelectableOf<Toggle> {
  public:
    Ref<ToggleGroup> group;
    Event<bool> onValueChanged;
    bool isOn() const { return isOn_; }
    /// Sets the state; in a group, switching on turns the others off.
    void SetIsOn(bool on);
    void OnTap() override;

  private:
    bool isOn_ = false;
};

/// Exclusive group: at most one member on; with allowSwitchOff false, a tap cannot turn
/// the last one off.
class ToggleGroup : public Behaviour<ToggleGroup> {
  public:
    bool allowSwitchOff = false;
    /// Members of the group in scene order.
    std::vector<Ref<Toggle>> Members() const;
};

class InputField : public SelectableOf<InputField> {
  public:
    InputField() = default;
    // A copy is not focused.
    InputField(const InputField& other)
        : Behaviour(other),
          placeholder(other.placeholder),
          characterLimit(other.characterLimit),
          masked(other.masked),
          text_(other.text_) {}

    std::string placeholder;
    int characterLimit = 0;  // 0: unlimited
    /// Shows a dot for each character typed (passwords).
    bool masked = false;
    /// What is shown: the text, or a dot per character when masked.
    std::string ShownText() const;
    Event<const std::string&> onValueChanged;
    Event<const std::string&> onEndEdit;
    const std::string& text() const { return text_; }
    void SetText(std::string text);
    bool focused() const { return focused_; }
    /// Ends editing: unfocuses and tells the listeners.
    void Submit();
    void OnTap() override { focused_ = true; }

  private:
    std::string text_;
    bool focused_ = false;
};

class ScrollView : public SelectableOf<ScrollView> {
  public:
    Ref<Object> content;
    bool horizontal = true;
    float horizontalNormalizedPosition() const { return position_; }
    /// 0 shows the start of the content, 1 its end; clamped.
    void SetHorizontalNormalizedPosition(float position);
    Event<float> onValueChanged;
    void OnTap() override {}

  private:
    float position_ = 0;
};

}  // namespace engine
