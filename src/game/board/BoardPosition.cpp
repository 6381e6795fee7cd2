// The match on the board as the rules see it: every piece's cell and stacking, the traps, the
// turn and every side's throw and flags.
#include "game/board/DiceController.hpp"
#include "game/board/GameController.hpp"
#include "game/board/GameSetting.hpp"
#include "game/board/PieceController.hpp"
#include "game/board/SquareController.hpp"

namespace quartet {

rules::Position GameController::CurrentPosition() const {
    const GameSetting& setting = gameSetting();
    rules::Position p;
    const bool prison = !setting.IsOnline() && setting.gameRule == GameSetting::PRISON_RULE;
    p.rule = prison ? rules::Rule::Prison : rules::Rule::Classic;
    p.turn = rules::ColorNamed(game().diceController.turn);
    p.nextTurn = rules::ColorNamed(game().diceController.nextTurn);
    for (const auto& name : setting.rankingList)
        if (const auto c = rules::ColorNamed(name)) p.ranking.push_back(*c);
    std::array<rules::Position::Stacking, rules::kPieces> stacks{};
    std::array<bool, rules::kPieces> trapped{};
    for (rules::Color c : rules::kColors) {
        const DiceController* dice = GetDice(std::string(rules::ColorName(c)));
        if (!dice) continue;
        rules::SideState& s = p.Side(c);
        s.playing = setting.IsPlaying(dice->Color());
        s.held = std::int8_t(dice->outcome);
        s.handedOver = dice->receivedLabour;
        s.extraTurn = dice->extraTurn;
        s.tries = dice->clickCount;
        for (int k = 0; k < rules::kPiecesPerSide; ++k) {
            const PieceController* piece = dice->GetPiece(k);
            const SquareController* cell = piece ? piece->Cell() : nullptr;
            if (!cell) continue;
            const std::size_t i = std::size_t(rules::Index(c) * rules::kPiecesPerSide + k);
            stacks[i] = {cell->myIndex, piece->object().GetSiblingIndex()};
            trapped[i] = piece->trapped;
        }
    }
    p.Place(stacks);
    for (int i = 0; i < rules::kPieces; ++i) p.SetTrapped(i, trapped[std::size_t(i)]);
    return p;
}

}  // namespace quartet
