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
    /// Called for a tap routed to this widget while it is interactable.
    virtual void OnTap() = 0;

  protected:
    Selectable() = default;
    Selectable(const Selectable&) = default;
};

template <class Derived>
class SelectableOf : public Selectable {
  protected:
    SelectableOf() { hooks_ = HooksOf<Derived>(); }
    SelectableOf(const SelectableOf&) = default;

  public:
    std::unique_ptr<Component> Clone() const override {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }
};

class Button : public SelectableOf<Button> {
  public:
    Button() = default;
    /// Copies keep the bindings made in scene data (re-pointed into the copy) but not the
    /// listeners added at run time.
    Button(const Button& other) : SelectableOf(other), bindings_(other.bindings_) {}

    /// Listeners added at run time.
    Event<> onClick;
    /// A handler bound in scene data: called on `target` while it exists.
    template <class T>
    void Bind(T& target, void (T::*method)()) {
        bindings_.push_back(
            {Ref<Component>(&target), [method](Component& c) { (static_cast<T&>(c).*method)(); }});
    }
    /// Calls the bindings, then the listeners.
    void Click();
    void OnTap() override { Click(); }
    std::size_t bindingCount() const { return bindings_.size(); }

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
    Toggle() = default;
    Toggle(const Toggle& other) : SelectableOf(other), group(other.group), isOn_(other.isOn_) {}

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
    InputField(const InputField& other)
        : SelectableOf(other),
          placeholder(other.placeholder),
          characterLimit(other.characterLimit),
          text_(other.text_) {}

    std::string placeholder;
    int characterLimit = 0;  // 0: unlimited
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
