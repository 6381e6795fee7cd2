#pragma once
// Which language the game's texts are shown in: the "language" setting, else the desktop's.
namespace engine {
class SettingsStore;
}

namespace quartet::app {

/// Settings key of the language ("de", "en", ...; unset or empty: the desktop's locale).
inline constexpr const char* kLanguageKey = "language";

/// Shows this process's texts in the language of `settings`, with the catalogues found
/// beside the program.
void ChooseLanguage(const engine::SettingsStore& settings);
/// The same with the desktop's language (for runs that keep away from the settings).
void ChooseDesktopLanguage();

}  // namespace quartet::app
