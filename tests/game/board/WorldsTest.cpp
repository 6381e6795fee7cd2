// Worlds share nothing: matches run side by side on one thread, frame by frame, play
// exactly as each plays alone.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "harness/MatchRunner.hpp"
#include "engine/Log.hpp"

namespace {

using quartet::MatchSetup;
using quartet::MatchWorld;

MatchSetup MakeSetup(std::uint64_t seed, int players, int mode) {
    MatchSetup setup;
    setup.seed = seed;
    setup.players = players;
    setup.mode = mode;
    return setup;
}

// Every event of the match and its result line.
struct Played {
    std::vector<nlohmann::ordered_json> events;
    std::string line;
    // Compares the events in order and the result line, so a difference in a single event makes
    // two matches unequal.
    friend bool operator==(const Played&, const Played&) = default;
};

Played Of(const MatchWorld& world) {
    return {world.Recorder().events, world.Result().Line()};
}

// Frame returns false once the match has nothing more to play, and the result is read only then.
Played Alone(const MatchSetup& setup) {
    MatchWorld world(setup, {}, true);
    while (world.Frame()) {
    }
    return Of(world);
}

// Gives each world one frame per round until a whole round passes in which none of them advanced.
// A shorter match may end first and is then simply asked again.
std::vector<Played> Interleaved(const std::vector<MatchSetup>& setups) {
    std::vector<std::unique_ptr<MatchWorld>> worlds;
    for (const auto& setup : setups)
        worlds.push_back(std::make_unique<MatchWorld>(setup, nullptr, true));
    for (bool any = true; any;) {
        any = false;
        // Frame stands on the left of the or on purpose. The other way round, the first world to
        // advance would short-circuit the rest of the round, and the worlds would run one after
        // another instead of interleaved.
        for (auto& world : worlds) any = world->Frame() || any;
    }
    std::vector<Played> played;
    for (const auto& world : worlds) played.push_back(Of(*world));
    return played;
}

TEST(Worlds, TwoMatchesOfOneSeedInterleavedPlayAsEachAlone) {
    engine::Logger::SetStderrLevel(engine::LogLevel::Error);
    struct Case {
        std::uint64_t seed;
        int players;
        int mode;
    };
    for (const Case c : {Case{7, 4, 0}, Case{11, 2, 1}}) {
        SCOPED_TRACE(c.seed);
        const MatchSetup setup = MakeSetup(c.seed, c.players, c.mode);
        const Played alone = Alone(setup);
        // Two empty recordings would compare equal and prove nothing.
        ASSERT_FALSE(alone.events.empty());
        const auto both = Interleaved({setup, setup});
        EXPECT_EQ(both[0], alone);
        EXPECT_EQ(both[1], alone);
    }
}

TEST(Worlds, MatchesOfDifferentSetupsSideBySideDoNotReachIntoEachOther) {
    // Seed, player count and mode all differ, so state leaking from one world to the other has a
    // chance to show.
    const MatchSetup a = MakeSetup(3, 4, 0), b = MakeSetup(5, 3, 1);
    const auto both = Interleaved({a, b});
    EXPECT_EQ(both[0], Alone(a));
    EXPECT_EQ(both[1], Alone(b));
}

}  // namespace
