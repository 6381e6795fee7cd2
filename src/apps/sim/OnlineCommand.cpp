#include "apps/sim/OnlineCommand.hpp"

#include <algorithm>
#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <ostream>
#include <random>

#include "apps/sim/OnlineDevice.hpp"
#include "engine/Log.hpp"
#include "engine/Runtime.hpp"
#include "game/board/DiceController.hpp"
#include "game/board/GameController.hpp"
#include "game/board/GameSetting.hpp"
#include "services/OnlineServices.hpp"

namespace quartet {
namespace {

using Json = nlohmann::ordered_json;
using WallClock = std::chrono::steady_clock;

std::optional<services::ConnectionOptions> ParseServer(std::string url) {
    for (const char* scheme : {"ws://", "http://"})
        if (url.starts_with(scheme)) url = url.substr(std::string(scheme).size());
    if (auto slash = url.find('/'); slash != std::string::npos) url.resize(slash);
    const auto colon = url.rfind(':');
    if (colon == std::string::npos || colon == 0) return std::nullopt;
    services::ConnectionOptions options;
    options.host = url.substr(0, colon);
    try {
        const int port = std::stoi(url.substr(colon + 1));
        if (port <= 0 || port > 65535) return std::nullopt;
        options.port = static_cast<unsigned short>(port);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return options;
}

// Where the sides sit: the creator takes yellow, the others face it.
std::vector<std::string> SeatColours(int players) {
    std::vector<std::string> colours{"yellow"};
    for (const auto& c : GameSetting::GetOpponents("yellow", players)) colours.push_back(c);
    return colours;
}

double Percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const auto at = std::size_t(p * double(values.size() - 1) + 0.5);
    return values[std::min(at, values.size() - 1)];
}

struct Totals {
    int done = 0, desyncs = 0, stuck = 0, refused = 0;
    std::vector<double> replayMs;
};

// One match: its devices, from sign-in to the last device's end.
class SimMatch {
  public:
    SimMatch(const OnlineOptions& options, const services::ConnectionOptions& server, int index,
             const std::string& runTag, std::mt19937_64& random)
        : options_(options), index_(index), random_(random) {
        OnlineDeviceSetup setup;
        setup.roomId = "sim-" + runTag + "-" + std::to_string(index);
        setup.rule = options.rule;
        setup.frameSeconds = options.frameSeconds;
        const auto colours = SeatColours(options.players);
        for (const auto& c : colours) setup.seats.push_back(OnlineSeat{c, "", ""});
        for (std::size_t i = 0; i < colours.size(); ++i) {
            OnlineDeviceSetup mine = setup;
            mine.myColor = colours[i];
            mine.seed = options.seed * 1000003 + std::uint64_t(index) * 4 + i;
            auto device = std::make_unique<OnlineDevice>(mine, [&](engine::Runtime& rt) {
                services_.push_back(
                    services::MakeRemoteServices(server, rt.mainThread(), rt.network(), {}));
                return WorldServices::Online("", services_.back());
            });
            device->onThrow = [this, i](const std::string& side, bool transferred) {
                OnThrow(i, side, transferred);
            };
            devices_.push_back(std::move(device));
        }
        for (std::size_t i = 0; i < devices_.size(); ++i) SignIn(i);
    }

    // Runs every device one frame; true once the match has finished (ended or stuck).
    bool Step(Totals& totals, std::ostream& out) {
        for (auto& device : devices_)
            if (!device->Ended()) device->Frame();
        if (phase_ == Phase::Playing) {
            const bool ended = std::all_of(devices_.begin(), devices_.end(),
                                           [](const auto& d) { return d->Ended(); });
            // Game time races ahead of the network on the virtual clock, so a match is stuck
            // only when no device of it has thrown for a while of real time.
            const bool stalled = WallClock::now() - lastThrow_ >
                                 std::chrono::duration<double>(options_.stallSeconds);
            if (ended || stalled) return Finish(totals, out, !ended);
        }
        if (phase_ == Phase::Failed) return Finish(totals, out, true);
        return false;
    }

  private:
    enum class Phase { SigningIn, Creating, Playing, Failed };

    void SignIn(std::size_t i) {
        services_[i].auth->SignInAnonymously([this, i](services::Result<services::AuthUser> r) {
            if (!r.Ok()) {
                error_ = "sign-in failed: " + r.error->message;
                phase_ = Phase::Failed;
                return;
            }
            devices_[i]->Game().authentication.user = r.value;
            for (auto& device : devices_) {
                OnlineSeat& seat = device->Setup().seats[i];
                seat.uid = r.value.uid;
                seat.name = "Guest-" + r.value.uid.substr(0, 4);
            }
            if (++signedIn_ == devices_.size()) CreateRoom();
        });
    }

    void CreateRoom() {
        phase_ = Phase::Creating;
        CreateRoomDocuments(*services_[0].database, devices_[0]->Setup(),
                            [this](services::Status status) {
                                if (status) {
                                    error_ = "room creation failed: " + status->message;
                                    phase_ = Phase::Failed;
                                    return;
                                }
                                for (auto& device : devices_) device->Open();
                                phase_ = Phase::Playing;
                            });
    }

    void OnThrow(std::size_t device, const std::string& side, bool transferred) {
        // A transferred throw is played by every device itself, not replayed.
        lastThrow_ = WallClock::now();
        if (transferred) return;
        const std::size_t k = seen_[{device, side}]++;
        const auto now = WallClock::now();
        if (side == devices_[device]->Setup().myColor) {
            written_[side].push_back(now);
            if (std::bernoulli_distribution(options_.dropRate)(random_)) {
                services_[device].connection->DropConnection();
                ++drops_;
            }
        } else if (k < written_[side].size()) {
            replayMs_.push_back(
                std::chrono::duration<double, std::milli>(now - written_[side][k]).count());
        }
    }

    bool Finish(Totals& totals, std::ostream& out, bool stuck) {
        const std::string board = devices_[0]->FinalBoard();
        bool identical = !stuck;
        for (const auto& device : devices_) identical = identical && device->FinalBoard() == board;
        Json line;
        line["match"] = index_;
        line["room"] = devices_[0]->Setup().roomId;
        line["players"] = options_.players;
        line["ranking"] = devices_[0]->Game().gameSetting.rankingList;
        line["throws"] = devices_[0]->Recorder().throws;
        line["identical"] = identical;
        line["stuck"] = stuck;
        line["drops"] = drops_;
        if (!error_.empty()) line["error"] = error_;
        if (stuck) line["devices"] = DeviceStates();
        out << line.dump() << '\n' << std::flush;
        ++totals.done;
        if (!error_.empty())
            ++totals.refused;
        else if (stuck)
            ++totals.stuck;
        else if (!identical)
            ++totals.desyncs;
        totals.replayMs.insert(totals.replayMs.end(), replayMs_.begin(), replayMs_.end());
        return true;
    }

    // Where each device waits: its turn and, per side, the entries applied and delivered.
    Json DeviceStates() {
        Json states = Json::array();
        for (auto& device : devices_) {
            Json state;
            GameState& game = device->Game();
            state["me"] = device->Setup().myColor;
            state["ended"] = device->Ended();
            state["turn"] = game.diceController.turn;
            GameController* gc = FindGameController(device->Runtime());
            for (const auto& seat : device->Setup().seats) {
                DiceController* dice = gc ? gc->GetDice(seat.color) : nullptr;
                if (!dice) continue;
                const auto& applied = dice->AppliedPlayData();
                const auto& delivered = dice->currentPlayData;
                auto size = [](const auto& list) { return list ? list->size() : 0; };
                state["sides"][seat.color] = {
                    {"outcome", dice->outcome},
                    {"throws", {size(applied.DiceVals), size(delivered.DiceVals)}},
                    {"moves", {size(applied.PieceVals), size(delivered.PieceVals)}},
                    {"own", {dice->diceOutcomes.size(), dice->pieceVals.size()}}};
            }
            states.push_back(std::move(state));
        }
        return states;
    }

    const OnlineOptions& options_;
    int index_;
    std::mt19937_64& random_;
    std::vector<services::OnlineServices> services_;
    std::vector<std::unique_ptr<OnlineDevice>> devices_;
    Phase phase_ = Phase::SigningIn;
    std::size_t signedIn_ = 0;
    std::string error_;
    int drops_ = 0;
    std::map<std::pair<std::size_t, std::string>, std::size_t> seen_;
    std::map<std::string, std::vector<WallClock::time_point>> written_;
    std::vector<double> replayMs_;
    WallClock::time_point lastThrow_ = WallClock::now();
};

}  // namespace

void AddOnlineOptions(CLI::App& cmd, OnlineOptions& options) {
    cmd.add_option("--server", options.server, "the service, host:port (ws:// optional)")
        ->required();
    cmd.add_option("--matches", options.matches, "matches to play")->check(CLI::PositiveNumber);
    cmd.add_option("--players", options.players, "sides per match")->check(CLI::Range(2, 4));
    cmd.add_option("--concurrency", options.concurrency, "matches played at once")
        ->check(CLI::PositiveNumber);
    cmd.add_option("--seed", options.seed, "seed of the first match");
    cmd.add_option("--frame-seconds", options.frameSeconds,
                   "game time of one frame of each device (default 1/60)")
        ->check(CLI::Range(0.001, 0.2));
    cmd.add_option("--stall-seconds", options.stallSeconds,
                   "a match in which no device throws for this long (real time) is stuck")
        ->check(CLI::PositiveNumber);
    cmd.add_option("--drop-rate", options.dropRate,
                   "chance per throw that the thrower's connection drops")
        ->check(CLI::Range(0.0, 1.0));
    const std::map<std::string, int> rules{{"classic", 0}, {"prison", 1}};
    cmd.add_option("--rule", options.rule, "classic or prison")
        ->transform(CLI::CheckedTransformer(rules, CLI::ignore_case));
}

int RunOnlineCommand(const OnlineOptions& options, std::ostream& out, std::ostream& err) {
    const auto server = ParseServer(options.server);
    if (!server) {
        err << "--server: expected host:port, got \"" << options.server << "\"\n";
        return 2;
    }
    // A match's own log lines (thousands of devices) would drown the figures.
    engine::Logger::SetStderrLevel(engine::LogLevel::Error);
    std::mt19937_64 random(options.seed);
    const std::string runTag =
        std::to_string(options.seed) + "-" + std::to_string(std::random_device{}() % 1000000);
    Totals totals;
    std::deque<std::unique_ptr<SimMatch>> active;
    int started = 0;
    const auto begin = WallClock::now();
    while (totals.done < options.matches) {
        while (started < options.matches && int(active.size()) < options.concurrency)
            active.push_back(
                std::make_unique<SimMatch>(options, *server, started++, runTag, random));
        std::erase_if(active, [&](auto& match) { return match->Step(totals, out); });
    }
    const double seconds = std::chrono::duration<double>(WallClock::now() - begin).count();
    Json summary;
    summary["summary"] = true;
    summary["matches"] = totals.done;
    summary["seconds"] = seconds;
    summary["matchesPerSecond"] = seconds > 0 ? totals.done / seconds : 0;
    summary["throwToReplayMs"] = {{"p50", Percentile(totals.replayMs, 0.5)},
                                  {"p99", Percentile(totals.replayMs, 0.99)},
                                  {"samples", totals.replayMs.size()}};
    summary["desyncs"] = totals.desyncs;
    summary["stuck"] = totals.stuck;
    summary["failed"] = totals.refused;
    out << summary.dump() << '\n';
    return totals.desyncs + totals.stuck + totals.refused > 0 ? 1 : 0;
}

}  // namespace quartet
