/*
 * Passes the wanted language and the catalogue folder to the translation code; an empty language
 * means the desktop's, and a missing folder is logged but still passed on, leaving the texts in
 * English.
 */
#include "Language.hpp"

#include "base/DataFiles.hpp"
#include "engine/Log.hpp"
#include "engine/SettingsStore.hpp"
#include "game/text/Translation.hpp"

namespace quartet::app {
namespace {

void Choose(const std::string& language) {
    const auto folder = base::LocaleFolder(base::ThisProgramsDataSearch());
    if (!folder) engine::Log("no translations found beside the program; texts are in English");
    UseLanguage(language, folder);
}

}  // namespace

void ChooseLanguage(const engine::SettingsStore& settings) {
    Choose(settings.GetString(kLanguageKey));
}

void ChooseDesktopLanguage() {
    Choose("");
}

}  // namespace quartet::app
