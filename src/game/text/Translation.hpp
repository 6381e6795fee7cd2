#pragma once
// The texts a player sees, in the player's language: each English text is looked up in the
// game's gettext catalogue where it is shown, and stays English when it has no translation.
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>

namespace quartet {

/// `english` in the language the process shows its texts in.
std::string Tr(const char* english);
std::string Tr(const std::string& english);

/// Marks a text that is stored before it is shown, so the catalogue lists it; Tr translates
/// it where it is shown.
constexpr const char* TrNoop(const char* english) {
    return english;
}

/// `text` with "{0}", "{1}", ... replaced by `values`, so a translation may move them.
std::string Fill(std::string text, std::initializer_list<std::string> values);

/// A side's colour ("red", "green", "yellow", "blue") as the player reads it, in lower case
/// or, with `capital`, as a name ("Red"); another text is returned as it is.
std::string ColourName(const std::string& colour, bool capital);

/// Shows this process's texts in `language` ("de", "en"; empty: the desktop's, from
/// LANGUAGE, LC_ALL, LC_MESSAGES and LANG), from the catalogues under `localeFolder` (none:
/// English). Call it before the first text is made; a later call switches for what follows.
void UseLanguage(const std::string& language,
                 const std::optional<std::filesystem::path>& localeFolder);

}  // namespace quartet
