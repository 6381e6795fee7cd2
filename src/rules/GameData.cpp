#include "rules/GameData.hpp"

#include <nlohmann/json.hpp>

#include "base/JsonInt.hpp"

namespace quartet {
namespace {

using Json = nlohmann::ordered_json;

// Reading follows the writer's defaults: absent members keep the record's defaults; a member
// of the wrong type makes the whole text invalid (peers and edited files are outside input).
struct Reader {
    std::string& error;

    bool Fail(const std::string& what) {
        if (error.empty()) error = what;
        return false;
    }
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
        if (!j.is_object()) return Fail(where + " is not an object");
        std::optional<std::string> n;
        if (!Text(j, "n", n, where + ".")) return false;
        p.n = n.value_or("");
        return Int(j, "pI", p.pI, where + ".") && Int(j, "p", p.p, where + ".") &&
               Int(j, "o", p.o, where + ".");
    }
    bool Dice(const Json& j, DiceData& d, const std::string& where) {
        if (!j.is_object()) return Fail(where + " is not an object");
        std::optional<std::string> c;
        if (!Bool(j, "iP", d.iP, where + ".") || !Text(j, "c", c, where + ".") ||
            !Int(j, "o", d.o, where + ".") || !Bool(j, "hET", d.hET, where + ".") ||
            !Text(j, "r", d.r, where + ".") || !Int(j, "md", d.md, where + ".") ||
            !Count(j, "dV", d.dV, where + ".") || !Count(j, "pV", d.pV, where + ".") ||
            !OptionalBool(j, "hO", d.hO, where + "."))
            return false;
        d.c = c.value_or("");
        auto pm = j.find("pM");
        if (pm == j.end() || pm->is_null()) return true;
        if (!pm->is_object()) return Fail(where + ".pM is not an object");
        for (auto it = pm->begin(); it != pm->end(); ++it)
            if (!Piece(it.value(), d.pM[it.key()], where + ".pM." + it.key())) return false;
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

void AppendText(std::string& out, const std::optional<std::string>& text) {
    if (text)
        AppendText(out, *text);
    else
        out += "null";
}

void AppendMember(std::string& out, const char* key, bool first = false) {
    if (!first) out += ',';
    out += '"';
    out += key;
    out += "\":";
}

}  // namespace

std::string GameData::ToJson() const {
    std::string out;
    out.reserve(256 + 560 * dM.size());
    out += '{';
    AppendMember(out, "md", true);
    out += std::to_string(md);
    AppendMember(out, "t");
    AppendText(out, t);
    AppendMember(out, "nT");
    AppendText(out, nT);
    AppendMember(out, "tUC");
    AppendText(out, tUC);
    AppendMember(out, "dM");
    out += '{';
    bool firstSide = true;
    for (const auto& [color, d] : dM) {
        if (!firstSide) out += ',';
        firstSide = false;
        AppendText(out, color);
        out += ":{";
        AppendMember(out, "iP", true);
        out += d.iP ? "true" : "false";
        AppendMember(out, "c");
        AppendText(out, d.c);
        AppendMember(out, "o");
        out += std::to_string(d.o);
        AppendMember(out, "hET");
        out += d.hET ? "true" : "false";
        AppendMember(out, "pM");
        out += '{';
        bool firstPiece = true;
        for (const auto& [name, p] : d.pM) {
            if (!firstPiece) out += ',';
            firstPiece = false;
            AppendText(out, name);
            out += ":{";
            AppendMember(out, "n", true);
            AppendText(out, p.n);
            AppendMember(out, "pI");
            out += std::to_string(p.pI);
            AppendMember(out, "p");
            out += std::to_string(p.p);
            AppendMember(out, "o");
            out += std::to_string(p.o);
            out += '}';
        }
        out += '}';
        AppendMember(out, "r");
        AppendText(out, d.r);
        AppendMember(out, "md");
        out += std::to_string(d.md);
        for (const auto& [key, count] : {std::pair{"dV", d.dV}, std::pair{"pV", d.pV}}) {
            if (!count) continue;
            AppendMember(out, key);
            out += std::to_string(*count);
        }
        if (d.hO) {
            AppendMember(out, "hO");
            out += *d.hO ? "true" : "false";
        }
        out += '}';
    }
    out += '}';
    AppendMember(out, "rL");
    out += '[';
    for (std::size_t i = 0; i < rL.size(); ++i) {
        if (i) out += ',';
        AppendText(out, rL[i]);
    }
    out += "]}";
    return out;
}

std::optional<GameData> GameData::FromJson(const std::string& text, std::string& error) {
    error.clear();
    Json j = Json::parse(text, nullptr, false);
    if (j.is_discarded()) {
        error = "not valid JSON";
        return std::nullopt;
    }
    Reader read{error};
    if (!j.is_object()) {
        read.Fail("the snapshot is not a JSON object");
        return std::nullopt;
    }
    GameData data;
    if (!read.Int(j, "md", data.md, "") || !read.Text(j, "t", data.t, "") ||
        !read.Text(j, "nT", data.nT, "") || !read.Text(j, "tUC", data.tUC, ""))
        return std::nullopt;
    if (auto dm = j.find("dM"); dm != j.end() && !dm->is_null()) {
        if (!dm->is_object()) {
            read.Fail("dM is not an object");
            return std::nullopt;
        }
        for (auto it = dm->begin(); it != dm->end(); ++it)
            if (!read.Dice(it.value(), data.dM[it.key()], "dM." + it.key())) return std::nullopt;
    }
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
            data.rL.push_back(c.get<std::string>());
        }
    }
    return data;
}

}  // namespace quartet
