#pragma once
// The one seedable generator behind every random draw, so a seed replays a whole match.
#include <cstdint>

namespace engine {

class Random {
  public:
    explicit Random(std::uint64_t seed = 0x5eed) { Seed(seed); }
    void Seed(std::uint64_t seed) {
        state_ = seed;
        for (int i = 0; i < 4; ++i) Next();
    }
    /// Uniform integer in [min, maxExclusive); min when the range is empty.
    int Range(int min, int maxExclusive) {
        if (maxExclusive <= min) return min;
        const auto span = std::uint64_t(std::int64_t(maxExclusive) - min);
        return int(std::int64_t(min) + std::int64_t(Below(span)));
    }

  private:
    // splitmix64: small, fast and the same on every platform.
    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    std::uint64_t Below(std::uint64_t span) {
        const std::uint64_t limit = ~std::uint64_t(0) - (~std::uint64_t(0) % span);
        std::uint64_t value;
        do value = Next();
        while (value >= limit);
        return value % span;
    }
    std::uint64_t state_ = 0;
};

}  // namespace engine
