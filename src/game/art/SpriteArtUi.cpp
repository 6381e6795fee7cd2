// Interface artwork: surfaces (panels, buttons, cards, windows), toggles, avatars, icons.
#include "game/art/SpriteArt.hpp"

#include <cmath>

namespace quartet::art {
namespace {

using namespace shapes;

// Sliced surfaces: the body leaves room for the shadows inside the picture, and its fill is
// flat, since the middle is stretched (and drawn as one colour); the rims give the relief.
const Rgba kFlatSurface = Hex(0xF3F6FA);

// Passing the same colour as light and dark makes Raised's body flat. The body spans 14 to 86,
// which leaves 14 units on each side for the shadows.
void Panel(PixelCanvas& c) {
    Raised(c, RoundRect({50, 50}, {36, 36}, 16), 5, kFlatSurface, kFlatSurface);
}
void Card(PixelCanvas& c) {
    Raised(c, RoundRect({50, 50}, {36, 36}, 12), 6, Hex(0xF8F9FC), Hex(0xF8F9FC));
}
void Window(PixelCanvas& c) {
    // A wide shadow, moved 5 units down, lifts a window further off the page than a panel. It goes
    // first so that the raised body covers its middle.
    c.Shadow(RoundRect({50, 50}, {36, 36}, 18), Hex(0x2E3648, 0.25f), 10, {0, 5});
    Raised(c, RoundRect({50, 50}, {36, 36}, 18), 4, kFlatSurface, kFlatSurface);
}
void Button(PixelCanvas& c) {
    // The corner radius of 24 on a half-width of 34 leaves a straight run of just 2 * (34 - 24) =
    // 20 units on each side.
    Raised(c, RoundRect({50, 50}, {34, 34}, 24), 5, kFlatSurface, kFlatSurface);
}
void RoundButton(PixelCanvas& c) {
    // Keeps Raised's default gradient, unlike the flat surfaces above: its recipe is not sliced,
    // so no middle is stretched.
    Raised(c, Circle({50, 50}, 36), 6);
}

// The pressed-in look of a surface, which a toggle shows while it is on.
void Pressed(PixelCanvas& c, const Sdf& body) {
    // The pale shadow shows past the lower right edge as a lit lip, the reverse of a raised
    // surface. Inset then covers the part of it that lies under the body.
    c.Shadow(body, Hex(0xFFFFFF, 0.6f), 3, {2, 2});
    Inset(c, body, 6, Hex(0xE2E7EF));
}

// The picture is twice as wide as it is high, so its coordinates run to 100 across and 50 down,
// with the middle at y 25.
void Toggle(PixelCanvas& c, bool on) {
    const Sdf track = RoundRect({50, 25}, {40, 15}, 15);
    Inset(c, track, 5, on ? Hex(0x6E8BFB) : Hex(0xDDE3EC));
    if (on) c.InnerShadow(track, Hex(0x2F4BC0, 0.5f), 4, {2.5f, 2.5f});
    // The knob shares its centre with the track's round end: the track spans 10 to 90 with radius
    // 15, which puts the ends' centres at 25 and 75. A radius of 12 leaves 3 units of track around
    // it.
    const Vec2 knob{on ? 75.f : 25.f, 25};
    const Sdf k = Circle(knob, 12);
    c.Shadow(k, Hex(0x3A4356, 0.4f), 4, {1.5f, 2.5f});
    // The gradient's ends are taken from the knob's centre, so the shading travels with it between
    // the two positions.
    c.Fill(k, Diagonal(Hex(0xFFFFFF), Hex(0xE3E8F0), knob - Vec2{12, 12}, knob + Vec2{12, 12}));
}

// The frame the renderer puts around a toggle that is on; tinted with the accent colour.
void ToggleMark(PixelCanvas& c) {
    // White, so that the tint comes out as the accent colour itself; the soft halo goes under the
    // ring.
    const Sdf ring = Outline(RoundRect({50, 50}, {43, 43}, 24), 7);
    c.Shadow(ring, Hex(0xFFFFFF, 0.5f), 3);
    c.Fill(ring, Hex(0xFFFFFF));
}

// The keyboard focus's frame around a widget; tinted with the accent colour.
void FocusRing(PixelCanvas& c) {
    const Sdf ring = Outline(RoundRect({50, 50}, {44, 44}, 22), 4);
    c.Shadow(ring, Hex(0xFFFFFF, 0.8f), 2.5f);
    c.Fill(ring, Hex(0xFFFFFF));
}

// The common ground of the avatars, to be painted before the figure. The hollow has radius 33, and
// the figures have to stay inside it to leave the raised ring free.
void AvatarFrame(PixelCanvas& c) {
    Raised(c, Circle({50, 50}, 40), 5);
    Inset(c, Circle({50, 50}, 33), 4, Hex(0xE4E9F1));
}

void Computer(PixelCanvas& c) {
    AvatarFrame(c);
    const Sdf head = RoundRect({50, 54}, {19, 15}, 6);
    const Sdf antenna = Union(Segment({50, 39}, {50, 31}, 1.8f), Circle({50, 29}, 3.5f));
    const Sdf ears = Union(RoundRect({29, 54}, {3, 6}, 2), RoundRect({71, 54}, {3, 6}, 2));
    // One joined shape, so a single shadow and gradient cover the robot with no lines at the
    // joints. The parts overlap or touch: each ear reaches 1 unit into the head, and the antenna
    // starts at the head's top edge, y 39.
    const Sdf robot = Union(Union(head, antenna), ears);
    c.Shadow(robot, Hex(0x3A4356, 0.35f), 3, {1.5f, 2});
    c.Fill(robot, Vertical(Hex(0x7F92FF), Hex(0x4A63D8), 30, 70));
    const Sdf eyes = Union(Circle({43, 52}, 4), Circle({57, 52}, 4));
    c.Fill(eyes, Hex(0xFFFFFF));
    c.Fill(RoundRect({50, 62}, {7, 1.6f}, 1.6f), Hex(0xFFFFFF, 0.9f));
}

void Person(PixelCanvas& c) {
    AvatarFrame(c);
    const Sdf head = Circle({50, 42}, 10);
    // A circle of radius 22 around y 80 shows its top, from y 58 down, as shoulders. Cutting it
    // with a circle of radius 32 keeps it within the frame's hollow, as it would otherwise run to
    // y 102.
    const Sdf shoulders = Intersect(Circle({50, 80}, 22), Circle({50, 50}, 32));
    const Sdf figure = Union(head, shoulders);
    c.Fill(figure, Vertical(Hex(0x9AA6BD), Hex(0x6C7892), 30, 80));
}

// Two players sharing one device.
void Players(PixelCanvas& c) {
    AvatarFrame(c);
    // The shoulders span 25 to 55 and 45 to 75, so they overlap by 10 units. The right-hand player
    // is painted second and stands in front; its bluer top colour keeps the two apart.
    for (const float x : {40.f, 60.f}) {
        const Sdf head = Circle({x, 44}, 7.5f);
        const Sdf shoulders = Intersect(Circle({x, 76}, 15), Circle({50, 50}, 32));
        c.Fill(Union(head, shoulders),
               Vertical(x < 50 ? Hex(0x9AA6BD) : Hex(0x7F92FF), Hex(0x6C7892), 30, 80));
    }
}

// The ring around a side's picture; tinted while the side is on turn.
void PictureRing(PixelCanvas& c) {
    const Sdf ring = Outline(Circle({50, 50}, 44), 4);
    c.Fill(ring, Hex(0xFFFFFF));
}

void Help(PixelCanvas& c) {
    // The second shape is a mask, not a distance: 1 (outside) for the quarter below y 44 and left
    // of x 50, -1 (inside) elsewhere. What remains of the ring ends at its lowest point, y 38 + 16
    // = 54, where the stem takes over.
    const Sdf hook = Intersect(Outline(Circle({50, 38}, 16), 6.5f),
                               [](Vec2 p) { return p.y > 44 && p.x < 50 ? 1.f : -1.f; });
    const Sdf stem = Segment({50, 54}, {50, 62}, 6.5f);
    Glyph(c, Union(Union(hook, stem), Circle({50, 78}, 6)));
}

void Stats(PixelCanvas& c) {
    // Each bar is given by its centre and half-height, chosen to share a foot at y 80: 64 + 16, 52
    // + 28 and 58 + 22. Changing a height means moving the centre too.
    Sdf bars = RoundRect({28, 64}, {7, 16}, 2);
    bars = Union(bars, RoundRect({50, 52}, {7, 28}, 2));
    bars = Union(bars, RoundRect({72, 58}, {7, 22}, 2));
    Glyph(c, bars);
}

// The four shape marks in a square, for the setting that shows them.
void Marks(PixelCanvas& c) {
    // Drawn apart from PaintMark, because Glyph needs all four as one shape in plain ink. They
    // follow kMarkNames from top-left to bottom-right, so a new look for a mark has to be repeated
    // here.
    Sdf marks = Polygon({{31, 16}, {46, 42}, {16, 42}});
    marks = Union(marks, RoundRect({69, 31}, {12, 12}, 2));
    marks = Union(marks, Outline(Circle({31, 69}, 11), 4));
    marks = Union(marks, Polygon({{69, 54}, {85, 69}, {69, 84}, {53, 69}}));
    Glyph(c, marks);
}

void Home(PixelCanvas& c) {
    const Sdf roof = Grow(Polygon({{50, 16}, {84, 48}, {16, 48}}), 3);
    const Sdf body = RoundRect({50, 62}, {24, 20}, 4);
    // Cut out rather than painted, so the background shows through. It reaches y 83, just past the
    // body's foot at 82, which keeps a thin sill from closing the doorway.
    const Sdf door = RoundRect({50, 72}, {7, 11}, 3);
    Glyph(c, Subtract(Union(roof, body), door));
}

void Settings(PixelCanvas& c) {
    // Eight teeth from cos(8 * angle): the factor 2.5 and the clamp flatten the tops and gaps and
    // steepen the flanks. The radius thus swings between 24.5 and 35.5. As it changes with the
    // angle, the result is not a true distance, and 0.85 scales it down to make up for the steeper
    // slope.
    const Sdf gear = [](Vec2 p) {
        const Vec2 d = p - Vec2{50, 50};
        const float angle = std::atan2(d.y, d.x);
        const float teeth = std::clamp(2.5f * std::cos(8 * angle), -1.f, 1.f);
        return (Length(d) - (30 + 5.5f * teeth)) * 0.85f;
    };
    Glyph(c, Subtract(gear, Circle({50, 50}, 11)));
}

void Add(PixelCanvas& c) {
    Glyph(c, Union(Segment({50, 22}, {50, 78}, 7), Segment({22, 50}, {78, 50}, 7)));
}

void Sound(PixelCanvas& c) {
    const Sdf speaker =
        Grow(Polygon({{18, 40}, {32, 40}, {50, 24}, {50, 76}, {32, 60}, {18, 60}}), 2);
    // A half-plane, negative (inside) where x is above 56. With the wedge opening to the right
    // from the centre it cuts the two rings down to arcs, clear of the speaker, which ends at
    // about x 52.
    const Sdf right = [](Vec2 p) { return 56 - p.x; };
    const Sdf waves =
        Intersect(Union(Outline(Circle({50, 50}, 16), 5), Outline(Circle({50, 50}, 29), 5)),
                  Intersect(right, Polygon({{50, 50}, {90, 10}, {90, 90}})));
    Glyph(c, Union(speaker, waves));
}

void Chat(PixelCanvas& c) {
    const Sdf bubble = RoundRect({50, 44}, {34, 24}, 12);
    // Starts inside the bubble, whose lower edge is at y 68, so that the union leaves no gap. The
    // dots are then cut out as holes.
    const Sdf tail = Grow(Polygon({{30, 60}, {46, 64}, {26, 82}}), 1);
    Sdf dots = Union(Circle({36, 44}, 5), Circle({50, 44}, 5));
    dots = Union(dots, Circle({64, 44}, 5));
    Glyph(c, Subtract(Union(bubble, tail), dots));
}

void Play(PixelCanvas& c) {
    Glyph(c, Grow(Polygon({{34, 22}, {78, 50}, {34, 78}}), 4));
}

}  // namespace

std::vector<SpriteRecipe> UiSpriteRecipes() {
    return {
        {"panel", 128, 128, Panel, 34, 44},
        {"card", 128, 128, Card, 34, 40},
        {"window", 128, 128, Window, 36, 56},
        {"button", 128, 128, Button, 40, 48},
        {"button-round", 128, 128, RoundButton},
        {"panel-pressed", 128, 128,
         [](PixelCanvas& c) {
             // Each pressed surface repeats the outline and slicing numbers of its raised partner,
             // so that swapping one for the other does not shift the edges. Change them in pairs.
             Pressed(c, RoundRect({50, 50}, {36, 36}, 16));
         },
         34, 44},
        {"card-pressed", 128, 128,
         [](PixelCanvas& c) {
             Pressed(c, RoundRect({50, 50}, {36, 36}, 12));
         },
         34, 40},
        {"button-pressed", 128, 128,
         [](PixelCanvas& c) {
             Pressed(c, RoundRect({50, 50}, {34, 34}, 24));
         },
         40, 48},
        {"button-round-pressed", 128, 128,
         [](PixelCanvas& c) {
             Pressed(c, Circle({50, 50}, 36));
         }},
        {"toggle-on", 128, 64, [](PixelCanvas& c) { Toggle(c, true); }},
        {"toggle-off", 128, 64, [](PixelCanvas& c) { Toggle(c, false); }},
        {"toggle-mark", 128, 128, ToggleMark, 40, 34},
        {"focus-ring", 128, 128, FocusRing, 40, 34},
        {"avatar-computer", 128, 128, Computer},
        {"avatar-person", 128, 128, Person},
        {"avatar-players", 128, 128, Players},
        {"picture-ring", 128, 128, PictureRing},
        {"icon-help", 96, 96, Help},
        {"icon-stats", 96, 96, Stats},
        {"icon-marks", 96, 96, Marks},
        {"icon-home", 96, 96, Home},
        {"icon-settings", 96, 96, Settings},
        {"icon-add", 96, 96, Add},
        {"icon-sound", 96, 96, Sound},
        {"icon-chat", 96, 96, Chat},
        {"icon-play", 96, 96, Play},
    };
}

}  // namespace quartet::art
