#include "game/text/Translation.hpp"

#include <libintl.h>

#include <clocale>
#include <cstdlib>

// glibc keeps translations it has looked up; bumping this counter drops them, which is how
// gettext's manual tells a program to switch languages while it runs.
extern "C" int _nl_msg_cat_cntr;

namespace quartet {
namespace {

constexpr const char* kDomain = "quartet";

// The desktop's language when it names one: the first of these that is set.
std::string DesktopLanguage() {
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* value = std::getenv(name); value && *value) return value;
    return "";
}

bool IsPlain(const std::string& language) {
    return language.empty() || language == "C" || language == "POSIX";
}

}  // namespace

// An empty text stays empty: gettext would answer it with the catalogue's header.
std::string Tr(const char* english) {
    return *english ? dgettext(kDomain, english) : "";
}

std::string Tr(const std::string& english) {
    return Tr(english.c_str());
}

std::string Fill(std::string text, std::initializer_list<std::string> values) {
    int index = 0;
    for (const std::string& value : values) {
        const std::string mark = "{" + std::to_string(index++) + "}";
        for (auto at = text.find(mark); at != std::string::npos;
             at = text.find(mark, at + value.size()))
            text.replace(at, mark.size(), value);
    }
    return text;
}

std::string ColourName(const std::string& colour, bool capital) {
    struct Name {
        const char* colour;
        const char* lower;
        const char* capital;
    };
    static constexpr Name kNames[] = {{"red", TrNoop("red"), TrNoop("Red")},
                                      {"green", TrNoop("green"), TrNoop("Green")},
                                      {"yellow", TrNoop("yellow"), TrNoop("Yellow")},
                                      {"blue", TrNoop("blue"), TrNoop("Blue")}};
    for (const Name& name : kNames)
        if (colour == name.colour) return Tr(capital ? name.capital : name.lower);
    return colour;
}

void UseLanguage(const std::string& language,
                 const std::optional<std::filesystem::path>& localeFolder) {
    if (localeFolder) bindtextdomain(kDomain, localeFolder->c_str());
    // The catalogues are UTF-8 and so is every text the game draws, whatever LC_CTYPE says.
    bind_textdomain_codeset(kDomain, "UTF-8");
    const std::string wanted = language.empty() ? DesktopLanguage() : language;
    // gettext reads the language from LANGUAGE, but only while LC_MESSAGES is not "C"; a
    // desktop locale that is not generated on this machine leaves it "C", so C.UTF-8 (always
    // there) stands in and LANGUAGE carries the language.
    if (IsPlain(wanted) || !std::setlocale(LC_MESSAGES, "") ||
        IsPlain(std::setlocale(LC_MESSAGES, nullptr)))
        std::setlocale(LC_MESSAGES, IsPlain(wanted) ? "C" : "C.UTF-8");
    if (IsPlain(wanted))
        unsetenv("LANGUAGE");
    else
        setenv("LANGUAGE", wanted.c_str(), 1);
    ++_nl_msg_cat_cntr;
}

}  // namespace quartet
