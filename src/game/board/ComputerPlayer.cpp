// The computer player: which piece a side moves, read from the board as it stands.
#include <string>

#include "engine/Log.hpp"
#include "game/board/DiceController.hpp"
#include "game/board/GameSetting.hpp"
#include "game/board/PieceController.hpp"
#include "game/board/SideDriver.hpp"
#include "game/board/SquareController.hpp"

namespace quartet {
namespace {

bool IsOpponent(const engine::Object& o, const PieceController& piece) {
    return PieceController::Of(o) && o.tag() != piece.Color();
}

bool TopIsOpponent(const SquareController& cell, const PieceController& piece) {
    const engine::Object& o = cell.object();
    return o.childCount() > 0 && IsOpponent(o.GetChild(o.childCount() - 1), piece);
}

bool IsStar(const SquareController& cell) {
    return cell.object().CompareTag("star");
}

// The cell the piece reaches with `steps` steps; nullptr when the path ends first.
SquareController* TargetCell(PieceController& piece, int steps) {
    SquareController* cell = piece.Cell();
    for (int i = 0; i < steps && cell; ++i) cell = cell->GetNextSquare(&piece);
    return cell;
}

}  // namespace

std::vector<int> DiceController::Movables() const {
    std::vector<int> movables;
    for (int i = 0; i < int(myPieces.size()); ++i)
        if (myPieces[std::size_t(i)] && myPieces[std::size_t(i)]->MeetsPrntRequirement())
            movables.push_back(i);
    return movables;
}

PieceController* DiceController::GetAutoPiece() {
    const std::vector<int> movables = Movables();
    if (movables.empty()) return nullptr;
    if (movables.size() == 1) return GetPiece(movables[0]);
    const bool isAuto = Driven().ComputerChooses();
    if (!ArePiecesEqual(movables) && !isAuto) return nullptr;
    if (isAuto) return GetRuledPiece(movables);
    return GetPiece(movables[0]);
}

PieceController* DiceController::GetRuledPiece(const std::vector<int>& movables) {
    if (movables.empty()) return nullptr;
    if (PieceController* p = GetCatchingPiece(movables)) return p;
    if (PieceController* p = GetPieceInHome(movables)) return p;
    if (PieceController* p = GetCaughtPiece(movables)) return p;
    if (PieceController* p = GetCompletingPiece(movables)) return p;
    if (PieceController* p = GetPreferedPiece(movables)) return p;
    return GetPiece(movables[0]);
}

bool DiceController::ArePiecesEqual(const std::vector<int>& movables) const {
    if (movables.size() == 1) return true;
    bool allYard = true, sameCell = true;
    SquareController* first = GetPiece(movables[0])->Cell();
    for (int i : movables) {
        SquareController* cell = GetPiece(i)->Cell();
        allYard = allYard && cell && cell->IsYard();
        sameCell = sameCell && cell == first;
    }
    return allYard || sameCell;
}

PieceController* DiceController::GetCatchingPiece(const std::vector<int>& movables) {
    for (int i : movables) {
        PieceController* piece = GetPiece(i);
        SquareController* cell = piece->Cell();
        if (cell && cell->object().CompareTag(piece->Color())) return nullptr;
        SquareController* target = TargetCell(*piece, piece->GetTempOutcome());
        if (target && !IsStar(*target) && target->childCount == 1 && TopIsOpponent(*target, *piece))
            return piece;
    }
    return nullptr;
}

PieceController* DiceController::GetPieceInHome(const std::vector<int>& movables) {
    for (int i : movables)
        if (SquareController* cell = GetPiece(i)->Cell(); cell && cell->IsYard())
            return GetPiece(i);
    return nullptr;
}

PieceController* DiceController::GetCaughtPiece(const std::vector<int>& movables) {
    for (int i : movables)
        if (GetPiece(i)->IsCaught()) return GetPiece(i);
    return nullptr;
}

PieceController* DiceController::GetCompletingPiece(const std::vector<int>& movables) {
    for (int i : movables) {
        PieceController* piece = GetPiece(i);
        SquareController* cell = piece->Cell();
        if (!cell) continue;
        const int m = cell->GetMaxOutcome(Color());
        if ((cell->object().CompareTag(piece->Color()) && m == 6) ||
            (m <= 5 && m == piece->GetTempOutcome()))
            return piece;
    }
    return nullptr;
}

bool DiceController::IsPieceFollowed(PieceController& piece, int howFar) const {
    if (howFar <= 0) return false;
    SquareController* cell = piece.Cell();
    for (int i = 0; i < howFar && cell; ++i) {
        cell = cell->prevSquare.get();
        if (!cell || cell->childCount <= 0) continue;
        for (const auto& child : cell->object().children())
            if (IsOpponent(*child, piece)) return true;
    }
    return false;
}

PieceController* DiceController::GetPreferedPiece(const std::vector<int>& movables) {
    engine::Log("GetPreferedPiece");
    int best = 0;
    int choice = -1;
    std::vector<int> danger, follow;
    for (int i : movables) {
        PieceController* piece = GetPiece(i);
        SquareController* cell = piece->Cell();
        if (!cell) continue;
        const std::string& name = piece->object().name();
        const std::string& color = piece->Color();
        const auto says = [&](const char* what, int score) {
            engine::Log(name + what + std::to_string(score));
        };
        engine::Log("Checking for: " + name);
        int score = 0;
        const int m = cell->GetMaxOutcome(Color());
        const int steps = piece->GetTempOutcome();
        if (!IsStar(*cell) && m >= 6 && IsPieceFollowed(*piece, 6)) {
            ++score;
            danger.push_back(i);
            says(" is in danger range: ", score);
        }
        if (piece->trapped) says(" is trapped: ", ++score);
        if (SquareController* target = TargetCell(*piece, steps)) {
            bool landsOnMine = false;
            for (const auto& child : target->object().children())
                landsOnMine |= PieceController::Of(*child) && child->tag() == color;
            if (IsStar(*target))
                says(" will land on a star: ", ++score);
            else if (landsOnMine)
                says(" will land on my piece: ", --score);
        }
        const auto& here = cell->object().children();
        const int n = int(here.size());
        if (n < 2) {
            ++score;
        } else {
            bool onTrapped = false;
            for (int k = n - 2; k >= 0; --k) {
                PieceController* below = PieceController::Of(*here[std::size_t(k)]);
                onTrapped |= below && below->Color() != color && below->trapped;
            }
            if (onTrapped)
                says(" is sitting on a piece: ", --score);
            else
                ++score;
        }
        if (!cell->object().CompareTag(color) && m >= 6) {
            const int a = steps;
            bool beforeReach = false;
            SquareController* ahead = cell;
            for (int k = 1; k <= a - 1 && ahead; ++k) {
                ahead = ahead->GetNextSquare(piece);
                if (!ahead) break;
                for (const auto& child : ahead->object().children())
                    if (PieceController* other = PieceController::Of(*child);
                        other && other->Color() != color && !other->trapped)
                        beforeReach = true;
            }
            if (beforeReach) engine::Log(name + " there is a piece before reach");
            const bool followed = IsPieceFollowed(*piece, 6 - a);
            if (followed || beforeReach) {
                if (followed && !IsStar(*cell))
                    says(" not on a star and followed: ", ++score);
                else
                    says(" should not follow a piece: ", --score);
            } else {
                SquareController* walker = cell;
                for (int k = 0; k < a + 6; ++k) {
                    if (SquareController* next = walker->GetNextSquare(piece)) walker = next;
                    if (!IsStar(*walker) && walker->childCount >= 1 &&
                        TopIsOpponent(*walker, *piece)) {
                        follow.push_back(i);
                        says(" can follow a piece: ", ++score);
                        break;
                    }
                }
            }
        }
        if (cell->object().CompareTag(color)) says(" at entry: ", ++score);
        engine::Log(name + " pts: " + std::to_string(score) + " vs " + std::to_string(best));
        if (choice == -1 || score > best) {
            choice = i;
            best = score;
        } else if (score == best) {
            if (!danger.empty())
                choice = danger.back();
            else if (!follow.empty())
                choice = follow.back();
        }
    }
    return choice == -1 ? nullptr : GetPiece(choice);
}

}  // namespace quartet
