// Frame time of a four-player match screen drawn at 540 x 960 without a display.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <iostream>

#include "SyntheticMatch.hpp"
#include "engine/Graphics.hpp"
#include "engine/sdl/FrontEnd.hpp"
#include "game/art/GameArt.hpp"

namespace {

// Moves the pawns a little every frame, as walks and captures do in a match.
void Animate(engine::Runtime& runtime, int frame) {
    int i = 0;
    for (engine::Object* pawn : runtime.FindAllWithTag("Red")) {
        if (!pawn->GetComponent<engine::Image>() || pawn->name() != "piece") continue;
        engine::Vec3 p = pawn->localPosition();
        p.x += std::sin(float(frame + i++) * 0.1f) * 3;
        pawn->SetLocalPosition(p);
    }
}

void BM_MatchFrame(benchmark::State& state) {
    engine::Runtime runtime;
    engine::sdl::FrontEnd frontEnd(runtime, {.width = int(state.range(0)),
                                             .height = int(state.range(1)),
                                             .headless = true,
                                             .audio = false,
                                             .pace = false,
                                             .software = state.range(2) != 0,
                                             .art = quartet::art::GameArt()});
    const int objects = bench::BuildSyntheticMatch(runtime);
    frontEnd.Step();  // first frame makes the text pictures
    int frame = 0;
    const bool whole = state.range(3) != 0;
    for (auto _ : state) {
        Animate(runtime, frame++);
        if (whole) frontEnd.renderer().Invalidate();
        frontEnd.Step();
    }
    const auto s = frontEnd.FrameTimes();
    state.counters["objects"] = objects;
    state.counters["p50_ms"] = s.p50;
    state.counters["p99_ms"] = s.p99;
    state.counters["max_ms"] = s.max;
    if (const char* shot = std::getenv("QUARTET_BENCH_SCREENSHOT")) frontEnd.SaveScreenshot(shot);
}
// Arguments: window width, height, 1 for SDL's software renderer instead of OpenGL, and 1
// to draw every frame whole (as after a scene change) instead of only what moved.
BENCHMARK(BM_MatchFrame)
    ->Args({540, 960, 0, 0})
    ->Args({540, 960, 0, 1})
    ->Args({1080, 1920, 0, 0})
    ->Args({540, 960, 1, 0})
    ->Args({540, 960, 1, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
