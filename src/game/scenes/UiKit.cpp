/*
 * Assembles the interface's objects out of engine components, with shared colours from Palette.
 * The builders that take a parent get their positioned child from AddNode, directly or through
 * AddImage, and then add components to it. Most return the object so that the caller can adjust it
 * or fetch a component; AddInput and AddKeyboardFocus return the component itself.
 * AddKeyboardFocus takes the runtime instead of a parent and creates its objects there.
 */
#include "game/scenes/UiKit.hpp"

#include "game/home/Toast.hpp"

namespace quartet::ui {

// The match is exact and case-sensitive: "red" gets its colour, while "Red" or an empty name falls
// through to mutedInk.
engine::Color SideColor(const std::string& colour) {
    if (colour == "red") return engine::Color::FromBytes(234, 84, 85);
    if (colour == "green") return engine::Color::FromBytes(46, 196, 120);
    if (colour == "yellow") return engine::Color::FromBytes(246, 190, 48);
    if (colour == "blue") return engine::Color::FromBytes(64, 128, 240);
    return Palette::mutedInk;
}

engine::Object& AddNode(engine::Object& parent, std::string name, engine::Vec2 position,
                        engine::Vec2 size) {
    engine::Object& node = parent.CreateChild(std::move(name));
    node.SetLocalPosition({position.x, position.y, 0});
    node.SetSize(size);
    return node;
}

engine::Object& AddImage(engine::Object& parent, std::string name, const std::string& sprite,
                         engine::Color color, engine::Vec2 position, engine::Vec2 size) {
    engine::Object& node = AddNode(parent, std::move(name), position, size);
    auto& image = node.AddComponent<engine::Image>(sprite, color);
    // Keeps pictures from taking pointer hits meant for controls. A caller that wants the hits
    // turns it back on, as the settings backdrop does.
    image.raycastTarget = false;
    return node;
}

engine::Object& AddLabel(engine::Object& parent, std::string name, const std::string& text,
                         float fontSize, engine::Color color, engine::Vec2 position,
                         engine::Vec2 size, bool bold) {
    engine::Object& node = AddNode(parent, std::move(name), position, size);
    auto& label = node.AddComponent<engine::Text>(text, fontSize);
    label.color = color;
    label.bold = bold;
    return node;
}

engine::Object& AddButton(engine::Object& parent, std::string name, const std::string& caption,
                          engine::Vec2 position, engine::Vec2 size, const std::string& sprite) {
    engine::Object& node = AddNode(parent, std::move(name), position, size);
    // Added directly, not through AddImage, so raycastTarget keeps the component's default and is
    // not switched off.
    node.AddComponent<engine::Image>(sprite, Palette::surface);
    node.AddComponent<engine::Button>();
    // With an empty caption there is no "Label" child at all, so code that looks for one must
    // allow for that.
    if (!caption.empty()) AddLabel(node, "Label", caption, 44, Palette::ink, {0, 0}, size, true);
    return node;
}

engine::InputField& AddInput(engine::Object& parent, std::string name,
                             const std::string& placeholder, engine::Vec2 position,
                             engine::Vec2 size) {
    engine::Object& node = AddNode(parent, std::move(name), position, size);
    node.AddComponent<engine::Image>("panel", Palette::background);
    // The field's text style comes from this Text on the same object; its own text starts empty.
    auto& style = node.AddComponent<engine::Text>("", 44.f);
    style.color = Palette::ink;
    auto& field = node.AddComponent<engine::InputField>();
    field.placeholder = placeholder;
    // Holds for each input made here; a caller that needs longer text can change it through the
    // returned field.
    field.characterLimit = 64;
    return field;
}

engine::Object& AddToggle(engine::Object& parent, std::string name, engine::Vec2 position,
                          engine::Vec2 size, bool on) {
    engine::Object& node = AddNode(parent, std::move(name), position, size);
    node.AddComponent<engine::Image>("button", Palette::surface);
    auto& toggle = node.AddComponent<engine::Toggle>();
    // No group is assigned yet, so this first state cannot affect other toggles. A grouped toggle
    // is turned on after it has joined, as the classic rule is.
    toggle.SetIsOn(on);
    return node;
}

engine::Object& AddToast(engine::Object& canvas) {
    // The strip stays active and is hidden by zero alpha, on the image and on the label below. On
    // a canvas 1920 high it spans y -915 to -765, 45 above the bottom edge.
    engine::Object& toast = AddImage(canvas, "Toast", "panel", {0, 0, 0, 0}, {0, -840}, {960, 150});
    AddLabel(toast, "Message", "", 40, {1, 1, 1, 0}, {0, 0}, {920, 140}, true);
    toast.AddComponent<Toast>();
    return toast;
}

engine::FocusNavigator& AddKeyboardFocus(engine::Runtime& runtime) {
    engine::Object& ring = runtime.CreateObject("FocusRing");
    ring.AddComponent<engine::Image>("focus-ring", Palette::accent).raycastTarget = false;
    ring.SetActive(false);
    // The navigator has an object of its own, so hiding the ring does not deactivate it.
    auto& focus = runtime.CreateObject(kKeyboardFocus).AddComponent<engine::FocusNavigator>();
    focus.ring = &ring;
    return focus;
}

}  // namespace quartet::ui
