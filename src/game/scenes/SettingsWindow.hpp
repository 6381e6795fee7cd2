#pragma once
// The settings window shared by the home and match scenes: sound, room chat and the rule.
namespace engine {
class Object;
}

namespace quartet {

/// Adds a hidden backdrop with the settings window under `canvas`; returns the window,
/// which carries the Settings component (open it with GameController::PopWindow).
engine::Object& BuildSettingsWindow(engine::Object& canvas);
/// Adds the hidden settings window alone under `backdrop`, a scene's own popup object that
/// is shown with it (Close hides both); returns the window.
engine::Object& BuildSettingsPanel(engine::Object& backdrop);

}  // namespace quartet
