// Fonts come from fontconfig: DejaVu Sans for the texts, and for a character it lacks
// (Devanagari here, which fonts-lohit-deva provides) a font that has it, run by run.
#include <gtest/gtest.h>

#include <SDL_ttf.h>

#include "RenderFixture.hpp"
#include "engine/sdl/FontFinder.hpp"
#include "engine/sdl/TextRuns.hpp"

namespace engine::sdl::testing {
namespace {

constexpr char32_t kKa = 0x0915;  // DEVANAGARI LETTER KA, which DejaVu Sans lacks
// Six code points of three bytes each, among them a vowel sign and a joining mark. All lie in the
// Devanagari block, so the word must stay in a single run to be shaped properly.
const std::string kNamaste = "\u0928\u092E\u0938\u094D\u0924\u0947";

// Whether the font file draws `c` itself.
bool Provides(const std::filesystem::path& file, char32_t c) {
    TTF_Font* font = TTF_OpenFont(file.c_str(), 20);
    if (!font) return false;
    const bool has = TTF_GlyphIsProvided32(font, Uint32(c));
    TTF_CloseFont(font);
    return has;
}

TEST(TextRuns, RunsChangeWhereTheFontDoesAndKeepSpacesInTheirRun) {
    // Takes the place of a real font search, so the splitting is tested without installed fonts: 2
    // for the Devanagari block, 0 for all else.
    const auto fontOf = [](char32_t c) { return c >= 0x0900 && c < 0x0980 ? 2 : 0; };
    struct Case {
        std::string text;
        std::vector<TextRun> runs;
    };
    // A space joins the run before it even if its own font differs: the one after the Devanagari
    // word stays in run 2, although the function says 0 for a space. The invalid byte stays in the
    // text unchanged. Its literal is split because a following b would be read as part of the hex
    // escape.
    const Case cases[] = {
        {"Quartet", {{"Quartet", 0}}},
        {"Hallo " + kNamaste + " Welt", {{"Hallo ", 0}, {kNamaste + " ", 2}, {"Welt", 0}}},
        {kNamaste + "!", {{kNamaste, 2}, {"!", 0}}},
        {"\n" + kNamaste, {{"\n", 0}, {kNamaste, 2}}},
        {"a\xff"
         "b",
         {{"a\xff"
           "b",
           0}}},
    };
    for (const Case& c : cases) EXPECT_EQ(SplitRuns(c.text, fontOf), c.runs) << c.text;
}

TEST(TextRuns, CodePointsDecodeUtf8AndReplaceBrokenBytes) {
    // These characters take one, two, three and four bytes in UTF-8, so every length is decoded
    // once.
    EXPECT_EQ(CodePoints("a\u00e4\u20ac\U0001D11E"),
              (std::vector<char32_t>{'a', 0xE4, 0x20AC, 0x1D11E}));
    // Each broken byte gives its own replacement character: the lone 0xff gives one, and the
    // three-byte sequence cut off after two bytes gives two.
    EXPECT_EQ(CodePoints("\xff"
                         "a\xe2\x82"),
              (std::vector<char32_t>{0xFFFD, 'a', 0xFFFD, 0xFFFD}));
}

TEST(FontFinder, TheTextsUseDejaVuSansAndAFontThatHasWhatItLacks) {
    // This test has no fixture to start SDL_ttf, so it does so itself and shuts it down at the
    // end.
    ASSERT_EQ(TTF_Init(), 0);
    FontFinder finder;
    const auto regular = finder.Main(false);
    const auto bold = finder.Main(true);
    ASSERT_TRUE(regular && bold) << "fontconfig found no font";
    EXPECT_EQ(regular->filename(), "DejaVuSans.ttf");
    EXPECT_EQ(bold->filename(), "DejaVuSans-Bold.ttf");
    // If the main font had the letter, finding a font for it would say nothing about the fallback.
    ASSERT_FALSE(Provides(*regular, kKa));
    const auto fallback = finder.For(kKa, false);
    ASSERT_TRUE(fallback) << "no font for Devanagari: install fonts-lohit-deva";
    EXPECT_TRUE(Provides(*fallback, kKa)) << *fallback;
    EXPECT_TRUE(finder.For('A', false)) << "a plain letter has a font too";
    // The finder has to answer with nothing here, not with some font that would draw an empty box.
    EXPECT_FALSE(finder.For(0x10FFFD, false)) << "a private-use code point nobody draws";
    TTF_Quit();
}

using FontFallbackTest = RenderFixture;

TEST_F(FontFallbackTest, ATextMixingScriptsIsDrawnRunByRunWithTheFallbackFont) {
    TextCache& texts = frontEnd.texts();
    const auto runs = texts.Runs("Quartet " + kNamaste, 40, false);
    // The space after the Latin word belongs to the first run, so there are two runs and not
    // three.
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(texts.FontFile(runs[0].font).filename(), "DejaVuSans.ttf");
    EXPECT_TRUE(Provides(texts.FontFile(runs[1].font), kKa)) << texts.FontFile(runs[1].font);
    // Font 1 is the bold face, so a text without foreign characters stays in one run of the font
    // it was asked for.
    EXPECT_EQ(texts.Runs("Quartet", 40, true), (std::vector<TextRun>{{"Quartet", 1}}));

    // The mixed text is as wide as its two runs drawn in their own fonts.
    TTF_Font* latin = TTF_OpenFont(texts.FontFile(runs[0].font).c_str(), 40);
    TTF_Font* deva = TTF_OpenFont(texts.FontFile(runs[1].font).c_str(), 40);
    ASSERT_TRUE(latin && deva);
    // Only the widths matter, so both measurements may write to the same height.
    int w0 = 0, w1 = 0, h = 0;
    TTF_SizeUTF8(latin, runs[0].text.c_str(), &w0, &h);
    TTF_SizeUTF8(deva, runs[1].text.c_str(), &w1, &h);
    TTF_CloseFont(latin);
    TTF_CloseFont(deva);
    // A wrap width of 0 leaves the text on one line, which makes its width the plain sum of the
    // two runs.
    const TextImage* image = texts.Get("Quartet " + kNamaste, 40, false, 0, TextAlign::Center);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, w0 + w1);

    // Wrapped, the Devanagari word goes to a second line.
    const TextImage* wrapped = texts.Get("Quartet " + kNamaste, 40, false, w0, TextAlign::Left);
    ASSERT_TRUE(wrapped);
    EXPECT_LE(wrapped->width, w0);
    // Two lines should be about twice as high as one, and two pixels are allowed for rounding and
    // line spacing.
    EXPECT_GE(wrapped->height, 2 * image->height - 2);
}

}  // namespace
}  // namespace engine::sdl::testing
