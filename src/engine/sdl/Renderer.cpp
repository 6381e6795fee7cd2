/*
 * Turns the object tree into a flat list of textured or plain quads in window pixels and hands it
 * to the compositor. Draw sets the canvas transform, the time and the first clip, then DrawObject
 * recurses through the roots, passing each world transform down. Images, toggles, texts and fields
 * all end in DrawQuad, which appends to frame_ under the clip on top of clips_. The helpers
 * therefore work only during Draw, while that stack is not empty. Local rects are centred on the
 * origin with y pointing up.
 */
#include "engine/sdl/Renderer.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "engine/Media.hpp"

namespace engine::sdl {
namespace {

using paint::ChannelByte;

SDL_Color ToSdl(Color c) {
    return {ChannelByte(c.r), ChannelByte(c.g), ChannelByte(c.b), ChannelByte(c.a)};
}

// Window pixels per local unit (exact for uniform scale).
float PixelsPerUnit(const Affine2& m) {
    // The root of the area scale: a uniform scale of 0.5 gives sqrt(0.25) = 0.5. The absolute
    // value keeps mirrored transforms, whose determinant is negative, out of the square root.
    return std::sqrt(std::fabs(m.a * m.d - m.b * m.c));
}

// A font size as drawn under a transform.
struct TextScale {
    float ppu;      // window pixels per local unit
    int pixelSize;  // the font size in window pixels
};

TextScale ScaleOf(const Affine2& m, float fontSize) {
    const float ppu = PixelsPerUnit(m);
    return {ppu, int(std::lround(fontSize * ppu))};
}

// A text picture's size in local units. It may be made at a size near the asked one; it is
// drawn at the asked one.
Vec2 ExtentOf(const TextImage& img, TextScale s) {
    // Asked for 20 pixels but rendered at 24, a picture 240 wide counts as 200 window pixels,
    // which is 400 local units at 0.5 pixels per unit. Callers reject tiny pixel sizes first, so
    // ppu is not zero here.
    const float k = float(s.pixelSize) / float(TextCache::RenderedSize(s.pixelSize));
    return {float(img.width) * k / s.ppu, float(img.height) * k / s.ppu};
}

// A disabled component is treated as if the object did not have it.
template <class T>
const T* Enabled(const Object& o) {
    const T* c = o.GetComponent<T>();
    return c && c->enabled() ? c : nullptr;
}

bool IsToggleSprite(const std::string& id) {
    return id == "toggle-on" || id == "toggle-off";
}

bool IsRoundSprite(const std::string& id) {
    return id == "pawn" || id == "yard" || id == "coin" || id == "signal" || id == "stamp" ||
           id.starts_with("avatar-") || id.starts_with("medal-");
}

// Text and carets keep their ink, whatever the game paints.
constexpr Color kInkColor{0.29f, 0.34f, 0.44f, 1};
// Glows and focus rings: the front end's own blue.
constexpr Color kAccentColor{91 / 255.f, 124 / 255.f, 250 / 255.f, 1};

}  // namespace

// The sprites, texts and art are kept by address, so they must outlive this renderer.
Renderer::Renderer(SDL_Renderer* renderer, SpriteAtlas& sprites, TextCache& texts,
                   const paint::Art& art, bool outputKeepsPixels)
    : renderer_(renderer),
      sprites_(&sprites),
      texts_(&texts),
      art_(&art),
      compositor_(renderer, outputKeepsPixels),
      pictures_(renderer) {}

void Renderer::Draw(Runtime& runtime, const CanvasMapping& mapping, double seconds) {
    canvasToWindow_ = mapping.CanvasToWindow();
    seconds_ = seconds;
    frame_.clear();
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(renderer_, &outW, &outH);
    const SDL_Rect output{0, 0, outW, outH};
    const PixelRect v = mapping.viewport();
    const SDL_Rect view{int(std::floor(v.x)), int(std::floor(v.y)), int(std::ceil(v.w)),
                        int(std::ceil(v.h))};
    // DrawQuad reads the top of this stack, so it needs an entry before the first Fill. The whole
    // output comes first because the letterbox lies outside the canvas view.
    clips_ = {output};
    // The letterbox only where the canvas leaves bars: every full-window pass counts when
    // the rasterizer is the CPU.
    if (view.x > 0 || view.y > 0 || view.w < outW || view.h < outH) Fill(output, kLetterboxColor);
    Fill(view, kCanvasColor);
    clips_ = {view};
    // Roots that survive a scene load start from the identity, so the scene view moves only the
    // other roots.
    for (Object* root : runtime.Roots())
        DrawObject(*root, root->survivesLoad() ? Affine2{} : runtime.sceneView());
    clips_.clear();
    frame_ = compositor_.Show(std::move(frame_));
}

void Renderer::Fill(const SDL_Rect& r, Color color) {
    // With the identity transform the coordinates are already window pixels, where y grows
    // downwards, so the top-left corner has the smaller y here.
    const Affine2 pixels{};
    DrawQuad(nullptr, 0, pixels, {float(r.x), float(r.y)}, {float(r.x + r.w), float(r.y + r.h)},
             color);
}

void Renderer::DrawObject(Object& object, const Affine2& parentWorld) {
    if (!object.activeSelf()) return;
    const paint::AnimatedLook look =
        art_->look ? art_->look(Enabled<Animator>(object), seconds_) : paint::AnimatedLook{};
    // The motion is applied last on the right, in the object's own space. As world is also handed
    // to the children, they move along with it.
    const Affine2 world = parentWorld * object.LocalMatrix() * look.motion;
    const Affine2 m = canvasToWindow_ * world;
    const Image* image = Enabled<Image>(object);
    // Drawn before the object's own picture so that it lies behind, reaching 18 units past each
    // edge.
    if (look.glow > 0) {
        const Vec2 s = object.size();
        Color glow = kAccentColor;
        glow.a = look.glow;
        DrawSprite(sprites_->Find("toggle-mark"), m, {s.x + 36, s.y + 36}, glow);
    }
    if (const Toggle* toggle = Enabled<Toggle>(object))
        DrawToggle(object, *toggle, image, m);
    else if (image && look.sprite)
        DrawSprite(sprites_->Find(*look.sprite), m, object.size(), image->color);
    else
        DrawImage(object, image, m);
    // On an input field, a Text component only supplies the style; the field draws its own
    // content.
    if (const InputField* field = Enabled<InputField>(object))
        DrawInputField(object, *field, m);
    else if (const Text* text = Enabled<Text>(object))
        DrawText(*text, object.size(), m);
    // The clip starts after the object's own picture, so it cuts only the children.
    const bool clips = Enabled<ScrollView>(object) != nullptr;
    if (clips) PushClip(m, object.size());
    for (std::size_t i = 0; i < object.childCount(); ++i) DrawObject(object.GetChild(i), world);
    if (clips) PopClip();
}

void Renderer::DrawImage(const Object& object, const Image* image, const Affine2& m) {
    if (!image || image->color.a <= 0) return;
    if (image->picture) {
        const auto [texture, serial] = pictures_.Get(image->picture);
        const Vec2 h = object.size() * 0.5f;
        if (texture) return DrawQuad(texture, serial, m, {-h.x, h.y}, {h.x, -h.y}, image->color);
        // A picture that cannot be decoded (the reason is logged) shows the sprite instead.
    }
    DrawSprite(sprites_->Find(image->sprite), m, object.size(), image->color);
}

void Renderer::DrawToggle(const Object& object, const Toggle& toggle, const Image* image,
                          const Affine2& m) {
    // Without an enabled image, or with one of the standard toggle pictures, the state alone picks
    // the sprite.
    if (!image || IsToggleSprite(image->sprite)) {
        const Color color = image ? image->color : Color{};
        DrawSprite(sprites_->Find(toggle.isOn() ? "toggle-on" : "toggle-off"), m, object.size(),
                   color);
        return;
    }
    // A toggle with its own picture shows "on" pressed in when there is such a look, else
    // with an accent ring (round pictures) or frame around it.
    if (!toggle.isOn() || image->color.a <= 0) {
        DrawImage(object, image, m);
        return;
    }
    if (const Sprite* pressed = sprites_->TryFind(image->sprite + "-pressed")) {
        DrawSprite(*pressed, m, object.size(), image->color);
        return;
    }
    DrawImage(object, image, m);
    const Vec2 s = object.size();
    // A round picture 100 units wide gets a ring 110 wide; other shapes get a frame 14 units out
    // on each side. Either is drawn after the picture and so on top of it.
    const bool round = IsRoundSprite(image->sprite);
    DrawSprite(sprites_->Find(round ? "signal" : "toggle-mark"), m,
               round ? Vec2{s.x * 1.1f, s.y * 1.1f} : Vec2{s.x + 28, s.y + 28}, kAccentColor);
}

void Renderer::DrawText(const Text& text, Vec2 size, const Affine2& m) {
    if (text.color.a <= 0 || text.text.empty()) return;
    const TextScale scale = ScaleOf(m, text.fontSize);
    // Also keeps a collapsed transform, with zero pixels per unit, away from the division in
    // ExtentOf.
    if (scale.pixelSize < 3) return;
    // The rect's width in the picture's pixels, from the rendered size alone, so that a
    // scaling text keeps one wrap width (and one picture) per rendered size.
    const int rendered = TextCache::RenderedSize(scale.pixelSize);
    // A rect 300 units wide with a font size of 30, rendered at 20 pixels, wraps at 200 picture
    // pixels.
    const int wrap = size.x > 0 ? int(size.x * float(rendered) / text.fontSize) : 0;
    const TextImage* img = texts_->Get(text.text, scale.pixelSize, text.bold, wrap, text.align);
    if (!img) return;
    const auto [w, h] = ExtentOf(*img, scale);
    // In a rect 300 wide, a text 120 wide spans -60 to 60 when centred, -150 to -30 at the left
    // and 30 to 150 at the right.
    float x0 = -w / 2;
    if (text.align == TextAlign::Left) x0 = -size.x / 2;
    if (text.align == TextAlign::Right) x0 = size.x / 2 - w;
    DrawQuad(img->texture, img->serial, m, {x0, h / 2}, {x0 + w, -h / 2}, text.color);
}

void Renderer::DrawInputField(const Object& object, const InputField& field, const Affine2& m) {
    const Vec2 size = object.size();
    const Text* style = Enabled<Text>(object);
    // Without a Text component the size follows the field's height: 80 units give 32, and 20 is
    // the least.
    const float fontSize = style ? style->fontSize : std::max(size.y * 0.4f, 20.f);
    Color color = style ? style->color : kInkColor;
    const TextAlign align = style ? style->align : TextAlign::Left;
    const bool bold = style && style->bold;
    const bool empty = field.text().empty();
    if (empty) color.a *= 0.45f;
    const TextScale scale = ScaleOf(m, fontSize);
    // Leaves before PushClip, so that each push still meets its PopClip.
    if (scale.pixelSize < 3 || size.x <= 0 || size.y <= 0) return;
    // Five percent of the width, at most 24: a field 300 wide gets 15.
    const float pad = std::min(24.f, size.x * 0.05f);
    PushClip(m, size);
    const TextImage* img =
        texts_->Get(empty ? field.placeholder : field.ShownText(), scale.pixelSize, bold, 0, align);
    float w = 0, x0 = align == TextAlign::Left ? -size.x / 2 + pad : 0;
    if (img) {
        const Vec2 extent = ExtentOf(*img, scale);
        w = extent.x;
        const float h = extent.y;
        if (align == TextAlign::Center) x0 = -w / 2;
        if (align == TextAlign::Right) x0 = size.x / 2 - pad - w;
        // A long text being edited shows its end, where the caret is.
        if (field.focused() && w > size.x - 2 * pad) x0 = size.x / 2 - pad - w;
        DrawQuad(img->texture, img->serial, m, {x0, h / 2}, {x0 + w, -h / 2}, color);
    }
    // The caret shows during the first half of each second.
    if (field.focused() && std::fmod(seconds_, 1.0) < 0.5) {
        // In an empty field the caret stands where typing will begin, not after the placeholder,
        // whose width is in w.
        const float caretX = empty ? (align == TextAlign::Center ? 0 : x0) : x0 + w;
        Color caret = style ? style->color : kInkColor;
        caret.a = 1;
        DrawSprite(sprites_->Find(""), m, {4, fontSize * 1.15f}, caret, {caretX + 3, 0});
    }
    PopClip();
}

void Renderer::DrawSprite(const Sprite& sprite, const Affine2& m, Vec2 size, Color color, Vec2 c) {
    if (!sprite.texture || size.x <= 0 || size.y <= 0 || color.a <= 0) return;
    // The underlay is drawn first and in white, so the tint colours only the sprite above it,
    // while both fade together.
    if (sprite.underlay) DrawSprite(*sprite.underlay, m, size, {1, 1, 1, color.a}, c);
    const float hx = size.x / 2, hy = size.y / 2;
    if (sprite.slicePixels <= 0) {
        DrawQuad(sprite.texture, 0, m, {c.x - hx, c.y + hy}, {c.x + hx, c.y - hy}, color);
        return;
    }
    // Corners keep their size until they would overlap. With 30-unit corners on a 40 by 100 rect,
    // b becomes 20, the middle column has no width and the loop skips it.
    const float b = std::min({sprite.sliceCanvasUnits, hx, hy});
    // The same borders as a share of the texture: 16 pixels of 64 give 0.25, so the columns split
    // at 0, 0.25, 0.75 and 1.
    const float bu = sprite.slicePixels / float(sprite.width);
    const float bv = sprite.slicePixels / float(sprite.height);
    const float xs[4] = {c.x - hx, c.x - hx + b, c.x + hx - b, c.x + hx};
    const float ys[4] = {c.y + hy, c.y + hy - b, c.y - hy + b, c.y - hy};
    const float us[4] = {0, bu, 1 - bu, 1};
    const float vs[4] = {0, bv, 1 - bv, 1};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            if (xs[col + 1] <= xs[col] || ys[row + 1] >= ys[row]) continue;
            // A centre of one colour needs no texture. It is multiplied by the tint by hand, and
            // when the result is opaque DrawQuad can turn blending off.
            if (row == 1 && col == 1 && sprite.solidCentre) {
                const Color k = *sprite.solidCentre;
                DrawQuad(nullptr, 0, m, {xs[1], ys[1]}, {xs[2], ys[2]},
                         {k.r * color.r, k.g * color.g, k.b * color.b, k.a * color.a});
                continue;
            }
            DrawQuad(sprite.texture, 0, m, {xs[col], ys[row]}, {xs[col + 1], ys[row + 1]}, color,
                     {us[col], vs[row]}, {us[col + 1], vs[row + 1]});
        }
}

void Renderer::DrawQuad(SDL_Texture* texture, std::uint64_t serial, const Affine2& m, Vec2 tl,
                        Vec2 br, Color color, SDL_FPoint uv0, SDL_FPoint uv1) {
    const SDL_Color c = ToSdl(color);
    // Tested after the conversion to bytes, so an alpha too faint for one step is dropped as well.
    if (c.a == 0) return;  // e.g. the clear middle of a ring
    auto vertex = [&](Vec2 local, SDL_FPoint uv) {
        const Vec2 p = m.Apply(local);
        return SDL_Vertex{{p.x, p.y}, c, uv};
    };
    // Corners run round the quad from the top left: top right, bottom right, bottom left. Each is
    // transformed by itself, so rotated objects come out right.
    const std::array<SDL_Vertex, 4> corners{vertex(tl, uv0), vertex({br.x, tl.y}, {uv1.x, uv0.y}),
                                            vertex(br, uv1), vertex({tl.x, br.y}, {uv0.x, uv1.y})};
    // Textures may have clear pixels and always blend; a flat opaque colour simply overwrites.
    const SDL_BlendMode blend = texture || c.a < 255 ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE;
    DrawCommand command = DrawCommand::Quad(texture, serial, blend, clips_.back(), corners);
    if (command.visible()) frame_.push_back(command);
}

void Renderer::PushClip(const Affine2& m, Vec2 size) {
    // Takes the upright box around the four transformed corners, so a rotated view clips to its
    // bounding box, not its exact outline.
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (Vec2 corner : {Vec2{-1, -1}, Vec2{1, -1}, Vec2{1, 1}, Vec2{-1, 1}}) {
        const Vec2 p = m.Apply({corner.x * size.x / 2, corner.y * size.y / 2});
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
    // Rounded outwards to keep partly covered pixels: 10.3 to 20.2 becomes x 10 and width 11.
    SDL_Rect own{int(std::floor(x0)), int(std::floor(y0)), 0, 0};
    own.w = int(std::ceil(x1)) - own.x;
    own.h = int(std::ceil(y1)) - own.y;
    SDL_Rect clip{};
    // With no overlap a zero-sized clip is still pushed, so the pops stay paired and the content
    // does not fall back to the outer clip.
    if (!SDL_IntersectRect(&own, &clips_.back(), &clip))
        clip = {clips_.back().x, clips_.back().y, 0, 0};
    clips_.push_back(clip);
}

void Renderer::PopClip() {
    clips_.pop_back();
}

}  // namespace engine::sdl
