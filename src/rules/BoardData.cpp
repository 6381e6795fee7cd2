/*
 * Reads an authored board from JSON into plain lists of cells and pieces. Load hands a file's text
 * to Parse, which lays out a full grid of numbered cells, overwrites those the text lists and then
 * collects the pieces. The Read helpers share one contract: an absent member keeps the value
 * already there, a wrong one sets the error and returns false. Parse stops at the first failure
 * and returns none. Whether yards, entries and piece counts fit together is left to Board::From.
 */
#include "rules/BoardData.hpp"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace quartet {
namespace {

using Json = nlohmann::json;

// A direction's position here is its code, from U as 0 to DL as 7. IndexChange in Board.cpp lists
// its steps in the same order, UR being code 4 and step -14, so the two must change together.
const char* const kDirections[] = {"U", "D", "R", "L", "UR", "UL", "DR", "DL"};

std::optional<CellKind> KindOf(const std::string& text) {
    static const std::map<std::string, CellKind> kinds = {
        {"blank", CellKind::Blank}, {"track", CellKind::Track},  {"star", CellKind::Star},
        {"turn", CellKind::Turn},   {"home", CellKind::Home},    {"final", CellKind::Final},
        {"yard", CellKind::Yard},   {"prison", CellKind::Prison}};
    auto it = kinds.find(text);
    if (it == kinds.end()) return std::nullopt;
    return it->second;
}

// A direction member: absent keeps the default, null means none, else one of the codes.
bool ReadDirection(const Json& j, const char* key, int& out, std::string& error) {
    auto it = j.find(key);
    if (it == j.end()) return true;
    if (it->is_null()) {
        out = -1;
        return true;
    }
    if (!it->is_string() || DirectionCode(it->get<std::string>()) < 0) {
        error = std::string(key) + " is not a direction";
        return false;
    }
    out = DirectionCode(it->get<std::string>());
    return true;
}

bool ReadInt(const Json& j, const char* key, int& out, std::string& error) {
    auto it = j.find(key);
    if (it == j.end()) return true;
    // A null or a float such as 3.0 is refused too; only an absent member keeps the default.
    if (!it->is_number_integer()) {
        error = std::string(key) + " is not an integer";
        return false;
    }
    out = it->get<int>();
    return true;
}

bool ReadText(const Json& j, const char* key, std::string& out, std::string& error) {
    auto it = j.find(key);
    if (it == j.end()) return true;
    if (!it->is_string()) {
        error = std::string(key) + " is not a string";
        return false;
    }
    out = it->get<std::string>();
    return true;
}

}  // namespace

int DirectionCode(const std::string& text) {
    for (int i = 0; i < 8; ++i)
        if (text == kDirections[i]) return i;
    return -1;
}

std::string DirectionName(int code) {
    return code >= 0 && code < 8 ? kDirections[code] : "-";
}

std::string CellData::Name() const {
    // A prison owned by red and tagged blue at 5 reads "red Prison blue (5)"; track, turn and home
    // cells share the plain "Cell".
    const std::string i = " (" + std::to_string(index) + ")";
    switch (kind) {
        case CellKind::Yard:
            return "Yard " + tag + i;
        case CellKind::Prison:
            return owner + " Prison " + tag + i;
        case CellKind::Final:
            return "Final " + color + i;
        case CellKind::Star:
            return "Star" + i;
        case CellKind::Blank:
            return "Blank" + i;
        default:
            return "Cell" + i;
    }
}

std::string BoardData::DefaultPath() {
    return std::string(QUARTET_ASSETS_DIR) + "/boards/classic.json";
}

std::optional<BoardData> BoardData::Load(const std::string& path, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read " + path;
        return std::nullopt;
    }
    std::stringstream text;
    // An empty file yields empty text, which Parse then refuses as not being a JSON object.
    text << in.rdbuf();
    return Parse(text.str(), error);
}

std::optional<BoardData> BoardData::Parse(const std::string& text, std::string& error) {
    // The false turns parse exceptions off, so malformed text comes back as a discarded value.
    Json j = Json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        error = "the board is not a JSON object";
        return std::nullopt;
    }
    BoardData board;
    if (!ReadText(j, "name", board.name, error) || !ReadInt(j, "rowCount", board.rowCount, error))
        return std::nullopt;
    // The rules move between rows by adding or subtracting 15, so another width would lead pieces
    // to the wrong cells.
    if (board.rowCount != 15) {
        error = "the board must be 15 cells wide";
        return std::nullopt;
    }
    if (auto it = j.find("cellSize"); it != j.end() && it->is_number()) board.cellSize = *it;
    const int count = board.rowCount * board.rowCount;
    board.cells.resize(std::size_t(count));
    // Board::From looks cells up by index, so each of the 225 positions, 0 to 224, needs its
    // number even when the text does not list it.
    for (int i = 0; i < count; ++i) board.cells[std::size_t(i)].index = i;
    std::vector<bool> seen(std::size_t(count), false);
    auto cells = j.find("cells");
    if (cells == j.end() || !cells->is_array()) {
        error = "the board has no list of cells";
        return std::nullopt;
    }
    for (const auto& c : *cells) {
        int index = -1;
        std::string kind = "blank";
        if (!c.is_object() || !ReadInt(c, "index", index, error)) {
            // A message set by ReadInt is kept; the test relies on the caller passing in an empty
            // string.
            if (error.empty()) error = "a cell is not an object";
            return std::nullopt;
        }
        // A cell without an index still has -1 and is refused here, before it can address the
        // lists.
        if (index < 0 || index >= count || seen[std::size_t(index)]) {
            error = "cell index " + std::to_string(index) + " is outside the grid or repeated";
            return std::nullopt;
        }
        seen[std::size_t(index)] = true;
        CellData& cell = board.cells[std::size_t(index)];
        // Must come before the members are read: a listed cell without "main" leads up, code 0,
        // while a null makes it -1.
        cell.main = 0;
        const std::string where = "cell " + std::to_string(index) + ": ";
        if (!ReadText(c, "kind", kind, error) || !ReadText(c, "tag", cell.tag, error) ||
            !ReadDirection(c, "main", cell.main, error) ||
            !ReadDirection(c, "home", cell.home, error) || !ReadInt(c, "req", cell.req, error) ||
            !ReadInt(c, "max", cell.max, error) || !ReadInt(c, "req2", cell.req2, error) ||
            !ReadInt(c, "max2", cell.max2, error) || !ReadInt(c, "entry", cell.entry, error) ||
            !ReadText(c, "owner", cell.owner, error) || !ReadText(c, "color", cell.color, error)) {
            error = where + error;
            return std::nullopt;
        }
        auto parsedKind = KindOf(kind);
        if (!parsedKind) {
            error = where + "unknown kind \"" + kind + "\"";
            return std::nullopt;
        }
        cell.kind = *parsedKind;
        // A blank leads nowhere, whatever "main" said or the 0 above left behind.
        if (cell.kind == CellKind::Blank) cell.main = -1;
    }
    auto pieces = j.find("pieces");
    if (pieces == j.end() || !pieces->is_array()) {
        error = "the board has no list of pieces";
        return std::nullopt;
    }
    for (const auto& p : *pieces) {
        PieceSetup piece;
        if (!p.is_object() || !ReadText(p, "color", piece.color, error) ||
            !ReadText(p, "name", piece.name, error) || !ReadInt(p, "yard", piece.yard, error)) {
            error = "a piece: " + (error.empty() ? std::string("not an object") : error);
            return std::nullopt;
        }
        // List order matters: Board::From numbers a colour's pieces in the order they stand here.
        board.pieces.push_back(piece);
    }
    return board;
}

}  // namespace quartet
