/*
 * Turns a match snapshot into compact JSON and back. ToJson appends the members in a fixed order,
 * with sides and pieces in insertion order. FromJson parses the text, then has one Reader copy the
 * members into a fresh GameData, stopping at the first that does not fit, so the caller gets a
 * whole snapshot or none. The two directions spell out the short keys separately, so a key changed
 * in one must be changed in the other.
 */
#include "rules/GameData.hpp"

#include <nlohmann/json.hpp>

#include "base/JsonInt.hpp"

namespace quartet {
namespace {

using Json = nlohmann::ordered_json;

// Reading follows the writer's defaults: absent members keep the record's defaults; a member
// of the wrong type makes the whole text invalid (peers and edited files are outside input).
struct Reader {
    // Refers to the string of FromJson's caller, so a reason found deep in a nested read reaches
    // it directly.
    std::string& error;

    // Returns false so that a check can record its reason and give up in one statement. The first
    // reason is kept, which is why FromJson clears the string before reading.
    bool Fail(const std::string& what) {
        if (error.empty()) error = what;
        return false;
    }
    // True means that nothing was wrong, not that a value was found: an absent or null member
    // leaves `out` as it was. A number written as 2.0 is refused, since the parser holds it as
    // floating point.
    bool Int(const Json& j, const char* key, int& out, const std::string& where) {
        auto it = j.find(key);
        if (it == j.end() || it->is_null()) return true;
        if (!it->is_number_integer()) return Fail(where + key + " is not an integer");
        const auto number = base::Int32Of(*it);
        if (!number) return Fail(where + key + " is out of range");
        out = *number;
        return true;
    }
    bool Count(const Json& j, const char* key, std::optional<int>& out, const std::string& where) {
        // The const operator[] requires an existing key, so `contains` has to come first.
        // Returning here leaves `out` unset, which keeps a missing count apart from a count of 0.
        if (!j.contains(key) || j[key].is_null()) return true;
        int count = 0;
        if (!Int(j, key, count, where)) return false;
        if (count < 0) return Fail(where + key + " is negative");
        out = count;
        return true;
    }
    bool Bool(const Json& j, const char* key, bool& out, const std::string& where) {
        auto it = j.find(key);
        if (it == j.end() || it->is_null()) return true;
        if (!it->is_boolean()) return Fail(where + key + " is not a boolean");
        out = it->get<bool>();
        return true;
    }
    bool OptionalBool(const Json& j, const char* key, std::optional<bool>& out,
                      const std::string& where) {
        // Reading through a plain bool below lets an absent member stay unset instead of turning
        // into false, and ToJson then leaves it out again.
        if (!j.contains(key) || j[key].is_null()) return true;
        bool value = false;
        if (!Bool(j, key, value, where)) return false;
        out = value;
        return true;
    }
    bool Text(const Json& j, const char* key, std::optional<std::string>& out,
              const std::string& where) {
        auto it = j.find(key);
        if (it == j.end() || it->is_null()) return true;
        if (!it->is_string()) return Fail(where + key + " is not a string");
        out = it->get<std::string>();
        return true;
    }
    bool Piece(const Json& j, PieceData& p, const std::string& where) {
        // `find` on a value that is not an object finds nothing, so without this check a bare 5
        // would pass as a piece with all defaults.
        if (!j.is_object()) return Fail(where + " is not an object");
        std::optional<std::string> n;
        // The added dot builds the path used in messages: for a piece "a" of side "red", a bad
        // cell index is reported as "dM.red.pM.a.pI is not an integer".
        if (!Text(j, "n", n, where + ".")) return false;
        p.name = n.value_or("");
        return Int(j, "pI", p.cellIndex, where + ".") && Int(j, "p", p.stackPlace, where + ".") &&
               Int(j, "o", p.stepsLeft, where + ".");
    }
    bool Dice(const Json& j, DiceData& d, const std::string& where) {
        if (!j.is_object()) return Fail(where + " is not an object");
        std::optional<std::string> c;
        // The chain stops at the first bad member and can leave `d` partly filled; FromJson then
        // returns none and drops it.
        if (!Bool(j, "iP", d.isPlaying, where + ".") || !Text(j, "c", c, where + ".") ||
            !Int(j, "o", d.heldThrow, where + ".") || !Bool(j, "hET", d.extraTurn, where + ".") ||
            !Text(j, "r", d.reserved, where + ".") || !Int(j, "md", d.driver, where + ".") ||
            !Count(j, "dV", d.appliedThrows, where + ".") || !Count(j, "pV", d.appliedMoves, where + ".") ||
            !OptionalBool(j, "hO", d.handedOver, where + "."))
            return false;
        d.color = c.value_or("");
        auto pm = j.find("pM");
        if (pm == j.end() || pm->is_null()) return true;
        if (!pm->is_object()) return Fail(where + ".pM is not an object");
        // Indexing adds the piece under its key, in the order of the text, which ordered_json
        // keeps. The reference it gives points into a vector and holds only until the next
        // insertion; Piece makes none.
        for (auto it = pm->begin(); it != pm->end(); ++it)
            if (!Piece(it.value(), d.pieces[it.key()], where + ".pM." + it.key())) return false;
        return true;
    }
};

}  // namespace

// The text is written directly, the way the JSON writer's compact form spells it: saving
// happens at every pass of the turn and must stay cheap.
namespace {

void AppendText(std::string& out, const std::string& text) {
    static const char* const hex = "0123456789abcdef";
    out += '"';
    for (const char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    out += "\\u00";
                    out += hex[(c >> 4) & 0xf];
                    out += hex[c & 0xf];
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

// An unset text becomes null and an empty one a pair of quotes, and reading keeps the two apart.
void AppendText(std::string& out, const std::optional<std::string>& text) {
    if (text)
        AppendText(out, *text);
    else
        out += "null";
}

// The key is written without escaping, so it must be a plain literal; names that come from the
// data go through AppendText. `first` drops the comma after an opening brace.
void AppendMember(std::string& out, const char* key, bool first = false) {
    if (!first) out += ',';
    out += '"';
    out += key;
    out += "\":";
}

}  // namespace

std::string GameData::ToJson() const {
    std::string out;
    // A size estimate that spares reallocation, 2496 bytes for four sides; the string still grows
    // if the text is longer.
    out.reserve(256 + 560 * sides.size());
    out += '{';
    AppendMember(out, "md", true);
    out += std::to_string(mode);
    AppendMember(out, "t");
    AppendText(out, turn);
    AppendMember(out, "nT");
    AppendText(out, nextTurn);
    AppendMember(out, "tUC");
    AppendText(out, thisUserColor);
    AppendMember(out, "dM");
    out += '{';
    bool firstSide = true;
    for (const auto& [color, d] : sides) {
        if (!firstSide) out += ',';
        firstSide = false;
        AppendText(out, color);
        out += ":{";
        AppendMember(out, "iP", true);
        out += d.isPlaying ? "true" : "false";
        AppendMember(out, "c");
        AppendText(out, d.color);
        AppendMember(out, "o");
        out += std::to_string(d.heldThrow);
        AppendMember(out, "hET");
        out += d.extraTurn ? "true" : "false";
        AppendMember(out, "pM");
        out += '{';
        bool firstPiece = true;
        for (const auto& [name, p] : d.pieces) {
            if (!firstPiece) out += ',';
            firstPiece = false;
            AppendText(out, name);
            out += ":{";
            AppendMember(out, "n", true);
            AppendText(out, p.name);
            AppendMember(out, "pI");
            out += std::to_string(p.cellIndex);
            AppendMember(out, "p");
            out += std::to_string(p.stackPlace);
            AppendMember(out, "o");
            out += std::to_string(p.stepsLeft);
            out += '}';
        }
        out += '}';
        AppendMember(out, "r");
        AppendText(out, d.reserved);
        AppendMember(out, "md");
        out += std::to_string(d.driver);
        // Unset counts are skipped instead of written as 0, so reading the text back leaves them
        // unset.
        for (const auto& [key, count] : {std::pair{"dV", d.appliedThrows}, std::pair{"pV", d.appliedMoves}}) {
            if (!count) continue;
            AppendMember(out, key);
            out += std::to_string(*count);
        }
        if (d.handedOver) {
            AppendMember(out, "hO");
            out += *d.handedOver ? "true" : "false";
        }
        out += '}';
    }
    out += '}';
    AppendMember(out, "rL");
    out += '[';
    for (std::size_t i = 0; i < ranking.size(); ++i) {
        if (i) out += ',';
        AppendText(out, ranking[i]);
    }
    out += "]}";
    return out;
}

std::optional<GameData> GameData::FromJson(const std::string& text, std::string& error) {
    error.clear();
    // The last argument turns exceptions off, so malformed text comes back as a discarded value.
    Json j = Json::parse(text, nullptr, false);
    if (j.is_discarded()) {
        error = "not valid JSON";
        return std::nullopt;
    }
    Reader read{error};
    // A top-level null is refused as well, although a null member further in counts as absent.
    if (!j.is_object()) {
        read.Fail("the snapshot is not a JSON object");
        return std::nullopt;
    }
    GameData data;
    if (!read.Int(j, "md", data.mode, "") || !read.Text(j, "t", data.turn, "") ||
        !read.Text(j, "nT", data.nextTurn, "") || !read.Text(j, "tUC", data.thisUserColor, ""))
        return std::nullopt;
    if (auto dm = j.find("dM"); dm != j.end() && !dm->is_null()) {
        if (!dm->is_object()) {
            read.Fail("dM is not an object");
            return std::nullopt;
        }
        // A null side is not skipped like a null member: Dice rejects it as not being an object.
        for (auto it = dm->begin(); it != dm->end(); ++it)
            if (!read.Dice(it.value(), data.sides[it.key()], "dM." + it.key())) return std::nullopt;
    }
    // Without this list the ranking stays empty. Its order is kept, and one entry that is not a
    // string rejects the whole snapshot.
    if (auto rl = j.find("rL"); rl != j.end() && !rl->is_null()) {
        if (!rl->is_array()) {
            read.Fail("rL is not a list");
            return std::nullopt;
        }
        for (const auto& c : *rl) {
            if (!c.is_string()) {
                read.Fail("rL holds something that is not a colour name");
                return std::nullopt;
            }
            data.ranking.push_back(c.get<std::string>());
        }
    }
    return data;
}

}  // namespace quartet
