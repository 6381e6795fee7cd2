/*
 * Makes the parts of the match scene as object trees under the parent passed in and returns
 * pointers into them. MakeTemplates comes before BuildWindows, which takes a template row from it.
 * WireSides comes last, since it links the results of BuildBoard, BuildSide and BuildWindows: dice
 * and pieces point at each other, and each die at its prisons. Cells are found again by index,
 * pieces by colour and name. The order of GameSetting::colors doubles as the order of tints and
 * sides.
 */
#include "game/scenes/SceneParts.hpp"

#include "game/scenes/UiKit.hpp"

#include <cctype>
#include <tuple>

#include "engine/Graphics.hpp"
#include "engine/Media.hpp"
#include "engine/Widgets.hpp"
#include "game/GameState.hpp"
#include "game/board/CounterRotator.hpp"
#include "game/board/DiceController.hpp"
#include "game/board/GameController.hpp"
#include "game/board/GameSetting.hpp"
#include "game/board/KeyPress.hpp"
#include "game/board/PieceController.hpp"
#include "game/board/PlayerAddHandler.hpp"
#include "game/board/ProfileController.hpp"
#include "game/board/Rotator.hpp"
#include "game/board/SoundController.hpp"
#include "game/board/SquareController.hpp"
#include "game/board/StackedPiecesSelector.hpp"
#include "game/online/OnlineSide.hpp"
#include "game/online/SideProfile.hpp"
#include "game/scenes/Pulse.hpp"
#include "game/scenes/ShapeMarks.hpp"
#include "game/text/Translation.hpp"

namespace quartet {

using engine::Color;
using engine::Image;
using engine::Object;
using engine::Text;
using engine::Vec2;

namespace {

// Matched by position with GameSetting::colors, so both lists must keep the order red, green,
// yellow, blue; BoardTint returns the entry at the index it found.
const Color kColorTints[] = {Color::FromBytes(229, 57, 53), Color::FromBytes(67, 160, 71),
                             Color::FromBytes(253, 216, 53), Color::FromBytes(30, 136, 229)};

// Taps are caught by default. Decoration laid over a button or a cell passes false, otherwise it
// would take the tap meant for what lies beneath.
Image& Picture(Object& o, std::string sprite, Color color = {}, bool catchesTaps = true) {
    auto& image = o.AddComponent<Image>(std::move(sprite), color);
    image.raycastTarget = catchesTaps;
    return image;
}

Text& Label(Object& o, std::string text, float size = 36) {
    return o.AddComponent<Text>(std::move(text), size);
}

// Sized so that at the scale of a finished side's medal (3.3) it stays between the top bar
// and the bottom of the screen, its pieces clear of the ranking window.
Object& Medal(Object& parent, const std::string& name, const std::string& sprite) {
    Object& medal = ui::AddNode(parent, name, {0, 0}, {80, 80});
    Picture(medal, sprite, {}, false);
    Object& row = ui::AddNode(medal, "Pieces", {0, -48}, {108, 27});
    row.SetActive(false);
    for (int i = 0; i < 4; ++i) {
        Object& slot = ui::AddNode(row, "Slot " + std::to_string(i + 1),
                                   {-36.f + 24.f * float(i), 0}, {22, 27});
        Picture(ui::AddNode(slot, "Piece", {0, 0}, {19, 25}), "pawn", {}, false);
    }
    return medal;
}

// What a side's panel calls it: the person on this device and the computer against it, or
// each player's colour when they pass the device round.
std::string SideName(const GameSetting& setting, const std::string& color) {
    if (setting.mode == GameSetting::COMPUTER)
        return setting.thisUserColor == color ? Tr("You") : Tr("Computer");
    return ColourName(color, true);
}

// Turns a cell index from 0 to 224 into an offset from the board's centre, counting rows of 15
// from the top left. Index 112 is row 7, column 7 and lands on (0, 0); index 16 is row 1, column 1
// and lands six cells left and six up.
Vec2 CellPosition(int index, float cellSize) {
    const int row = index / 15, col = index % 15;
    return {float(col - 7) * cellSize, float(7 - row) * cellSize};
}

const char* CellSprite(CellKind kind) {
    switch (kind) {
        case CellKind::Star:
            return "star";
        case CellKind::Final:
            return "final";
        case CellKind::Yard:
            return "yard";
        case CellKind::Prison:
            return "prison";
        default:
            return "cell";
    }
}

SquareController& MakeCell(Object& o, const CellData& c, float cellSize, ShapeMarks& marks) {
    o.SetSize({cellSize, cellSize});
    if (!c.tag.empty()) o.SetTag(c.tag);
    const bool coloured = c.kind == CellKind::Home || c.kind == CellKind::Turn ||
                          c.kind == CellKind::Yard || c.kind == CellKind::Prison;
    // A prison is coloured by its owner, the other coloured kinds by their tag. Tint and shape
    // mark both use this one value, so they cannot disagree.
    const std::string colour = c.kind == CellKind::Prison ? c.owner : c.tag;
    auto& cell = o.AddComponent<SquareController>();
    Image& image = Picture(o, CellSprite(c.kind), coloured ? BoardTint(colour) : Color{});
    if (coloured) marks.Add(image, colour);
    // The keyboard reaches a cell only while it signals a piece that can move.
    o.AddComponent<engine::Button>().focusable = false;
    cell.mainDirection = c.main;
    cell.homeDirection = c.home;
    cell.requiredOutcome = c.req;
    cell.maxOutcome = c.max;
    cell.mode2RequiredOutcome = c.req2;
    cell.mode2MaxOutcome = c.max2;
    // The entry link is not set here: it points at another cell, which may not exist yet, so
    // BuildBoard fills it in afterwards.
    return cell;
}

// The trap overlay of a star cell: the cage it draws, then the stacked-pieces selector as its
// last child. Only the cage closes from large to the cell's size and it catches no taps, so
// what a tap on the star picks is decided by the cell's size alone.
void AddTrap(Object& cellObject, SquareController& cell, float cellSize) {
    Object& trap = ui::AddNode(cellObject, "trap", {0, 0}, {cellSize, cellSize});
    Object& cage = ui::AddNode(trap, "Cage", {0, 0}, {cellSize, cellSize});
    Picture(cage, "trap", {}, false);
    trap.AddComponent<engine::AudioSource>("trap");
    // Hides the cage and the selector with it. The selector is also switched off on its own below,
    // so showing the trap does not bring it up.
    trap.SetActive(false);
    cell.trap = &trap;
    cell.trapCage = &cage;
    Object& selector = ui::AddNode(trap, "Selector", {0, 0}, {cellSize, cellSize});
    selector.AddComponent<StackedPiecesSelector>();
    const float half = cellSize / 2;
    for (const char* name : {"Top", "Below"}) {
        // Each button takes half the cell, side by side despite the names: in a cell of 60, Top is
        // centred at -15 and covers the left half, Below at 15 the right half.
        Object& b = ui::AddNode(selector, name, {name[0] == 'T' ? -half / 2 : half / 2, 0},
                                {half, cellSize});
        Picture(b, "button");
        b.AddComponent<engine::Button>();
    }
    selector.SetActive(false);
}

}  // namespace

Color BoardTint(const std::string& color) {
    for (std::size_t i = 0; i < 4; ++i)
        if (GameSetting::colors[i] == color) return kColorTints[i];
    return Color{};
}

SceneTemplates MakeTemplates(Object& parent) {
    SceneTemplates t;
    t.goldMedal = &Medal(parent, "Gold medal", "medal-1");
    t.silverMedal = &Medal(parent, "Silver medal", "medal-2");
    t.bronzeMedal = &Medal(parent, "Bronze medal", "medal-3");
    t.noMedal = &Medal(parent, "No medal", "medal-4");
    Object& row = ui::AddNode(parent, "Rank row", {0, 0}, {760, 120});
    Picture(row, "panel", {}, false);
    Label(ui::AddNode(ui::AddNode(row, "Rank", {-200, 0}, {80, 80}), "Number", {0, 0}, {80, 80}),
          "1", 48);
    Picture(ui::AddNode(row, "Piece", {-80, 0}, {60, 80}), "pawn", {}, false);
    Label(ui::AddNode(row, "Colour", {140, 0}, {260, 80}), "", 44);
    t.rankTab = &row;
    Object& circle = ui::AddNode(parent, "Circle", {0, 0}, {68, 68});
    // Lets taps through, so a cell under this circle can still be tapped. Pulse keeps its
    // defaults: eight opacity changes in a swing of one second.
    Picture(circle, "signal", {}, false);
    circle.AddComponent<ui::Pulse>();
    t.signalCircle = &circle;
    // Drawn at twice its size: it settles at half scale, a readable plate inside the panel.
    Object& stamp = ui::AddNode(parent, "Stamp", {0, 0}, {600, 170});
    Picture(stamp, "button", {}, false);
    Text& stampText = Label(ui::AddNode(stamp, "Text", {0, 0}, {560, 140}), "", 56);
    stampText.bold = true;
    stampText.color = ui::Palette::ink;
    t.stamp = &stamp;
    Object& addRow = ui::AddNode(parent, "Side row", {0, 0}, {600, 100});
    Picture(addRow, "button");
    addRow.AddComponent<engine::Button>();
    Picture(ui::AddNode(addRow, "piece", {-220, 0}, {60, 80}), "pawn", {}, false);
    Object& badge = ui::AddNode(addRow, "badge", {160, 0}, {200, 70});
    Picture(badge, "button", {}, false);
    Label(ui::AddNode(badge, "Text", {20, 0}, {140, 60}), "", 30);
    Label(ui::AddNode(ui::AddNode(badge, "Sign", {-70, 0}, {40, 40}), "Text", {0, 0}, {40, 40}), "",
          36);
    t.addRow = &addRow;
    Object& marker = ui::AddNode(parent, "KeyPress", {0, 0}, {68, 68});
    Picture(marker, "keypress-upleft", {}, false);
    t.keyPressed = &marker.AddComponent<KeyPress>();
    return t;
}

BoardObjects BuildBoard(Object& parent, const BoardData& board) {
    BoardObjects out;
    const float size = board.cellSize;
    Picture(ui::AddNode(parent, "Board", {0, 0}, {15 * size, 15 * size}), "board", {}, false);
    Object& grid = ui::AddNode(parent, "grid", {0, 0}, {0, 0});
    out.grid = &grid;
    auto& marks = parent.AddComponent<ShapeMarks>();
    for (const CellData& c : board.cells) {
        const Vec2 at = CellPosition(c.index, size);
        // A blank cell becomes a bare node of no size without a controller, and nothing is stored
        // in out.cells for it. The node still takes its place, so the grid has one child for each
        // entry of board.cells, in the same order.
        if (c.kind == CellKind::Blank) {
            ui::AddNode(grid, c.Name(), at, {0, 0});
            continue;
        }
        if (c.kind == CellKind::Yard || c.kind == CellKind::Prison) {
            // Yard and prison cells sit as the first child of their grid slot.
            Object& slot = ui::AddNode(grid, "Slot (" + std::to_string(c.index) + ")", at, {0, 0});
            if (c.kind == CellKind::Prison) slot.SetTag(c.owner);
            out.cells[c.index] = &MakeCell(ui::AddNode(slot, c.Name(), {0, 0}, {}), c, size, marks);
            continue;
        }
        Object& o = ui::AddNode(grid, c.Name(), at, {});
        SquareController& cell = MakeCell(o, c, size, marks);
        if (c.kind == CellKind::Star) AddTrap(o, cell, size);
        out.cells[c.index] = &cell;
    }
    // A separate pass, because a yard's entry cell may come later in the list than the yard.
    for (const CellData& c : board.cells)
        if (c.kind == CellKind::Yard) out.cells[c.index]->entry = out.cells[c.entry];
    for (const PieceSetup& p : board.pieces) {
        // The index has to be that of a cell made above, not of a blank one, because the
        // controller's object is used straight away as the piece's parent.
        SquareController* yard = out.cells[p.yard];
        // Sized so that every slot of a stacked cell keeps its pawn inside the cell.
        Object& o = ui::AddNode(yard->object(), p.name, {7, 0}, {37, 50});
        o.SetTag(p.color);
        auto& piece = o.AddComponent<PieceController>();
        marks.Add(Picture(o, "pawn", BoardTint(p.color), false), p.color);
        piece.home = yard;
        // The colour is part of the key, so two sides may use the same piece names. WireSides
        // builds the key the same way, and both must change together.
        out.pieces[p.color + "/" + p.name] = &piece;
    }
    return out;
}

SideObjects BuildSide(Object& parent, const std::string& color, int seat, Rotator& rotator) {
    // Red top left, green top right, yellow bottom right, blue bottom left: the corners next
    // to each colour's yard, clockwise in turn order.
    const float x = seat == 0 || seat == 3 ? -270.f : 270.f;
    const float y = seat < 2 ? 690.f : -690.f;
    Object& panel = ui::AddNode(parent, "Panel " + color, {x, y}, {500, 300});
    panel.SetTag(color);
    Picture(panel, "panel", BoardTint(color));
    panel.AddComponent<engine::Animator>().controller = "turn";
    panel.AddComponent<CounterRotator>().rotator = &rotator;
    Object& die = ui::AddNode(panel, "Dice", {-140, 0}, {140, 140});
    die.SetTag(color);
    auto& dice = die.AddComponent<DiceController>();
    // Online play attaches to every side; offline it stays idle.
    die.AddComponent<OnlineSide>();
    die.AddComponent<SideProfile>();
    Picture(die, "dice-1");
    die.AddComponent<engine::Button>();
    die.AddComponent<engine::Animator>().controller = "dice";
    die.GetComponent<engine::Button>()->Bind(dice, &DiceController::OnClick);
    // Lies exactly over the die at the same size. It catches no taps, so even while it is shown
    // the die below stays the tap target.
    Object& face = ui::AddNode(panel, "Face", {-140, 0}, {140, 140});
    Picture(face, "dice-1", {}, false);
    face.SetActive(false);
    Object& profile = ui::AddNode(panel, "Profile", {100, 0}, {220, 260});
    profile.SetTag(color);
    Picture(ui::AddNode(profile, "Picture", {0, 20}, {170, 170}), "avatar-person", {}, false);
    Object& shadow = ui::AddNode(profile, "Shadow", {0, -100}, {220, 50});
    // The name is worked out once, from the settings at this moment, so the mode and thisUserColor
    // must be chosen before the side is built.
    Label(ui::AddNode(shadow, "Name", {0, 0}, {220, 50}),
          SideName(GameState::Of(parent.runtime()).gameSetting, color), 34);
    Picture(ui::AddNode(profile, "Frame", {0, 20}, {190, 190}), "picture-ring", {}, false);
    // Reaches from 135 to 245 above the panel's centre, so it sticks out past the panel's edge at
    // 150. For the top seats that ends at 935, inside the 960 of half the screen height.
    Object& bubble =
        ui::AddImage(profile, "chatBubble", "button", ui::Palette::surface, {0, 190}, {420, 110});
    ui::AddLabel(bubble, "Message", "", 30, ui::Palette::ink, {0, 0}, {400, 100});
    bubble.SetActive(false);
    profile.AddComponent<ProfileController>();
    Object& place = ui::AddNode(parent, "DancingPlace " + color, {x, y}, {300, 200});
    place.AddComponent<CounterRotator>().rotator = &rotator;
    place.SetActive(false);
    return {&dice, &place};
}

WindowObjects BuildWindows(Object& popup, const SceneTemplates& made) {
    // Half-transparent black over the full 1080 by 1920 that also catches taps, so nothing beneath
    // can be tapped while the popup is active.
    Picture(popup, "", Color{0, 0, 0, 0.5f});
    popup.SetSize({1080, 1920});
    Object& add = ui::AddNode(popup, "AddPlayerWindow", {0, 0}, {760, 880});
    Picture(add, "window");
    ui::AddNode(add, "List", {0, 10}, {640, 560});
    Label(ui::AddNode(add, "Title", {0, 350}, {640, 80}), Tr("Players"), 52);
    auto& handler = add.AddComponent<PlayerAddHandler>();
    handler.button = made.addRow;
    handler.redPiece = "pawn-red";
    handler.greenPiece = "pawn-green";
    handler.yellowPiece = "pawn-yellow";
    handler.bluePiece = "pawn-blue";
    Object& cancel = ui::AddNode(add, "Cancel", {0, -350}, {300, 90});
    Picture(cancel, "button");
    cancel.AddComponent<engine::Button>().Bind(handler, &PlayerAddHandler::Cancel);
    Label(ui::AddNode(cancel, "Text", {0, 0}, {300, 80}), Tr("Done"));
    add.SetActive(false);
    Object& settings = ui::AddNode(popup, "SettingsWindow", {0, 0}, {800, 900});
    Picture(settings, "window");
    settings.SetActive(false);
    return {&add, &settings};
}

// Returns the list inside the window, not the window. The list is as wide as the 760 by 120 rank
// row of MakeTemplates, and its height of 600 has room for five such rows.
Object& BuildRankingWindow(Object& parent) {
    Picture(parent, "", ui::Palette::backdrop);
    parent.SetSize({1080, 1920});
    Object& window = ui::AddNode(parent, "RankingWindow", {0, 0}, {860, 900});
    Picture(window, "window");
    Label(ui::AddNode(window, "Title", {0, 380}, {600, 80}), Tr("Ranking"), 56);
    Object& list = ui::AddNode(window, "List", {0, 0}, {760, 600});
    // Each entry has a fixed node name and a caption that is translated below. The name stays the
    // same in every language, which the lookup of RankingWindow/PlayAgain in AddMatchButtons
    // depends on. No handler is bound here.
    for (const auto& [name, caption, x] : {std::tuple{"Home", TrNoop("Home"), -190.f},
                                           std::tuple{"PlayAgain", TrNoop("Play again"), 190.f}}) {
        Object& button = ui::AddNode(window, name, {x, -370}, {340, 90});
        Picture(button, "button");
        button.AddComponent<engine::Button>();
        Label(ui::AddNode(button, "Text", {0, 0}, {340, 90}), Tr(caption));
    }
    return list;
}

Object& BuildSounds(Object& parent) {
    static const char* const clips[] = {"dice",  "move", "catch",    "return",     "notif",
                                        "entry", "pass", "transfer", "spacecraft", "applause",
                                        "slide", "key",  "key2",     "stop"};
    Object& sounds = parent.CreateChild("Sounds");
    // One child for each clip, named after it, so a sound can be found by its clip name and
    // different clips have separate sources. The trap sound is not among them: its source sits on
    // the trap node of each star.
    for (const char* clip : clips) sounds.CreateChild(clip).AddComponent<engine::AudioSource>(clip);
    return sounds;
}

// Call once per board: otherDices and myPrisons are appended to, so a second call would enter the
// same dice and prisons twice. The sides must follow the order of GameSetting::colors, and data
// must be what board was built from.
void WireSides(SideObjects (&sides)[4], BoardObjects& board, const BoardData& data,
               GameController& gc, SoundController& sound, const WindowObjects& windows) {
    for (int i = 0; i < 4; ++i) {
        DiceController& dice = *sides[i].dice;
        const std::string& color = GameSetting::colors[std::size_t(i)];
        dice.soundController = &sound;
        dice.gameController = &gc;
        for (int j = 0; j < 4; ++j)
            if (j != i) dice.otherDices.emplace_back(sides[j].dice);
        for (const CellData& c : data.cells)
            if (c.kind == CellKind::Prison && c.owner == color)
                dice.myPrisons.emplace_back(board.cells[c.index]);
        int n = 0;
        for (const PieceSetup& p : data.pieces) {
            // Takes at most four pieces of this colour, in the order of data.pieces; n counts only
            // the matches. A fifth is passed over here, before it could be written to index 4.
            if (p.color != color || n >= 4) continue;
            PieceController* piece = board.pieces[p.color + "/" + p.name];
            piece->myDice = &dice;
            piece->soundController = &sound;
            dice.myPieces[std::size_t(n++)] = piece;
        }
    }
    if (auto* handler = windows.addPlayer->GetComponent<PlayerAddHandler>()) {
        handler->redDice = sides[0].dice;
        handler->greenDice = sides[1].dice;
        handler->yellowDice = sides[2].dice;
        handler->blueDice = sides[3].dice;
    }
}

}  // namespace quartet
