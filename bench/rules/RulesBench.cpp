// Speed of the rules on their own: a bare loop of throws as the floor, one throw with its legal
// moves and its move from mid-game positions, and whole four-side computer matches, whose cost
// per throw is set beside the floor measured in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <stdexcept>
#include <vector>

#include "engine/Random.hpp"
#include "harness/ModelMatch.hpp"
#include "rules/ComputerPlayer.hpp"
#include "rules/Rules.hpp"

namespace {

using namespace quartet::rules;

const Board& Classic() {
    static const Board board = [] {
        std::string error;
        auto data = quartet::BoardData::Load(quartet::BoardData::DefaultPath(), error);
        auto built = data ? Board::From(*data, error) : std::nullopt;
        if (!built) throw std::runtime_error("the shipped board: " + error);
        return *built;
    }();
    return board;
}

Position FourSides() {
    return Position::Start(Classic(), {true, true, true, true}, Rule::Classic);
}

// The least a throw can cost: draw it, take the first piece that may move, apply it. A match
// that ends starts again.
class BareLoop {
  public:
    explicit BareLoop(std::uint64_t seed) : random_(seed), p_(FourSides()) {}
    void Throw() {
        if (p_.Over()) p_ = FourSides();
        const Color side = *p_.turn;
        if (p_.Side(side).held == 0) AcceptThrow(p_, side, random_.Range(1, 7));
        const std::vector<int> movable = MovablePieces(p_, Classic(), side);
        if (movable.empty())
            benchmark::DoNotOptimize(SettleUnusable(p_, Classic(), side));
        else
            benchmark::DoNotOptimize(Play(p_, Classic(), movable.front()));
    }

  private:
    engine::Random random_;
    Position p_;
};

void BM_BareRulesLoop(benchmark::State& state) {
    BareLoop loop(1);
    for (auto _ : state) loop.Throw();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareRulesLoop)->Unit(benchmark::kNanosecond);

// Positions between throws, taken from computer matches every few throws.
std::vector<Position> MidGamePositions() {
    std::vector<Position> positions;
    for (std::uint64_t seed = 1; seed <= 8; ++seed) {
        engine::Random random(seed);
        Position p = FourSides();
        for (int throws = 1; throws <= 400 && !p.Over(); ++throws) {
            const Color side = *p.turn;
            if (p.Side(side).held == 0) AcceptThrow(p, side, random.Range(1, 7));
            if (const auto piece = AutoPiece(p, Classic(), side, true))
                Play(p, Classic(), *piece);
            else
                SettleUnusable(p, Classic(), side);
            if (throws % 25 == 0 && p.turn && p.Side(*p.turn).held == 0) positions.push_back(p);
        }
    }
    return positions;
}

void BM_LegalMovesAndPlay(benchmark::State& state) {
    const std::vector<Position> positions = MidGamePositions();
    std::size_t next = 0;
    int value = 0;
    for (auto _ : state) {
        Position p = positions[next];
        next = (next + 1) % positions.size();
        value = value % 6 + 1;
        const Color side = *p.turn;
        AcceptThrow(p, side, value);
        const std::vector<int> movable = MovablePieces(p, Classic(), side);
        benchmark::DoNotOptimize(movable.empty() ? SettleUnusable(p, Classic(), side)
                                                 : Play(p, Classic(), movable.front()));
        benchmark::DoNotOptimize(p);
    }
    state.counters["positions"] = double(positions.size());
}
BENCHMARK(BM_LegalMovesAndPlay)->Unit(benchmark::kNanosecond);

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Whole matches as quartet-sim play runs them on the rules: four sides, red a person choosing
// as the computer would, the others the computer. After them the bare loop runs as many
// throws, so that the cost per throw stands beside the floor of the same run.
void BM_ComputerMatch4(benchmark::State& state) {
    double gameSeconds = 0, matchWall = 0;
    long throws = 0;
    std::uint64_t seed = 1;
    for (auto _ : state) {
        quartet::MatchSetup setup;
        setup.players = 4;
        setup.seed = seed++;
        const auto start = std::chrono::steady_clock::now();
        const quartet::MatchResult result = quartet::PlayModelMatch(setup);
        matchWall += SecondsSince(start);
        if (result.stuck || result.boardRefused) state.SkipWithError("a match did not end");
        gameSeconds += result.gameSeconds;
        throws += result.throws;
    }
    BareLoop loop(seed);
    const auto start = std::chrono::steady_clock::now();
    for (long k = 0; k < throws; ++k) loop.Throw();
    const double bareWall = SecondsSince(start);
    state.counters["gameSecondsPerSecond"] =
        benchmark::Counter(gameSeconds, benchmark::Counter::kIsRate);
    state.counters["nsPerThrow"] = 1e9 * matchWall / double(throws);
    state.counters["bareNsPerThrow"] = 1e9 * bareWall / double(throws);
    state.counters["timesBareLoop"] = matchWall / bareWall;
}
BENCHMARK(BM_ComputerMatch4)->Unit(benchmark::kMicrosecond);

}  // namespace
