/*
 * Turns text into white textures and keeps the most recently used ones. A request is rounded to a
 * rendered size and looked up; on a miss the text is cut into runs by font, drawn to a surface,
 * uploaded and stored, pushing out the least recently used pictures when the cache is full. Text
 * that one main face can draw goes to SDL_ttf whole, while mixed text is wrapped and placed here
 * run by run. Font files, opened fonts and fallback choices are kept for the life of the cache,
 * and font numbers are indexes into the list of loaded files.
 */
#include "engine/sdl/TextCache.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

#include "engine/Log.hpp"

namespace engine::sdl {
namespace {

std::vector<char> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Keeps empty parts, so blank lines and repeated spaces survive: "a\n" gives "a" and "".
// std::getline reports no empty part after a final separator, hence the extra one; an empty text
// gives no parts.
std::vector<std::string> Split(const std::string& text, char at) {
    std::vector<std::string> parts;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, at);) parts.push_back(part);
    if (!text.empty() && text.back() == at) parts.emplace_back();
    return parts;
}

}  // namespace

TextCache::TextCache(SDL_Renderer* renderer, std::size_t capacity)
    : renderer_(renderer), capacity_(std::max<std::size_t>(capacity, 1)) {
    const auto regular = finder_.Main(false);
    if (!regular) {
        LogError("fontconfig finds no font; texts are not drawn (install fonts-dejavu-core)");
        return;
    }
    AddFile(*regular);
    // The order of these two calls matters: the rest of the class takes index 0 as regular and 1
    // as bold. Without a bold face the regular file fills both places.
    AddFile(finder_.Main(true).value_or(*regular));
    if (files_[0].empty()) LogError("font file could not be read: " + regular->string());
    if (files_[1].empty()) files_[1] = files_[0];
}

int TextCache::RenderedSize(int pixelSize) {
    pixelSize = std::clamp(pixelSize, 2, 512);
    if (pixelSize <= 20) return pixelSize;
    // Up to 39 the step is still 1. At 102 and 103 it is 5, and rounding to the nearest multiple
    // gives (102 + 2) / 5 * 5 = 100 and (103 + 2) / 5 * 5 = 105.
    const int step = std::max(1, pixelSize / 20);
    return (pixelSize + step / 2) / step * step;
}

// Fonts are closed here, in the body, because they still read from the bytes in files_, which is
// destroyed only afterwards.
TextCache::~TextCache() {
    entries_.clear();
    for (auto& [key, font] : fonts_)
        if (font) TTF_CloseFont(font);
}

// files_ and paths_ must grow together, as one index serves both. Growing files_ moves the inner
// vectors without moving their bytes, so fonts already open on them stay valid.
int TextCache::AddFile(const std::filesystem::path& path) {
    files_.push_back(ReadFile(path));
    paths_.push_back(path);
    return int(files_.size()) - 1;
}

TTF_Font* TextCache::Font(int file, int pixelSize) {
    // A failed open stays in the map as nullptr, so it is logged once per file and size and not
    // tried again.
    auto [it, added] = fonts_.try_emplace({file, pixelSize}, nullptr);
    if (added) {
        const std::vector<char>& bytes = files_[std::size_t(file)];
        it->second =
            TTF_OpenFontRW(SDL_RWFromConstMem(bytes.data(), int(bytes.size())), 1, pixelSize);
        if (!it->second) LogError("font could not be opened: " + std::string(TTF_GetError()));
    }
    return it->second;
}

// Control characters stay with the main face, so a line break never sets off a font search. Other
// characters the face lacks are looked up once per weight, and a miss is remembered as -1.
int TextCache::FontOf(char32_t character, TTF_Font* main, bool bold) {
    const int own = bold ? 1 : 0;
    if (character < 0x20 || TTF_GlyphIsProvided32(main, Uint32(character))) return own;
    auto [it, added] = fallbacks_.try_emplace({character, bold}, -1);
    if (added) {
        if (auto path = finder_.For(character, bold)) {
            // Many characters can share one fallback file, so a path already loaded gives back its
            // index instead of being read again.
            auto known = std::find(paths_.begin(), paths_.end(), *path);
            it->second = known != paths_.end() ? int(known - paths_.begin()) : AddFile(*path);
        }
    }
    // With no font for it the main font draws its placeholder box.
    return it->second < 0 ? own : it->second;
}

std::vector<TextRun> TextCache::Runs(const std::string& text, int pixelSize, bool bold) {
    return RunsAt(text, RenderedSize(pixelSize), bold);
}

// Expects a size already passed through RenderedSize, as do the measuring and drawing methods, so
// that all of them pick the same opened fonts.
std::vector<TextRun> TextCache::RunsAt(const std::string& text, int renderedSize, bool bold) {
    if (!ready()) return {};
    TTF_Font* main = Font(bold ? 1 : 0, renderedSize);
    if (!main) return {};
    return SplitRuns(text, [&](char32_t c) { return FontOf(c, main, bold); });
}

int TextCache::Width(const std::string& line, int pixelSize, bool bold) {
    int width = 0;
    for (const TextRun& run : RunsAt(line, pixelSize, bold)) {
        int w = 0, h = 0;
        if (TTF_Font* font = Font(run.font, pixelSize))
            TTF_SizeUTF8(font, run.text.c_str(), &w, &h);
        width += w;
    }
    return width;
}

SurfacePtr TextCache::Render(const std::string& text, int pixelSize, bool bold, int wrapPixels,
                             TextAlign align) {
    const auto runs = RunsAt(text, pixelSize, bold);
    // The short path needs a single run in font 0 or 1. Even a text wholly in one fallback font
    // goes the long way, to sit on the main font's baseline.
    if (runs.size() != 1 || runs[0].font > 1)
        return RenderRuns(text, pixelSize, bold, wrapPixels, align);
    TTF_Font* font = Font(runs[0].font, pixelSize);
    if (!font) return nullptr;
    // The alignment is stored in the font, which other texts share, so it has to be set before
    // each rendering.
    TTF_SetFontWrappedAlign(font, align == TextAlign::Left    ? TTF_WRAPPED_ALIGN_LEFT
                                  : align == TextAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                              : TTF_WRAPPED_ALIGN_CENTER);
    return SurfacePtr(TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), {255, 255, 255, 255},
                                                     Uint32(wrapPixels)));
}

// Lines broken at line breaks and, past `wrapPixels`, between words; each line drawn run by
// run on the main font's baseline.
SurfacePtr TextCache::RenderRuns(const std::string& text, int pixelSize, bool bold, int wrapPixels,
                                 TextAlign align) {
    std::vector<std::string> lines;
    for (const std::string& paragraph : Split(text, '\n')) {
        std::string line;
        for (const std::string& word : Split(paragraph, ' ')) {
            std::string longer = line.empty() ? word : line + " " + word;
            // With a limit of 100, if "aa bb" measures 90 and "aa bb cc" 130, the line "aa bb" is
            // closed and "cc" starts the next. A single word wider than the limit is not split; it
            // gets a line to itself.
            if (wrapPixels > 0 && !line.empty() && Width(longer, pixelSize, bold) > wrapPixels) {
                lines.push_back(line);
                longer = word;
            }
            line = longer;
        }
        lines.push_back(line);
    }
    TTF_Font* main = Font(bold ? 1 : 0, pixelSize);
    if (!main) return nullptr;
    const int lineSkip = TTF_FontLineSkip(main);
    // Starting at 1 keeps the surface from having zero width when the lines are all blank.
    int width = 1;
    for (const auto& line : lines) width = std::max(width, Width(line, pixelSize, bold));
    SurfacePtr canvas(SDL_CreateRGBSurfaceWithFormat(0, width, lineSkip * int(lines.size()), 32,
                                                     SDL_PIXELFORMAT_ARGB8888));
    if (!canvas) return nullptr;
    // Transparent white rather than transparent black, so linear filtering does not darken the
    // edges of the letters.
    SDL_FillRect(canvas.get(), nullptr, SDL_MapRGBA(canvas->format, 255, 255, 255, 0));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int lineWidth = Width(lines[i], pixelSize, bold);
        int x = align == TextAlign::Left    ? 0
                : align == TextAlign::Right ? width - lineWidth
                                            : (width - lineWidth) / 2;
        for (const TextRun& run : RunsAt(lines[i], pixelSize, bold)) {
            TTF_Font* font = Font(run.font, pixelSize);
            if (!font) continue;
            SurfacePtr piece(TTF_RenderUTF8_Blended(font, run.text.c_str(), {255, 255, 255, 255}));
            if (!piece) continue;
            // Pieces sit side by side, so each is copied as it is, alpha and all.
            SDL_SetSurfaceBlendMode(piece.get(), SDL_BLENDMODE_NONE);
            // Subtracting the run's own ascent lines up the baselines: in the second line, with a
            // line skip of 40, a main ascent of 30 and a fallback ascent of 34, the piece starts
            // at 40 + 30 - 34 = 36.
            SDL_Rect at{x, int(i) * lineSkip + TTF_FontAscent(main) - TTF_FontAscent(font),
                        piece->w, piece->h};
            SDL_BlitSurface(piece.get(), nullptr, canvas.get(), &at);
            x += piece->w;
        }
    }
    return canvas;
}

// The returned pointer belongs to the cache and holds only until a later call evicts its entry.
const TextImage* TextCache::Get(const std::string& text, int pixelSize, bool bold, int wrapPixels,
                                TextAlign align) {
    if (text.empty() || !ready()) return nullptr;
    pixelSize = RenderedSize(pixelSize);
    Key key{text, pixelSize, bold, std::max(wrapPixels, 0), int(align)};
    if (auto it = entries_.find(key); it != entries_.end()) {
        // Splicing moves the list node itself, so the iterator stored in the entry stays valid.
        recency_.splice(recency_.begin(), recency_, it->second.use);
        return &it->second.image;
    }
    SurfacePtr surface = Render(text, pixelSize, bold, std::get<3>(key), align);
    if (!surface) return nullptr;
    TexturePtr texture(SDL_CreateTextureFromSurface(renderer_, surface.get()));
    if (!texture) return nullptr;
    SDL_SetTextureBlendMode(texture.get(), SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture.get(), SDL_ScaleModeLinear);
    // Eviction waits until the new texture exists, so a failed rendering costs no cached picture.
    // The map entry goes first because its key is read from the list node that is popped next. A
    // capacity of at least 1 lets the loop end.
    while (entries_.size() >= capacity_) {
        entries_.erase(recency_.back());
        recency_.pop_back();
    }
    recency_.push_front(key);
    Entry& entry = entries_[key];
    entry.image = {texture.get(), surface->w, surface->h, ++made_};
    entry.texture = std::move(texture);
    entry.use = recency_.begin();
    return &entry.image;
}

}  // namespace engine::sdl
