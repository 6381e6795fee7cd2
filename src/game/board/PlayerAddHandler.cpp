/*
 * Lists the four colours as rows with an add or remove button, and applies a tap to the running
 * match. Open builds the rows from the `button` template and gives each a listener that calls
 * OnAddOrRemove. That asks the rules for the new position, publishes it, sends the side's pieces
 * home and calls Open again, so the rows match the changed sides.
 */
#include "game/board/PlayerAddHandler.hpp"

#include "engine/Graphics.hpp"
#include "engine/Log.hpp"
#include "engine/Widgets.hpp"
#include "game/board/DiceController.hpp"
#include "game/board/GameController.hpp"
#include "game/board/GameSetting.hpp"
#include "game/board/PieceController.hpp"
#include "game/board/SquareController.hpp"
#include "game/text/Translation.hpp"
#include "rules/Rules.hpp"

namespace quartet {
namespace {

void Paint(engine::Object* o, engine::Color color) {
    if (!o) return;
    if (auto* image = o->GetComponent<engine::Image>()) image->color = color;
}

// Without a colour the label keeps the one it has from the template.
void Label(engine::Object* o, const std::string& text, std::optional<engine::Color> color = {}) {
    if (!o) return;
    if (auto* label = o->GetComponent<engine::Text>()) {
        label->text = text;
        if (color) label->color = *color;
    }
}

}  // namespace

DiceController* PlayerAddHandler::Dice(const std::string& color) const {
    if (color == "red") return redDice.get();
    if (color == "blue") return blueDice.get();
    if (color == "yellow") return yellowDice.get();
    if (color == "green") return greenDice.get();
    return nullptr;
}

std::string PlayerAddHandler::GetSprite(const std::string& color) const {
    if (color == "red") return redPiece;
    if (color == "blue") return bluePiece;
    if (color == "yellow") return yellowPiece;
    if (color == "green") return greenPiece;
    return "";
}

void PlayerAddHandler::Open() {
    engine::Object& window = object();
    window.SetActive(true);
    if (window.childCount() == 0 || !button) return;
    engine::Object& list = window.GetChild(0);
    for (const auto& row : list.children()) row->Destroy();
    // The new rows are kept apart from the list's children, so the loops below touch only these
    // and not the rows just destroyed.
    std::vector<engine::Object*> rows;
    for (const char* color : {"red", "green", "blue", "yellow"}) {
        engine::Object& row = engine::Instantiate(*button, &list);
        row.SetTag(color);
        row.SetActive(true);
        rows.push_back(&row);
    }
    engine::Log("Child count: " + std::to_string(list.childCount()));
    for (engine::Object* row : rows) {
        const std::string color = row->tag();
        engine::Object* piece = row->Find("piece");
        if (piece)
            if (auto* image = piece->GetComponent<engine::Image>())
                image->sprite = GetSprite(color);
        engine::Object* badge = row->Find("badge");
        // The badge's first child is its caption, and the first child of its second child is the
        // sign. Each level is counted before it is opened, and Paint and Label accept null.
        engine::Object* badgeText =
            badge && badge->childCount() > 0 ? &badge->GetChild(0) : nullptr;
        engine::Object* sign =
            badge && badge->childCount() > 1 && badge->GetChild(1).childCount() > 0
                ? &badge->GetChild(1).GetChild(0)
                : nullptr;
        auto* tap = row->GetComponent<engine::Button>();
        const bool playing = gameSetting().IsPlaying(color);
        // With two sides playing, their rows keep the template's look and get no listener, so
        // neither can be removed; with three, any of them can.
        if (playing && gameSetting().GetNumOfPlayers() < 3) {
            continue;
        }
        // `playing` is captured as it was when the row was built. The rebuild after each change
        // keeps it from going stale.
        if (tap)
            tap->onClick.AddListener([this, color, playing] { OnAddOrRemove(color, !playing); });
        Paint(row, playing ? redish : greenish);
        Paint(badge, playing ? red : green);
        Label(badgeText, playing ? Tr("Remove") : Tr("Add"));
        Label(sign, playing ? "-" : "+", playing ? red : green);
        Paint(piece, engine::Color{1, 1, 1, 1});
    }
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i]->SetLocalPosition({0, 180.f - 120.f * float(i), 0});
}

void PlayerAddHandler::Cancel() {
    object().SetActive(false);
    if (engine::Object* parent = object().parent()) parent->SetActive(false);
}

// Changes nothing unless the rules accept the new set of sides. The order matters: walks are
// stopped first, then the position is published, and only then are the pieces moved.
void PlayerAddHandler::OnAddOrRemove(const std::string& color, bool add) {
    DiceController* dice = Dice(color);
    GameController* gc = dice ? dice->gameController.get() : nullptr;
    if (!dice || !gc || !gc->rulesBoard || !dice->Side()) return;
    rules::Position position = gc->CurrentPosition();
    rules::Events events;
    if (!rules::SetPlaying(position, *gc->rulesBoard, *dice->Side(), add, events)) return;
    // Set when a side is removed as well as when it is added.
    gameSetting().sideSetting.modeMap[color] = GameSetting::SideSetting::LOCAL;
    // A walk under way is called off where it stands: it pays, captures and passes nothing.
    for (const auto& piece : dice->myPieces)
        if (piece) piece->outcome = 0;
    gc->Publish(position);
    for (const auto& piece : dice->myPieces) {
        if (!piece) continue;
        piece->object().SetActive(add);
        if (SquareController* home = piece->GetHome()) {
            // Read before SpawnChild, after which Cell would give the home cell. The cell left
            // behind then refreshes its trap display.
            SquareController* left = piece->Cell();
            home->SpawnChild(piece->object());
            home->PositionChildren();
            if (left) left->ShowTrap();
        }
    }
    if (engine::Object* panel = dice->Panel()) panel->SetActive(add);
    Open();
}

}  // namespace quartet
