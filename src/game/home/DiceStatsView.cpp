/*
 * Turns the stored dice counts into bars, labels, one line per side and a verdict. Update watches
 * the frame number and calls Refresh only after a gap, so the figures are a snapshot from the
 * moment of opening and do not follow throws made while the window stays up. Refresh loads the
 * statistics anew each time and skips any widget that is not set.
 */
#include "game/home/DiceStatsView.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/Graphics.hpp"
#include "engine/Object.hpp"
#include "engine/Runtime.hpp"
#include "game/board/DiceStatistics.hpp"
#include "game/board/GameSetting.hpp"
#include "game/text/Translation.hpp"

namespace quartet {
namespace {

// Works in whole tenths of a percent: a share of 1/6 gives 166.67, rounded to 167, shown as
// "16.7%". Each share is rounded alone, so the six need not add up to 100.0%.
std::string Percent(double share) {
    const int tenths = int(std::lround(share * 1000));
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + "%";
}

std::string SideLine(const std::string& colour, const DiceStatistics::Counts& counts) {
    std::string line = ColourName(colour, false) + ":";
    int throws = 0;
    for (int n : counts) {
        line += " " + std::to_string(n);
        throws += n;
    }
    return line + "  (" + std::to_string(throws) + ")";
}

}  // namespace

void DiceStatsView::Update() {
    const std::uint64_t frame = runtime().time().frameCount;
    // Hidden windows get no frames: a gap means the window has just been shown again.
    if (frame != lastFrame_ + 1) Refresh();
    lastFrame_ = frame;
}

void DiceStatsView::Refresh() {
    const DiceStatistics stats = DiceStatistics::Load(runtime().settings());
    const DiceStatistics::Counts total = stats.Total();
    const DiceStatistics::Test test = DiceStatistics::ChiSquare(total);
    for (std::size_t face = 0; face < 6; ++face) {
        // With no throws stored the share is 0, which avoids dividing by zero.
        const double share = test.throws ? double(total[face]) / test.throws : 0;
        if (faceTexts[face])
            faceTexts[face]->text = std::to_string(total[face]) + "\n" + Percent(share);
        if (engine::Object* bar = bars[face].get()) {
            // At the default full height of 1500 a share of 1/6 gives 250, the height of the
            // expected line. The floor of 4 keeps a face without throws visible.
            const float height = std::max(4.f, float(share) * fullBarHeight);
            bar->SetSize({bar->size().x, height});
            bar->SetLocalPosition({bar->localPosition().x, height / 2, 0});
        }
    }
    if (expectedLine)
        expectedLine->SetLocalPosition({expectedLine->localPosition().x, fullBarHeight / 6, 0});
    if (sidesText) {
        std::string lines = Tr("Faces 1 to 6, per side");
        // Going through GameSetting::colors fixes the order of the lines; a colour without stored
        // throws gets none.
        for (const std::string& colour : GameSetting::colors)
            if (auto it = stats.sides().find(colour); it != stats.sides().end())
                lines += "\n" + SideLine(colour, it->second);
        sidesText->text = lines;
    }
    if (verdictText) verdictText->text = DiceStatistics::Verdict(test);
}

}  // namespace quartet
