/*
 * Builds two windows, the illustrated rules and the dice statistics, each on its own backdrop. The
 * rules are driven by a table: for each entry the builder makes a page node, calls the entry's
 * drawing function on a fresh picture and gives the page to the pager, which the Back and Next
 * buttons step. The statistics window lays out bars, labels and an expected line and leaves their
 * values to the view component. Closing needs no controller, because each window's button hides
 * the window and its backdrop itself.
 */
#include "game/scenes/InfoWindows.hpp"

#include <string>
#include <vector>

#include "engine/Graphics.hpp"
#include "engine/Widgets.hpp"
#include "game/board/DiceStatistics.hpp"
#include "game/home/DiceStatsView.hpp"
#include "game/home/Pager.hpp"
#include "game/scenes/SceneParts.hpp"
#include "game/scenes/UiKit.hpp"
#include "game/text/Translation.hpp"

namespace quartet {
namespace {

using engine::Object;
using engine::Vec2;
using ui::Palette;

// Pictures are laid out in steps of this size from the centre of a board 880 by 300. A 90-unit
// cell therefore fits with x up to about 4 and y up to about 1 either way.
constexpr float kCell = 96;

// A window on a backdrop that catches every tap, with a title and a Close button.
Object& Window(Object& canvas, const std::string& name, const std::string& title, Vec2 size) {
    Object& backdrop =
        ui::AddImage(canvas, name + "Backdrop", "", Palette::backdrop, {0, 0}, {1080, 1920});
    backdrop.GetComponent<engine::Image>()->raycastTarget = true;
    Object& window =
        ui::AddImage(backdrop, name + "Window", "window", Palette::surface, {0, 0}, size);
    // For a height of 1500 the title is centred at 660 and the close button at -650; both are
    // derived from the size, so they follow the edges when it changes.
    ui::AddLabel(window, "Title", title, 68, Palette::ink, {0, size.y / 2 - 90}, {size.x - 80, 100},
                 true);
    Object& close =
        ui::AddButton(window, name + "CloseBtn", Tr("Close"), {0, -size.y / 2 + 100}, {280, 110});
    engine::Ref<Object> target = &window;
    close.GetComponent<engine::Button>()->onClick.AddListener([target] {
        if (!target) return;
        // Both are switched off, matching how they start; hiding the window alone would leave the
        // backdrop up and still taking taps.
        if (Object* parent = target->parent()) parent->SetActive(false);
        target->SetActive(false);
    });
    window.SetActive(false);
    backdrop.SetActive(false);
    return window;
}

// Small board pictures: cells, pawns and dice laid out on a grid of kCell units.
void Cell(Object& picture, Vec2 at, const char* sprite, engine::Color color = {1, 1, 1, 1}) {
    // The cell is 6 units smaller than the grid step, which leaves a thin gap between neighbours.
    ui::AddImage(picture, sprite, sprite, color, {at.x * kCell, at.y * kCell},
                 {kCell - 6, kCell - 6});
}
// `at` counts grid steps but `lift` is in plain units: (-1, 0) with a lift of 10 puts the pawn at
// (-96, 10).
void Pawn(Object& picture, Vec2 at, const std::string& colour, float lift = 0) {
    ui::AddImage(picture, colour + " pawn", "pawn-" + colour, {1, 1, 1, 1},
                 {at.x * kCell, at.y * kCell + lift}, {52, 70});
}
void Arrow(Object& picture, Vec2 at, const char* text = "\u2192") {
    ui::AddLabel(picture, "Arrow", text, 64, Palette::accent, {at.x * kCell, at.y * kCell},
                 {kCell, kCell}, true);
}

// Texts are kept untranslated here and pass through Tr when the window is built; the raw heading
// also names the page's node.
struct Page {
    const char* heading;
    const char* text;
    void (*picture)(Object&);
};

// The pawns stand at -1 and 3, four cells apart, to agree with the die showing 4; changing one
// means changing the other.
void ThrowPicture(Object& p) {
    Cell(p, {-3, 0}, "dice-4");
    for (int i = -1; i <= 3; ++i) Cell(p, {float(i), 0}, "cell");
    Pawn(p, {-1, 0}, "blue", 0);
    Arrow(p, {-2, 0});
    Pawn(p, {3, 0}, "blue", 0);
}

void HelpThrowPicture(Object& p) {
    Cell(p, {-2.5f, 0}, "yard", BoardTint("blue"));
    Pawn(p, {-2.5f, 0}, "blue");
    Arrow(p, {-1.3f, 0});
    Cell(p, {0, 0}, "dice-5");
    ui::AddLabel(p, "Or", Tr("or"), 36, Palette::mutedInk, {kCell, 0}, {kCell, kCell}, true);
    Cell(p, {2, 0}, "dice-6");
}

// Left to right: red stands next to green, green then sits in red's prison, and the six with the
// returning arrow shows how it gets out.
void CapturePicture(Object& p) {
    Cell(p, {-3, 0.5f}, "cell");
    Cell(p, {-2, 0.5f}, "cell");
    Pawn(p, {-3, 0.5f}, "red");
    Pawn(p, {-2, 0.5f}, "green");
    Arrow(p, {-0.8f, 0.5f});
    Cell(p, {0.6f, 0.5f}, "prison", BoardTint("red"));
    Pawn(p, {0.6f, 0.5f}, "green");
    Cell(p, {2, 0.5f}, "dice-6");
    Arrow(p, {3, 0.5f}, "\u21A9");
    ui::AddLabel(p, "Caption", Tr("prison of red"), 30, Palette::mutedInk,
                 {0.6f * kCell, -0.4f * kCell}, {300, 50});
}

// The order of the calls is the stacking: star, green pawn, trap, then red pawn on top. The lifts
// of -14 and 10 keep the two pawns from covering each other exactly. The "1" replaces the arrow to
// show the single step a six allows.
void StarPicture(Object& p) {
    Cell(p, {-1, 0}, "star");
    Pawn(p, {-1, 0}, "green", -14);
    ui::AddImage(p, "trap", "trap", {1, 1, 1, 1}, {-kCell, 0}, {kCell - 6, kCell - 6});
    Pawn(p, {-1, 0}, "red", 10);
    Cell(p, {1.5f, 0}, "dice-6");
    Arrow(p, {2.5f, 0}, "1");
}

// The same 3 appears on both sides because the throw itself passes over; blue's pawn in red's
// prison is the condition for it.
void TransferPicture(Object& p) {
    ui::AddImage(p, "Thrower", "panel", BoardTint("blue"), {-2 * kCell, 0}, {250, 170});
    ui::AddImage(p, "Holder", "panel", BoardTint("red"), {2 * kCell, 0}, {250, 170});
    Cell(p, {-2, 0}, "dice-3");
    Arrow(p, {0, 0});
    Cell(p, {2, 0}, "dice-3");
    Cell(p, {2.9f, 0}, "prison", BoardTint("red"));
    Pawn(p, {2.9f, 0}, "blue");
}

// The pawn at -2 is three steps from the final cell at 1, so the exact throw shown is 3.
void HomePicture(Object& p) {
    for (int i = -3; i <= 0; ++i) Cell(p, {float(i), 0}, "cell");
    Cell(p, {1, 0}, "final", BoardTint("green"));
    Pawn(p, {-2, 0}, "green", 0);
    Cell(p, {2.5f, 0}, "dice-3");
    Arrow(p, {-0.5f, 0.8f}, "3");
}

void PrisonRulePicture(Object& p) {
    Cell(p, {-2, 0}, "yard", BoardTint("yellow"));
    Pawn(p, {-2, 0}, "yellow");
    Cell(p, {-1, 0}, "dice-5");
    Arrow(p, {0, 0});
    Cell(p, {1, 0}, "star");
    Pawn(p, {1, 0}, "yellow");
}

const Page kPages[] = {
    {TrNoop("Throw and move"),
     TrNoop(
         "Tap your die, then a glowing cell: that piece walks the whole throw along your path. A "
         "six brings a piece out of its yard. A six, a capture and a piece reaching its final cell "
         "each give you another throw."),
     ThrowPicture},
    {TrNoop("Help throws"),
     TrNoop(
         "Still all four pieces in your yard after three throws? Then you get a help throw: a "
         "five or a six. After a help six the count starts again; after a help five comes one "
         "ordinary throw, then another help throw while your pieces are still all in the yard."),
     HelpThrowPicture},
    {TrNoop("Captures and prisons"),
     TrNoop(
         "End a walk on an ordinary cell with other colours on it and you capture them: they go "
         "into your prison for their colour. A captured piece comes back to its own yard only with "
         "a six."),
     CapturePicture},
    {TrNoop("Stars"),
     TrNoop(
         "Star cells never capture. A piece that lands on a star traps the pieces of other colours "
         "below it. A trapped piece moves only with a six, and then just one step."),
     StarPicture},
    {TrNoop("Transfers"),
     TrNoop(
         "A throw none of your pieces can use is lost, unless all your captured pieces sit in one "
         "opponent's prisons: that opponent plays your throw at once, and play goes on with the "
         "player after you."),
     TransferPicture},
    {TrNoop("Reaching home"),
     TrNoop(
         "A piece walks into its final cell only with the exact throw: a throw bigger than the "
         "steps it has left cannot move it. Bring all four pieces home to finish. The match ends "
         "when only one player still has pieces on the way; the others are ranked in the order "
         "they finished."),
     HomePicture},
    {TrNoop("The prison rule"),
     TrNoop(
         "Switch it on in the settings for matches on this device: a yard opens only on a five. "
         "Sixes still free prisoners and trapped pieces, so save them for your captured pieces."),
     PrisonRulePicture},
};

}  // namespace

Object& BuildRulesWindow(Object& canvas) {
    Object& window = Window(canvas, "Rules", Tr("How to play"), {980, 1500});
    auto& pager = window.AddComponent<Pager>();
    for (const Page& page : kPages) {
        // Pages share the same place in the window, so they overlap and the pager has to keep just
        // one showing.
        Object& node = ui::AddNode(window, page.heading, {0, 0}, {900, 1100});
        Object& picture = ui::AddNode(node, "Picture", {0, 380}, {900, 300});
        // The board goes in before the page's drawing function runs, or it would cover the cells
        // and pawns.
        ui::AddImage(picture, "Board", "board", {1, 1, 1, 1}, {0, 0}, {880, 300});
        page.picture(picture);
        ui::AddLabel(node, "Heading", Tr(page.heading), 54, Palette::ink, {0, 150}, {860, 80},
                     true);
        ui::AddLabel(node, "Text", Tr(page.text), 40, Palette::ink, {0, -130}, {840, 440});
        pager.pages.emplace_back(&node);
    }
    pager.pageNumber =
        ui::AddLabel(window, "PageNumber", "", 36, Palette::mutedInk, {0, -460}, {300, 60})
            .GetComponent<engine::Text>();
    Object& back = ui::AddButton(window, "RulesBackBtn", Tr("Back"), {-330, -650}, {240, 110});
    back.GetComponent<engine::Button>()->Bind(pager, &Pager::Previous);
    Object& next = ui::AddButton(window, "RulesNextBtn", Tr("Next"), {330, -650}, {240, 110});
    next.GetComponent<engine::Button>()->Bind(pager, &Pager::Next);
    pager.previousButton = &back;
    pager.nextButton = &next;
    return window;
}

Object& BuildStatsWindow(Object& canvas) {
    Object& window = Window(canvas, "Stats", Tr("Dice statistics"), {980, 1500});
    auto& view = window.AddComponent<DiceStatsView>();
    ui::AddLabel(window, "Intro",
                 Tr("Every throw drawn from 1 to 6 on this device, against the fair share of one "
                    "in six (the five-or-six help throw is not counted)."),
                 34, Palette::mutedInk, {0, 520}, {860, 130});
    // Bars stand on a base line at the window's middle; a share of 40% is a full bar.
    constexpr float kChartHeight = 440;
    Object& bars = ui::AddNode(window, "Bars", {0, 0}, {860, 0});
    // The view gets the height for a share of 100%, 440 times 2.5 or 1100. A 40% share is then 440
    // units, just under the intro text whose lower edge is at 455, and the fair one in six is
    // about 183.
    view.fullBarHeight = kChartHeight * 2.5f;
    for (std::size_t face = 0; face < 6; ++face) {
        const float x = -375.f + 150.f * float(face);
        // Index 0 is face 1, hence the + 1 in names and sprites. Columns run from x -375 to 375 in
        // steps of 150, and the bars start 4 units high.
        view.bars[face] = &ui::AddImage(bars, "Bar " + std::to_string(face + 1), "button",
                                        Palette::accent, {x, 0}, {96, 4});
        ui::AddImage(bars, "Face " + std::to_string(face + 1), "dice-" + std::to_string(face + 1),
                     {1, 1, 1, 1}, {x, -60}, {90, 90});
        view.faceTexts[face] = ui::AddLabel(bars, "Count " + std::to_string(face + 1), "", 30,
                                            Palette::ink, {x, -145}, {150, 80})
                                   .GetComponent<engine::Text>();
    }
    // Made after the bars so that it is drawn across them. Its label is a child, so it moves along
    // when the line is placed at its height.
    view.expectedLine = &ui::AddImage(bars, "Fair share", "", Palette::mutedInk, {0, 0}, {900, 4});
    ui::AddLabel(*view.expectedLine, "Label", Tr("fair share"), 26, Palette::mutedInk, {380, 22},
                 {200, 40});
    view.verdictText =
        ui::AddLabel(window, "Verdict", "", 38, Palette::ink, {0, -270}, {860, 120}, true)
            .GetComponent<engine::Text>();
    view.sidesText = ui::AddLabel(window, "Sides", "", 28, Palette::mutedInk, {0, -460}, {860, 200})
                         .GetComponent<engine::Text>();
    return window;
}

}  // namespace quartet
