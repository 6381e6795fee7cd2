// The match on the board as the rules see it, and what the rules decided written back into
// the board's state.
#include "engine/Log.hpp"
#include "engine/Runtime.hpp"
#include "game/board/DiceController.hpp"
#include "game/board/GameController.hpp"
#include "game/board/GameSetting.hpp"
#include "game/board/PieceController.hpp"
#include "game/board/SquareController.hpp"
#include "game/board/MatchListener.hpp"

namespace quartet {
namespace {

// No colour becomes "", the form in which the board's state stores "no side".
std::string NameOf(std::optional<rules::Color> c) {
    return c ? std::string(rules::ColorName(*c)) : "";
}

}  // namespace

rules::Rule GameController::Rule() const {
    const GameSetting& setting = gameSetting();
    const bool prison = setting.PlaysPrisonRule();
    return prison ? rules::Rule::Prison : rules::Rule::Classic;
}

// Numbers run side by side: the side's index times kPiecesPerSide, plus the piece's slot in its
// dice. The slot is found by address. Gives -1 for an unknown colour, a side without dice or a
// piece its dice does not hold; PieceOf goes the other way.
int GameController::PieceNumber(const PieceController& piece) const {
    const auto side = rules::ColorNamed(piece.Color());
    const DiceController* dice = side ? GetDice(piece.Color()) : nullptr;
    if (!dice) return -1;
    for (int k = 0; k < rules::kPiecesPerSide; ++k)
        if (dice->GetPiece(k) == &piece) return rules::Index(*side) * rules::kPiecesPerSide + k;
    return -1;
}

// Inverse of PieceNumber: the side follows from the number, the slot from the remainder. Callers
// must expect null, as a side may have no dice on this board.
PieceController* GameController::PieceOf(int number) const {
    if (number < 0 || number >= rules::kPieces) return nullptr;
    const DiceController* dice = GetDice(std::string(rules::ColorName(rules::SideOf(number))));
    return dice ? dice->GetPiece(number % rules::kPiecesPerSide) : nullptr;
}

SquareController* GameController::CellAt(int index) const {
    // The negative test has to come before the cast, which would turn -1 into a huge index.
    if (!grid || index < 0 || std::size_t(index) >= grid->childCount()) return nullptr;
    engine::Object& slot = grid->GetChild(std::size_t(index));
    if (auto* cell = slot.GetComponent<SquareController>()) return cell;
    // Yard and prison cells sit as the first child of their grid slot.
    return slot.childCount() ? slot.GetChild(0).GetComponent<SquareController>() : nullptr;
}

// Builds a fresh snapshot from the scene and the board's state without changing either. Publish
// writes a decided position back.
rules::Position GameController::CurrentPosition() const {
    const GameSetting& setting = gameSetting();
    rules::Position p;
    p.rule = Rule();
    p.turn = rules::ColorNamed(board().diceController.turn);
    p.nextTurn = rules::ColorNamed(board().diceController.nextTurn);
    // Names that match no colour are left out of the ranking.
    for (const auto& name : setting.rankingList)
        if (const auto c = rules::ColorNamed(name)) p.ranking.push_back(*c);
    std::array<rules::Position::Stacking, rules::kPieces> stacks{};
    for (rules::Color c : rules::kColors) {
        const DiceController* dice = GetDice(std::string(rules::ColorName(c)));
        // A side without dice keeps the default SideState.
        if (!dice) continue;
        rules::SideState& s = p.Side(c);
        s.playing = setting.IsPlaying(dice->Color());
        s.held = std::int8_t(dice->outcome);
        s.handedOver = dice->receivedLabour;
        s.extraTurn = dice->extraTurn;
        s.tries = dice->clickCount;
    }
    // A piece's place is its cell's index plus its sibling index in the scene, which gives the
    // order within a stack. Pieces that are absent or on no cell keep the default entry.
    for (int i = 0; i < rules::kPieces; ++i)
        if (const PieceController* piece = PieceOf(i))
            if (const SquareController* cell = piece->Cell())
                stacks[std::size_t(i)] = {cell->myIndex, piece->object().GetSiblingIndex()};
    p.Place(stacks);
    for (int i = 0; i < rules::kPieces; ++i)
        if (const PieceController* piece = PieceOf(i)) p.SetTrapped(i, piece->trapped);
    return p;
}

// Writes turn, ranking, side states and traps, but not where the pieces stand: moving them in the
// scene is not done here.
void GameController::Publish(const rules::Position& p) {
    GameSetting& setting = gameSetting();
    // Copied before the turn is overwritten, to detect a change and to tell the listeners who had
    // it.
    const std::string before = board().diceController.turn;
    board().diceController.turn = NameOf(p.turn);
    board().diceController.nextTurn = NameOf(p.nextTurn);
    setting.rankingList.clear();
    for (rules::Color c : p.ranking) setting.rankingList.emplace_back(rules::ColorName(c));
    for (rules::Color c : rules::kColors) {
        DiceController* dice = GetDice(std::string(rules::ColorName(c)));
        if (!dice) continue;
        const rules::SideState& s = p.Side(c);
        // A finished side leaves the board with its medal, a second later.
        if (!p.IsRanked(c)) setting.playingMap[dice->Color()] = s.playing;
        dice->outcome = s.held;
        dice->receivedLabour = s.handedOver;
        dice->extraTurn = s.extraTurn;
        dice->clickCount = s.tries;
    }
    for (int i = 0; i < rules::kPieces; ++i)
        if (PieceController* piece = PieceOf(i)) piece->trapped = p.IsTrapped(i);
    // Comes last, so listeners find the whole position already written. A new nextTurn alone is
    // not announced.
    if (board().diceController.turn != before)
        Tell([&](MatchListener& l) { l.OnTurnChanged(*this, before); });
}

}  // namespace quartet
