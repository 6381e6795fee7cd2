// quartet-adart OUTDIR: draws the house-ad creatives (pictures of the game's own modes and
// features) and writes them with their ads.json into OUTDIR.
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "base/CommandLine.hpp"

#include "engine/paint/PixelCanvas.hpp"
#include "engine/paint/Shapes.hpp"
#include "engine/sdl/CanvasSurface.hpp"
#include "engine/sdl/FontFinder.hpp"
#include "engine/sdl/SdlContext.hpp"

namespace {

using namespace engine::paint;
using namespace engine::sdl;
using engine::Vec2;

// Indexed by side, 0 to 3. The motifs pick pawn colours by position, so a new order recolours the
// pictures.
const Rgba kSides[4] = {Hex(0xE5484D), Hex(0x30A46C), Hex(0xF5C400), Hex(0x3E63DD)};
const Rgba kInk = Hex(0x333B55), kPaper = Hex(0xF2F5FC);

// The size goes straight to TTF_OpenFont and is not scaled to the picture, so it must be chosen
// for the creative's pixel size.
struct Line {
    std::string text;
    int size;
    bool bold;
};

// The id also names the PNG, so two creatives with the same id would overwrite each other's
// picture. An empty link is left out of ads.json. The motif is painted over the background and
// before the text.
struct Creative {
    std::string id, unit, kind;
    int width, height;
    double duration;
    std::string link;
    Rgba top, bottom;
    std::vector<Line> lines;
    std::function<void(PixelCanvas&)> motif;
};

// All parts scale with size. The head reaches down to 0.23 size above the point and the body
// starts 0.32 above it, so they overlap and the union is one outline with a single shadow.
void Pawn(PixelCanvas& c, Vec2 at, float size, Rgba colour) {
    auto body = shapes::Union(
        shapes::Circle({at.x, at.y - size * 0.55f}, size * 0.32f),
        shapes::RoundRect({at.x, at.y + size * 0.1f}, {size * 0.38f, size * 0.42f}, size * 0.18f));
    c.Shadow(body, Rgba{0, 0, 0, 0.35f}, size * 0.12f, {0, size * 0.08f});
    c.Fill(body, colour);
}

void Die(PixelCanvas& c, Vec2 at, float size, int face) {
    auto cube = shapes::RoundRect(at, {size / 2, size / 2}, size * 0.18f);
    c.Shadow(cube, Rgba{0, 0, 0, 0.3f}, size * 0.1f, {0, size * 0.06f});
    c.Fill(cube, kPaper);
    // Pips are added in layers: the centre for odd faces, one diagonal from 2, the other from 4,
    // and the middle pair for 6. Face 5 is 1 + 2 + 2 and face 6 is 2 + 2 + 2. The scheme holds for
    // 1 to 6 only.
    const float d = size * 0.26f;
    std::vector<Vec2> pips;
    if (face % 2) pips.push_back(at);
    if (face >= 2) pips.insert(pips.end(), {{at.x - d, at.y - d}, {at.x + d, at.y + d}});
    if (face >= 4) pips.insert(pips.end(), {{at.x + d, at.y - d}, {at.x - d, at.y + d}});
    if (face == 6) pips.insert(pips.end(), {{at.x - d, at.y}, {at.x + d, at.y}});
    for (Vec2 p : pips) c.Fill(shapes::Circle(p, size * 0.09f), kInk);
}

// Painted from back to front: shadow, disc, ring, star. The star's points end at 0.45 r, well
// inside the ring at 0.75 r.
void Coin(PixelCanvas& c, Vec2 at, float r) {
    c.Shadow(shapes::Circle(at, r), Rgba{0, 0, 0, 0.3f}, r * 0.2f, {0, r * 0.12f});
    c.Fill(shapes::Circle(at, r), Hex(0xF0B429));
    c.Stroke(shapes::Circle(at, r * 0.75f), r * 0.08f, Hex(0xC98A10));
    c.Fill(shapes::Star(at, r * 0.45f, r * 0.2f, 5), Hex(0xFFF3C4));
}

SurfacePtr Draw(const Creative& cr) {
    PixelCanvas canvas(cr.width, cr.height);
    const float h = canvas.designHeight();
    // The shape is a distance that is negative everywhere, meaning every point is inside, so the
    // gradient covers the whole canvas. It runs over the design height because shapes use the
    // canvas's design units, not pixels.
    canvas.Fill([](Vec2) { return -1.f; }, shapes::Vertical(cr.top, cr.bottom, 0, h));
    cr.motif(canvas);
    return SurfaceOf(canvas);
}

// Text lines centred in the lower part of a tall picture, or the right part of a strip.
bool Write(SDL_Surface* picture, const Creative& cr) {
    // Wider than tall counts as a strip. A tall picture starts its text at 58% of the height, y =
    // 556 for 960 pixels, while a strip has to wait for the total height of its lines.
    const bool strip = cr.height < cr.width;
    int y = strip ? 0 : int(cr.height * 0.58);
    int total = 0;
    std::vector<SurfacePtr> rendered;
    const FontFinder fonts;
    // All lines are rendered and measured before the first is drawn, so a failure returns with the
    // picture's pixels untouched.
    for (const Line& line : cr.lines) {
        const auto path = fonts.Main(line.bold);
        if (!path) return false;
        TTF_Font* font = TTF_OpenFont(path->c_str(), line.size);
        if (!font) return false;
        SDL_Color colour{255, 255, 255, 255};
        rendered.emplace_back(TTF_RenderUTF8_Blended(font, line.text.c_str(), colour));
        // A rendered surface does not need its font any more, so the font is closed before the
        // result is checked and no path leaks it.
        TTF_CloseFont(font);
        if (!rendered.back()) return false;
        total += rendered.back()->h;
    }
    // Centres the block vertically: two lines of 35 and 26 pixels in a 100 pixel strip start at
    // (100 - 61) / 2 = 19.
    if (strip) y = (cr.height - total) / 2;
    for (auto& s : rendered) {
        // In a strip all lines share a left edge at 30% of the width, 192 of 640 pixels, which
        // leaves the left part to the motif. In a tall picture each line is centred on its own.
        const int x = strip ? int(cr.width * 0.30) : (cr.width - s->w) / 2;
        // SDL_BlitSurface writes the clipped area back into this rectangle, so it is made anew for
        // each line and the step down uses the surface's own height.
        SDL_Rect at{x, y, s->w, s->h};
        SDL_BlitSurface(s.get(), nullptr, picture, &at);
        y += s->h;
    }
    return true;
}

// A 640 x 100 banner (twice the standard 320 x 50) of the banner unit.
Creative Banner(std::string id, Rgba top, Rgba bottom, std::vector<Line> lines,
                std::function<void(PixelCanvas&)> motif) {
    return {std::move(id), "quartet-banner", "banner",        640, 100, 30, "", top,
            bottom,        std::move(lines), std::move(motif)};
}

// A 540 x 960 full-screen ad shown `duration` seconds.
Creative FullScreen(std::string id, std::string kind, double duration, Rgba top, Rgba bottom,
                    std::vector<Line> lines, std::function<void(PixelCanvas&)> motif) {
    // Built before kind is moved from below. "rewarded" gives the unit "quartet-rewarded".
    std::string unit = "quartet-" + kind;
    return {std::move(id), std::move(unit),  std::move(kind), 540, 960, duration, "", top,
            bottom,        std::move(lines), std::move(motif)};
}

std::vector<Creative> Creatives() {
    return {
        Banner("friends-banner", Hex(0x3E63DD), Hex(0x2A44A8),
               {{"Play online with friends", 30, true},
                {"Invite them from the home screen", 22, false}},
               [](PixelCanvas& c) {
                   // The index is shifted by one, so the three pawns take sides 1, 2 and 3.
                   for (int i = 0; i < 3; ++i)
                       Pawn(c, {6.f + 7.f * i, 9.5f}, 8, kSides[(i + 1) % 4]);
               }),
        Banner("prison-banner", Hex(0x30A46C), Hex(0x1E7A4E),
               {{"Try the prison rule", 30, true}, {"Switch it on in the settings", 22, false}},
               [](PixelCanvas& c) {
                   Die(c, {10, 7.8f}, 11, 6);
                   Die(c, {23, 7.8f}, 11, 5);
               }),
        FullScreen("pass-and-play", "interstitial", 4, Hex(0xF5C400), Hex(0xE5484D),
                   {{"Pass and play", 56, true},
                    {"Up to four players", 34, false},
                    {"on one screen", 34, false}},
                   [](PixelCanvas& c) {
                       for (int i = 0; i < 4; ++i) Pawn(c, {20.f + 20.f * i, 40}, 17, kSides[i]);
                   }),
        FullScreen("beat-the-computer", "interstitial", 4, Hex(0x3E63DD), Hex(0x1B1F3B),
                   {{"Beat the computer", 44, true},
                    {"Three sides against you.", 34, false},
                    {"Can you win gold?", 34, false}},
                   [](PixelCanvas& c) {
                       Die(c, {35, 38}, 24, 6);
                       Die(c, {65, 44}, 24, 3);
                   }),
        FullScreen("coins-for-watching", "rewarded", 15, Hex(0xF0B429), Hex(0xC24E1E),
                   {{"+100 coins", 64, true},
                    {"Watch to the end", 34, false},
                    {"and play online again", 34, false}},
                   [](PixelCanvas& c) {
                       Coin(c, {36, 42}, 14);
                       Coin(c, {64, 36}, 17);
                       Coin(c, {52, 58}, 11);
                   }),
    };
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App cli{"Draws the house-ad creatives and writes them with their ads.json"};
    base::AddVersionFlag(cli, "quartet-adart");
    std::filesystem::path out;
    cli.add_option("OUTDIR", out, "the folder to write into (created if missing)")->required();
    // A value here means the command line has already settled the outcome, so main returns it
    // before creating any folder.
    if (auto status = base::ParseCommandLine(cli, argc, argv)) return *status;
    std::filesystem::create_directories(out);
    SdlContext sdl(true);
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const Creative& cr : Creatives()) {
        SurfacePtr picture = Draw(cr);
        if (!picture || !Write(picture.get(), cr)) {
            std::fprintf(stderr, "quartet-adart: cannot draw %s: %s\n", cr.id.c_str(),
                         SDL_GetError());
            return 1;
        }
        const auto file = cr.id + ".png";
        if (IMG_SavePNG(picture.get(), (out / file).c_str()) != 0) {
            std::fprintf(stderr, "quartet-adart: cannot write %s: %s\n", file.c_str(),
                         SDL_GetError());
            return 1;
        }
        nlohmann::ordered_json entry{{"id", cr.id},
                                     {"unit", cr.unit},
                                     {"kind", cr.kind},
                                     {"picture", file},
                                     {"duration", cr.duration}};
        // The key is absent rather than empty when there is no link, as for every creative built
        // by Banner or FullScreen.
        if (!cr.link.empty()) entry["link"] = cr.link;
        list.push_back(entry);
    }
    // Written last, once every picture has been saved. An earlier failure returns before this
    // line, so a new list never names a picture that could not be written.
    std::ofstream(out / "ads.json") << nlohmann::ordered_json{{"creatives", list}}.dump(2) << "\n";
    return 0;
}
