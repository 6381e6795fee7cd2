/*
 * Keeps two sprite names for each registered image, plain and marked, and switches them together
 * when the setting changes. Add applies the current state at once, so images may be registered
 * before or after Awake.
 */
#include "game/scenes/ShapeMarks.hpp"

#include "engine/Graphics.hpp"
#include "engine/Runtime.hpp"

namespace quartet {

std::string ShapeMarks::MarkOf(const std::string& colour) {
    if (colour == "red") return "triangle";
    if (colour == "green") return "square";
    if (colour == "yellow") return "circle";
    if (colour == "blue") return "diamond";
    return "";
}

void ShapeMarks::Add(engine::Image& image, const std::string& colour) {
    const std::string mark = MarkOf(colour);
    if (mark.empty()) return;
    // A red "pawn" gets "pawn-triangle" as its marked sprite. The image must still have its plain
    // sprite here.
    images_.push_back({&image, image.sprite, image.sprite + "-" + mark});
    Apply(images_.back());
}

void ShapeMarks::Awake() {
    listener_ = runtime().settings().onChanged.AddListener([this](std::string_view key) {
        if (key == KEY) Show(SettingOn());
    });
    Show(SettingOn());
}

void ShapeMarks::OnDestroy() {
    // The listener captures this object, so it must not outlive it.
    runtime().settings().onChanged.RemoveListener(listener_);
}

bool ShapeMarks::SettingOn() const {
    return runtime().settings().GetInt(KEY) != 1;
}

void ShapeMarks::Show(bool on) {
    if (on == on_) return;
    on_ = on;
    for (const Marked& m : images_) Apply(m);
}

void ShapeMarks::Apply(const Marked& m) const {
    if (m.image) m.image->sprite = on_ ? m.marked : m.plain;
}

}  // namespace quartet
