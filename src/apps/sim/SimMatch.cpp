#include "apps/sim/SimMatch.hpp"

#include <algorithm>
#include <cmath>
#include <deque>
#include <ostream>
#include <utility>

#include "engine/Runtime.hpp"
#include "game/online/records/PlayerInfo.hpp"
#include "harness/ModelOnlineDevice.hpp"
#include "harness/OnlineDevice.hpp"

namespace quartet {
namespace {

using Json = nlohmann::ordered_json;

// Takes its own copy because it sorts. The rank is rounded to the nearest index: five values at p
// = 0.5 give 0.5 * 4 + 0.5 = 2.5, cut to index 2, the middle one. No values give 0.
double Percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const auto at = std::size_t(p * double(values.size() - 1) + 0.5);
    return values[std::min(at, values.size() - 1)];
}

}  // namespace

void SimResults::Report(const Json& line, Outcome outcome, const ReplayTimes& replays,
                        PacedFrames paced) {
    std::lock_guard lock(mutex_);
    paced_.run += paced.run;
    paced_.late += paced.late;
    out_ << line.dump() << '\n' << std::flush;
    ++done_;
    desyncs_ += outcome == Outcome::Desync;
    stuck_ += outcome == Outcome::Stuck;
    failed_ += outcome == Outcome::Failed;
    replays_.throwMs.insert(replays_.throwMs.end(), replays.throwMs.begin(), replays.throwMs.end());
    replays_.moveMs.insert(replays_.moveMs.end(), replays.moveMs.begin(), replays.moveMs.end());
}

Json SimResults::Summary(double seconds) const {
    std::lock_guard lock(mutex_);
    Json summary;
    summary["summary"] = true;
    summary["matches"] = done_;
    summary["seconds"] = seconds;
    summary["matchesPerSecond"] = seconds > 0 ? done_ / seconds : 0;
    auto figures = [](const std::vector<double>& ms) {
        return Json{
            {"p50", Percentile(ms, 0.5)}, {"p99", Percentile(ms, 0.99)}, {"samples", ms.size()}};
    };
    summary["throwToReplayMs"] = figures(replays_.throwMs);
    summary["moveToReplayMs"] = figures(replays_.moveMs);
    // Frames that came a tick late: the driver could not keep every device at the pace.
    if (paced_.run > 0) summary["lateFrames"] = double(paced_.late) / double(paced_.run);
    summary["desyncs"] = desyncs_;
    summary["stuck"] = stuck_;
    summary["failed"] = failed_;
    return summary;
}

std::size_t SimResults::SampleBytes() const {
    std::lock_guard lock(mutex_);
    return (replays_.throwMs.capacity() + replays_.moveMs.capacity()) * sizeof(double);
}

bool SimResults::AnyFault() const {
    std::lock_guard lock(mutex_);
    return desyncs_ + stuck_ + failed_ > 0;
}

SimMatch::SimMatch(const OnlineOptions& options,
                   const std::vector<services::ConnectionOptions>& servers, int index,
                   const WatchDevice& watch, boost::asio::io_context* context)
    : options_(options), index_(index) {
    // Each match draws its drops from its own seed, whichever thread plays it.
    std::seed_seq seed{options.seed, std::uint64_t(index)};
    random_.seed(seed);
    OnlineDeviceSetup setup;
    setup.rule = options.rule;
    setup.frameSeconds = options.frameSeconds;
    const auto players = std::size_t(options.players);
    for (std::size_t i = 0; i < players; ++i) {
        OnlineDeviceSetup mine = setup;
        mine.seed = options.seed * 1000003 + std::uint64_t(index) * 4 + i;
        // The devices of one match spread over the servers, so that every match also
        // crosses between instances.
        const auto& server = servers[(std::size_t(index) * players + i) % servers.size()];
        const bool drawn = int(i) < options.drawnDevices;
        auto makeServices = [&](engine::Runtime& rt) {
            if (watch) watch(rt, i);
            // A device on the rules reads nothing once it plays, so it keeps no copies of
            // the documents for reads while offline.
            services::ConnectionOptions connection = server;
            connection.offlineCopies = drawn;
            services_.push_back(services::MakeRemoteServices(connection, rt.mainThread(),
                                                             rt.network(), {}, context));
            return WorldServices::Online("", services_.back());
        };
        std::unique_ptr<HeadlessDevice> device;
        if (drawn)
            device = std::make_unique<OnlineDevice>(mine, makeServices);
        else
            device = std::make_unique<ModelOnlineDevice>(mine, makeServices);
        device->onThrow = [this, i](const std::string& side, bool transferred) {
            OnThrow(i, side, transferred);
        };
        device->onWalkStep = [this, i] { OnWalkStep(i); };
        devices_.push_back(std::move(device));
    }
    lastFrame_.assign(devices_.size(), WallClock::now());
    reading_.assign(devices_.size(), false);
    walking_.assign(devices_.size(), "");
    pace_.resize(devices_.size());
    for (std::size_t i = 0; i < devices_.size(); ++i) SignIn(i);
}

void SimMatch::Frame(std::size_t device, std::optional<std::int64_t> tick) {
    devices_[device]->Frame();
    lastFrame_[device] = WallClock::now();
    if (phase_ == Phase::Joining) Join(device);
    if (createAgainAt_ && lastFrame_[device] >= *createAgainAt_) {
        createAgainAt_.reset();
        CreateRoom();
    }
    if (!tick) return;
    ++paced_.run;
    paced_.late += pace_[device].Ran(*tick);
}

std::size_t SimMatch::StepDue(WallClock::duration idlePoll, std::optional<std::int64_t> tick,
                              const std::function<void()>& between) {
    std::size_t frames = 0;
    for (std::size_t i = 0; i < devices_.size(); ++i) {
        HeadlessDevice& device = *devices_[i];
        if (device.Settled() || (tick && !pace_[i].Due(*tick))) continue;
        // A device that waits for another only moves on when the service delivers; the
        // slow poll is a safety net, not how it learns.
        const bool idle = device.Pending() == 0 && (!device.IsOpen() || device.WaitingForOthers());
        if (idle && WallClock::now() - lastFrame_[i] < idlePoll) {
            if (tick) pace_[i].Waited(*tick);
            continue;
        }
        Frame(i, tick);
        ++frames;
        between();
    }
    return frames;
}

void SimMatch::CatchUp(std::size_t device, int maxFrames, std::optional<std::int64_t> tick) {
    HeadlessDevice& d = *devices_.at(device);
    // Behind on one side while waiting for another's entry, frames would only pass time.
    for (int n = 0; n < maxFrames && !d.Settled() && (!tick || pace_[device].MayRunAhead(*tick)) &&
                    (d.Pending() > 0 || (d.Behind() && !d.WaitingForOthers()));
         ++n)
        Frame(device, tick);
}

bool SimMatch::Finished(SimResults& results) {
    // Game time races ahead of the network on the virtual clock, so a match is stuck only
    // when no device of it has thrown for a while of real time.
    const bool stalled =
        WallClock::now() - lastThrow_ > std::chrono::duration<double>(options_.stallSeconds);
    // `Fail` switches the phase, so the next test reports the match in this same call.
    if (phase_ != Phase::Playing && stalled) Fail("the room was not set up in time");
    if (phase_ == Phase::Failed) {
        // Passing true adds the state of each device to the line; the stored error still makes the
        // outcome Failed rather than Stuck.
        Report(results, true);
        return true;
    }
    if (phase_ != Phase::Playing) return false;
    // The boards are compared once the last medals have settled everywhere.
    const bool ended =
        std::all_of(devices_.begin(), devices_.end(), [](const auto& d) { return d->Settled(); });
    if (!ended && !stalled) return false;
    // If the boards settle just as the stall limit passes, the match counts as ended, not as
    // stuck.
    Report(results, !ended);
    return true;
}

void SimMatch::Fail(const std::string& error) {
    // Keeps the first error, since later callbacks of a broken setup may fail as a consequence of
    // it.
    if (phase_ == Phase::Failed) return;
    error_ = error;
    phase_ = Phase::Failed;
}

void SimMatch::SignIn(std::size_t i) {
    devices_[i]->SignIn([this, i](const std::string& error) {
        if (!error.empty()) return Fail(error);
        // The invited look for the room among their own, as their home screens do.
        if (i > 0) devices_[i]->ListRooms();
        // Sign-ins may finish in any order; the one that completes the count creates the room,
        // when every friend entry can be filled in.
        if (++signedIn_ == devices_.size()) CreateRoom();
    });
}

void SimMatch::CreateRoom() {
    phase_ = Phase::Creating;
    std::deque<game::online::PlayerInfo> friends;
    for (std::size_t i = 1; i < devices_.size(); ++i) friends.push_back(devices_[i]->AsFriend());
    devices_[0]->CreateRoom(std::move(friends), [this](bool made) {
        // As a player taps again after the failure toast, until the set-up time runs out.
        if (!made) {
            createAgainAt_ = WallClock::now() + std::chrono::seconds(1);
            return;
        }
        roomId_ = devices_[0]->RoomId();
        phase_ = Phase::Joining;
        for (std::size_t i = 1; i < devices_.size(); ++i) Join(i);
    });
}

void SimMatch::Join(std::size_t device) {
    if (device == 0 || reading_[device] || !devices_[device]->Lists(roomId_)) return;
    reading_[device] = true;
    devices_[device]->ReadRoom(roomId_, [this](bool ready) {
        if (!ready) return Fail("the room could not be read back");
        if (++joined_ + 1 < devices_.size()) return;
        // Every side opens at once, before anyone has played, so that the course of a match
        // follows from its seeds alone.
        for (auto& d : devices_)
            if (!d->Open()) return Fail("the match could not be opened");
        lastThrow_ = WallClock::now();
        phase_ = Phase::Playing;
    });
}

void SimMatch::OnThrow(std::size_t device, const std::string& side, bool transferred) {
    lastThrow_ = WallClock::now();
    // A transferred throw is played by every device itself, not replayed; a piece moved
    // with it is the imprisoner's, in its list of moves.
    walking_[device] = side;
    if (transferred) return;
    Seen(seen_, written_, replays_.throwMs, device, side);
    if (side == devices_[device]->MyColor() &&
        std::bernoulli_distribution(options_.dropRate)(random_)) {
        services_[device].connection->DropConnection();
        ++drops_;
    }
}

void SimMatch::OnWalkStep(std::size_t device) {
    const std::string side = std::exchange(walking_[device], "");
    if (!side.empty()) Seen(movesSeen_, movesWritten_, replays_.moveMs, device, side);
}

void SimMatch::Seen(std::map<std::pair<std::size_t, std::string>, std::size_t>& seen,
                    std::map<std::string, std::vector<WallClock::time_point>>& written,
                    std::vector<double>& replayMs, std::size_t device, const std::string& side) {
    const std::size_t k = seen[{device, side}]++;
    const auto now = WallClock::now();
    if (side == devices_[device]->MyColor())
        written[side].push_back(now);
    else if (k < written[side].size())
        replayMs.push_back(
            std::chrono::duration<double, std::milli>(now - written[side][k]).count());
}

void SimMatch::Report(SimResults& results, bool stuck) {
    const std::string board = devices_[0]->FinalBoard();
    bool identical = !stuck;
    for (const auto& device : devices_) identical = identical && device->FinalBoard() == board;
    Json line;
    line["match"] = index_;
    line["room"] = roomId_;
    line["players"] = options_.players;
    line["ranking"] = devices_[0]->Game().gameSetting.rankingList;
    line["throws"] = devices_[0]->Throws();
    double gameSeconds = 0;
    for (const auto& device : devices_)
        gameSeconds = std::max(gameSeconds, device->Runtime().time().time);
    line["gameSeconds"] = std::round(gameSeconds * 1000) / 1000;
    line["identical"] = identical;
    line["stuck"] = stuck;
    line["drops"] = drops_;
    if (!error_.empty()) line["error"] = error_;
    if (stuck) line["devices"] = DeviceStates();
    if (!stuck && !identical) line["boards"] = Boards();
    using Outcome = SimResults::Outcome;
    const Outcome outcome = !error_.empty() ? Outcome::Failed
                            : stuck         ? Outcome::Stuck
                            : identical     ? Outcome::Identical
                                            : Outcome::Desync;
    results.Report(line, outcome, replays_, paced_);
}

// Every device's final board, to see where they part.
Json SimMatch::Boards() const {
    // Keyed by the colour each device plays. Each board is parsed so that it nests as JSON rather
    // than as a quoted string.
    Json boards = Json::object();
    for (const auto& device : devices_)
        boards[device->MyColor()] = Json::parse(device->FinalBoard());
    return boards;
}

// Where each device waits: its turn and, per side, the entries applied and delivered.
Json SimMatch::DeviceStates() const {
    Json states = Json::array();
    for (const auto& device : devices_) states.push_back(device->State());
    return states;
}

}  // namespace quartet
