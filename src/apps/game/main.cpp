// quartet: the game. Starts in the sign-in scene, or straight in a match with --play.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "AutoOnline.hpp"
#include "AutoSignIn.hpp"
#include "DeviceServices.hpp"
#include "GameWorld.hpp"
#include "Language.hpp"
#include "LaunchOptions.hpp"
#include "QuickStart.hpp"
#include "base/DataDirectory.hpp"
#include "base/DataFiles.hpp"
#include "engine/Log.hpp"
#include "engine/Runtime.hpp"
#include "engine/sdl/FrontEnd.hpp"
#include "game/art/GameArt.hpp"
#include "game/GameState.hpp"
#include "game/StoreController.hpp"
#include "game/scenes/GameScene.hpp"
#include "game/scenes/HomeScene.hpp"
#include "game/scenes/IntroScene.hpp"
#include "game/scenes/MatchButtons.hpp"

namespace {

using quartet::app::LaunchOptions;

// How long a headless run keeps going after its match has ended, in wall time: under
// --fast the game clock races, and the match's last writes (the result, the room's
// deletion) still need their round trips.
constexpr auto kAfterMatch = std::chrono::seconds(6);
// Under --fast, the wall time between two drawn frames.
constexpr auto kDrawInterval = std::chrono::milliseconds(15);
// Exit status when another copy of the game holds the data directory.
constexpr int kAlreadyRunning = 3;
// The run asked for what it may not do (an online match without the coins for it).
constexpr int kRefused = 2;

// The data directory of this copy of the game: its settings, and the lock that keeps a
// second copy from writing them too.
struct DataPlace {
    engine::SettingsStore settings;
    std::optional<base::DataDirectoryLock> lock;
};

// None when another copy of the game runs on the same data directory (said on stderr).
std::optional<DataPlace> OpenDataDirectory() {
    const auto dir = base::DataDirectory();
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        engine::LogError("cannot create " + dir.string() + ": " + ec.message() +
                         "; settings are not kept");
        return DataPlace{};
    }
    std::string error;
    auto lock = base::DataDirectoryLock::Acquire(dir, error);
    if (!lock && error.starts_with("another copy")) {
        std::fprintf(stderr, "Quartet is already running: %s\n", error.c_str());
        return std::nullopt;
    }
    if (!lock) engine::LogError(error);
    engine::Logger::OpenFile(dir / "quartet.log");
    return DataPlace{engine::SettingsStore(dir / "settings.json"), std::move(lock)};
}

std::unique_ptr<engine::Clock> MakeClock(bool fast) {
    if (fast) return std::make_unique<engine::VirtualClock>();
    return std::make_unique<engine::RealClock>();
}

// False when the shipped board cannot be read (the reason is logged).
bool RegisterScenes(engine::Runtime& runtime, bool autoplay,
                    const std::optional<std::string>& signIn,
                    std::shared_ptr<quartet::app::OnlineRequest> online) {
    runtime.RegisterScene("Intro", [signIn](engine::Runtime& r) {
        quartet::BuildIntroScene(r);
        if (signIn) quartet::app::AddAutoSignIn(r, *signIn);
    });
    runtime.RegisterScene("Home", [online](engine::Runtime& r) {
        quartet::BuildHomeScene(r);
        if (online) quartet::app::AddAutoOnline(r, online);
    });
    quartet::GameSceneOptions options;
    // The shipped board beside the installed program, then along $XDG_DATA_DIRS.
    options.boardPath = base::DataPath("boards/classic.json").string();
    options.afterBuild = [autoplay](engine::Runtime& r) {
        quartet::AddMatchButtons(r);
        if (autoplay) quartet::app::AddAutoplayer(r);
    };
    return quartet::RegisterGameScene(runtime, std::move(options));
}

bool IsOnline(const std::string& mode) {
    return mode == "random" || mode == "friends";
}

// None when the run starts no online match and opens no invitation.
std::shared_ptr<quartet::app::OnlineRequest> OnlineRequestOf(const LaunchOptions& options) {
    const bool online = options.play && IsOnline(*options.play);
    if (!online && !options.openChallenge && !options.openFriends) return nullptr;
    auto request = std::make_shared<quartet::app::OnlineRequest>();
    if (online) request->play = *options.play;
    request->players = options.players;
    request->invite = options.invite;
    request->openChallenge = options.openChallenge;
    request->openFriends = options.openFriends;
    return request;
}

int Run(const LaunchOptions& options) {
    engine::Logger::SetLevel(options.debugLog ? engine::LogLevel::Debug : engine::LogLevel::Log);
    engine::Logger::SetStderrLevel(options.verbose ? engine::LogLevel::Debug
                                                   : engine::LogLevel::Error);
    auto data = OpenDataDirectory();
    if (!data) return kAlreadyRunning;
    quartet::app::ChooseLanguage(data->settings);
    engine::Runtime runtime(MakeClock(options.fast), std::move(data->settings));
    runtime.random().Seed(options.seed.value_or(
        std::uint64_t(std::chrono::steady_clock::now().time_since_epoch().count())));
    // The services are handed over before any scene exists: the sign-in scene's first
    // frame already finds the service reachable when it answers.
    if (!quartet::app::StartServices(runtime,
                                     quartet::app::ChooseServer(options.server, runtime.settings()),
                                     options.caFile))
        return 2;
    const auto& flags = quartet::GameState::Of(runtime).gameController;
    if (options.play && IsOnline(*options.play)) {
        const int coins = quartet::StoreController::StoredCoins(runtime.settings());
        if (coins < quartet::StoreController::ONLINE_MATCH_COINS) {
            std::fprintf(stderr,
                         "Not enough coins to play online: %d, and a new online match costs %d.\n"
                         "Watch a video on the home screen to get coins.\n",
                         coins, quartet::StoreController::ONLINE_MATCH_COINS);
            return kRefused;
        }
    }
    const auto online = OnlineRequestOf(options);
    if (!RegisterScenes(runtime, options.autoplay, options.signIn, online)) return 1;

    engine::sdl::FrontEndOptions frontOptions;
    frontOptions.headless = options.headless;
    frontOptions.pace = !options.fast;
    frontOptions.art = quartet::art::GameArt();
    engine::sdl::FrontEnd front(runtime, frontOptions);

    if (options.play && !IsOnline(*options.play)) {
        runtime.LoadSceneNow("Home");
        const std::string colour =
            options.colour.value_or(options.play == "computer" ? "yellow" : "");
        if (!quartet::app::StartFromHome(runtime, *options.play, options.players, colour)) return 1;
    } else if (options.open) {
        runtime.LoadSceneNow("Home");
    } else {
        runtime.LoadSceneNow("Intro");
    }
    if (options.open) {
        runtime.Frame();  // the match scene, if one was asked for, is built at the frame's end
        runtime.Frame();
        if (!quartet::app::OpenWindow(runtime, *options.open)) return 1;
    }

    int status = 0;
    // Without a window nobody can close the program: unless it waits for a screenshot, it
    // ends a few seconds after the match it shows has ended (the ranking is up by then).
    bool matchSeen = false;
    std::optional<std::chrono::steady_clock::time_point> matchEndedAt;
    auto keepGoing = [&] {
        if (online && online->refused) return false;
        if (options.screenshot) return runtime.time().time < options.after;
        if (!front.headless()) return true;
        const auto now = std::chrono::steady_clock::now();
        if (flags.onGame) matchSeen = true;
        if (matchSeen && !flags.onGame && !matchEndedAt) matchEndedAt = now;
        return !matchEndedAt || now - *matchEndedAt < kAfterMatch;
    };
    front.Run([&] {
        // Fast: the game runs frames between drawn ones, drawing about 60 times a second.
        const auto drawDue = std::chrono::steady_clock::now() + kDrawInterval;
        while (options.fast && keepGoing() && std::chrono::steady_clock::now() < drawDue)
            runtime.Frame();
        return keepGoing();
    });
    if (options.screenshot && runtime.time().time >= options.after) {
        front.Draw();
        if (!front.SaveScreenshot(*options.screenshot)) status = 1;
    }
    if (options.frameStats) std::printf("%s\n", front.FrameTimes().ToString().c_str());
    if (online && online->refused) return kRefused;
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    int exitCode = 0;
    const auto options = quartet::app::ParseLaunchOptions(argc, argv, exitCode);
    if (!options) return exitCode;
    if (options->deliverNotifications) {
        quartet::app::ChooseDesktopLanguage();
        return quartet::app::DeliverNotifications();
    }
    return Run(*options);
}
