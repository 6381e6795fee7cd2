// Devices of one online match, each a world of its own on shared in-memory services: every
// device replays the others' recorded throws and moves and ends with the same board.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "MemoryRoom.hpp"
#include "engine/Log.hpp"
#include "engine/Runtime.hpp"
#include "engine/Widgets.hpp"
#include "game/board/DiceController.hpp"
#include "game/board/GameController.hpp"
#include "game/board/PieceController.hpp"
#include "game/board/ProfileController.hpp"
#include "game/board/SquareController.hpp"
#include "game/home/Toast.hpp"
#include "game/online/OnlineSide.hpp"
#include "game/online/PlayLists.hpp"
#include "game/online/RoomTurns.hpp"
#include "harness/OnlineDevice.hpp"
#include "services/InMemoryBackend.hpp"
#include "services/InMemoryDocumentDatabase.hpp"
#include "support/ErrorLog.hpp"

namespace {

using quartet::OnlineDevice;
using quartet::OnlineDeviceSetup;

// Seat order matters, because devices are indexed by it: seat 0 is yellow with two or three
// players and red with four. A count other than 2 or 3 gets all four colors.
std::vector<std::string> SeatColors(int players) {
    if (players == 2) return {"yellow", "red"};
    if (players == 3) return {"yellow", "red", "green"};
    return {"red", "green", "yellow", "blue"};
}

// `devices[i]` plays `room.seats[i]`, and tests index both on that basis. `backend` is declared
// first, so it is built before the devices and its pointer here is released after they are
// destroyed.
struct Match {
    std::shared_ptr<services::InMemoryBackend> backend =
        std::make_shared<services::InMemoryBackend>();
    memoryroom::Room room;
    std::vector<std::unique_ptr<OnlineDevice>> devices;

    // Every device reads the room back first; `openLate`: the last one opens the match after
    // the others have played that long.
    Match(int players, int rule, std::uint64_t seed, double openLate = 0) {
        // The id follows from the seed: seed 11 gives "room11", which one test below spells out by
        // hand.
        room.id = "room" + std::to_string(seed);
        for (const auto& color : SeatColors(players))
            room.seats.push_back(memoryroom::Seat{color, "uid-" + color, "P" + color});
        // Gives each device its own seed: match seed 4 with four seats yields 40 to 43. With at
        // most four seats, two matches of different seeds share no device seed.
        for (std::size_t i = 0; i < room.seats.size(); ++i)
            devices.push_back(
                memoryroom::DeviceOn(backend, OnlineDeviceSetup{rule, seed * 10 + i}));
        // The room is laid out through the first device before any device is made ready, since
        // each one then reads it back.
        memoryroom::LayOutThrough(*devices[0], room);
        for (std::size_t i = 0; i < devices.size(); ++i)
            EXPECT_TRUE(memoryroom::Ready(*devices[i], room, room.seats[i]));
        // The last device stays closed here. With `openLate` at 0 the loop below runs no frame and
        // it opens right after the others; with 30 the others first run about 1800 frames each.
        for (std::size_t i = 0; i + 1 < devices.size(); ++i) EXPECT_TRUE(devices[i]->Open());
        for (double t = 0; t < openLate; t += 1.0 / 60)
            for (std::size_t i = 0; i + 1 < devices.size(); ++i) devices[i]->Frame();
        EXPECT_TRUE(devices.back()->Open());
    }

    // Compares each device with the first one's final board and ranking, so call it only after
    // `Play` returned true. The ranking must name every player, and more than 20 recorded throws
    // per device keeps a match that barely ran from passing on equal but empty results.
    void ExpectOneBoard(int players) {
        const std::string board = devices[0]->FinalBoard();
        const auto ranking = devices[0]->Game().gameSetting.rankingList;
        EXPECT_EQ(int(ranking.size()), players);
        for (auto& device : devices) {
            EXPECT_EQ(device->FinalBoard(), board);
            EXPECT_EQ(device->Game().gameSetting.rankingList, ranking);
            EXPECT_GT(device->Recorder().throws, 20);
        }
    }

    // Runs every device a frame at a time (those `steps` lets through) until all have
    // ended; whether they did.
    bool Play(
        double maxSeconds = 4 * 3600,
        const std::function<bool(OnlineDevice&)>& steps = [](OnlineDevice&) { return true; }) {
        // Time is counted, not measured: each round adds 1/60 second, so the default limit is
        // about 864,000 rounds. The limit turns a match that is stuck into a false result instead
        // of an endless loop.
        for (double t = 0; t < maxSeconds; t += 1.0 / 60) {
            bool all = true;
            for (auto& device : devices) {
                // `steps` is asked at most once per device and round, and no longer once that
                // device has ended. A device it holds back still counts as unfinished, so the
                // match cannot end without it.
                if (!device->Ended() && steps(*device)) device->Frame();
                all = all && device->Ended();
            }
            if (all) return true;
        }
        return false;
    }
};

TEST(MatchSync, EveryDeviceEndsWithTheSameBoardAndRanking) {
    engine::Logger::SetStderrLevel(engine::LogLevel::Error);
    struct Case {
        int players, rule;
        std::uint64_t seed;
    };
    // Both rule values are played with two and with four players, each on its own seed.
    for (const Case c : {Case{2, 0, 1}, Case{4, 0, 2}, Case{2, 1, 3}, Case{4, 1, 4}}) {
        SCOPED_TRACE(testing::Message() << c.players << " players, rule " << c.rule);
        Match match(c.players, c.rule, c.seed);
        // Stops the test here if the match did not finish, since boards of an unfinished match
        // need not agree.
        ASSERT_TRUE(match.Play());
        match.ExpectOneBoard(c.players);
    }
}

TEST(MatchSync, EveryRecordedEntryIsAppliedOnceOnEveryOtherDevice) {
    engine::Logger::SetStderrLevel(engine::LogLevel::Error);
    // Summed over all three matches, so no single seed has to produce a transfer by itself.
    int transfers = 0;
    for (std::uint64_t seed : {6, 7, 8}) {
        Match match(4, 1, seed);
        ASSERT_TRUE(match.Play());
        for (auto& owner : match.devices) {
            // The color this device plays. The same color is then looked up on each other device,
            // where that side is driven by replay.
            const std::string mine = *owner->Game().gameSetting.thisUserColor;
            auto* own = quartet::OnlineSide::Of(
                *quartet::FindGameController(owner->Runtime())->GetDice(mine));
            // A lost or transferred throw has no move: fewer moves than throws.
            EXPECT_LE(own->pieceVals.size(), own->diceOutcomes.size());
            for (auto& other : match.devices) {
                if (other == owner) continue;
                auto* side = quartet::OnlineSide::Of(
                    *quartet::FindGameController(other->Runtime())->GetDice(mine));
                const auto& applied = side->AppliedPlayData();
                // Whole lists are compared, so a missing, repeated or reordered entry fails. An
                // empty optional differs even from an empty list, so a side that applied nothing
                // fails too.
                EXPECT_EQ(applied.DiceVals, std::optional(own->diceOutcomes)) << mine;
                EXPECT_EQ(applied.PieceVals, std::optional(own->pieceVals)) << mine;
            }
            transfers += owner->Recorder().transfers;
        }
    }
    // Transferred throws are in the imprisoner's list and were not replayed a second time.
    EXPECT_GT(transfers, 0);
}

TEST(MatchSync, DevicesLeftAloneWhileTheyWaitForAnotherStillPlayTheMatchToTheEnd) {
    // What the many-device driver relies on: a device that waits for another moves on only
    // through what the service delivers, so it need not be stepped until then.
    engine::Logger::SetStderrLevel(engine::LogLevel::Error);
    for (const auto& [players, rule] : {std::pair{2, 0}, {4, 1}}) {
        SCOPED_TRACE(testing::Message() << players << " players, rule " << rule);
        Match match(players, rule, 9);
        // Both are counters that prove the test met its subject: rounds in which a device was held
        // back, and the sum of what `Behind` reported.
        int waits = 0, behind = 0;
        ASSERT_TRUE(match.Play(2 * 3600, [&](OnlineDevice& device) {
            // A device with something pending is still stepped, even while it waits for others;
            // only one with nothing left to process is held back.
            const bool waiting = device.Pending() == 0 && device.WaitingForOthers();
            waits += waiting;
            behind += device.Behind();
            // A held device runs no frame, so only another device's frame can release it. If all
            // were held at once nothing would change any more, and `Play` would run into its
            // two-hour limit and return false.
            return !waiting;
        }));
        EXPECT_GT(waits, 100) << "the devices never waited for one another";
        EXPECT_GT(behind, 0) << "no entry was ever delivered ahead of its replay";
        match.ExpectOneBoard(players);
    }
}

TEST(MatchSync, AMoveIsReplayedAsSoonAsItArrivesLikeAThrow) {
    // Frames from the entry's write on its side's device to its replay on the other one:
    // a move waits no longer for its name than a throw waits for its value.
    engine::Logger::SetStderrLevel(engine::LogLevel::Error);
    Match match(2, 0, 12);
    // Finds a color's side as one particular device sees it: the same color has a separate object
    // in each device's world.
    auto side = [](OnlineDevice& device, const std::string& color) {
        return quartet::OnlineSide::Of(
            *quartet::FindGameController(device.Runtime())->GetDice(color));
    };
    // `written[n]` is the frame at which entry n was first seen in its owner's list, and `lags[n]`
    // is how many frames later it was seen applied on the other device. `replayed` counts the
    // entries already measured.
    struct Lag {
        std::vector<int> written, lags;
        std::size_t replayed = 0;
        // Takes running totals, not single entries. If the own count goes from 0 to 2 at frame 10,
        // both are stamped 10; if the applied count reaches 1 at frame 13, the first lag is 3 and
        // the second entry stays open.
        void See(std::size_t ownCount, std::size_t appliedCount, int frame) {
            while (written.size() < ownCount) written.push_back(frame);
            // The check against `written.size()` keeps the index below in range if more entries
            // are applied than have been stamped.
            for (; replayed < appliedCount && replayed < written.size(); ++replayed)
                lags.push_back(frame - written[replayed]);
        }
        // The empty case is handled apart because `max_element` would return the end iterator,
        // which must not be dereferenced.
        int Worst() const { return lags.empty() ? 0 : *std::max_element(lags.begin(), lags.end()); }
    } throws, moves;
    // Counts calls of the predicate, not frames. While both devices play there are two calls a
    // round, so the sampled calls leave it at 1, 3, 5 and `frame / 2` gives rounds 0, 1, 2.
    int frame = 0;
    ASSERT_TRUE(match.Play(4 * 3600, [&](OnlineDevice&) {
        // Once per frame of both devices: yellow's entries as red's device applies them.
        if (frame++ % 2 == 0) {
            auto* own = side(*match.devices[0], "yellow");
            const auto& applied = side(*match.devices[1], "yellow")->AppliedPlayData();
            throws.See(own->diceOutcomes.size(), applied.DiceVals ? applied.DiceVals->size() : 0,
                       frame / 2);
            moves.See(own->pieceVals.size(), applied.PieceVals ? applied.PieceVals->size() : 0,
                      frame / 2);
        }
        // The predicate only observes here; no device is held back.
        return true;
    }));
    // Without enough samples the comparison below would mean little, as `Worst` returns 0 for an
    // empty list.
    ASSERT_GT(moves.lags.size(), 20u);
    // One frame of slack is allowed between the slowest move and the slowest throw.
    EXPECT_LE(moves.Worst(), throws.Worst() + 1)
        << "a move waited " << moves.Worst() << " frames, a throw " << throws.Worst();
}

TEST(MatchSync, ADeviceThatOpensLateReplaysTheOthersFromTheFirstEntry) {
    engine::Logger::SetStderrLevel(engine::LogLevel::Error);
    // Three seats are yellow, red and green, so green is the one that opens after 30 seconds of
    // play by the other two.
    Match match(3, 0, 5, 30);
    // The others went ahead until the late seat's turn came.
    EXPECT_GT(match.devices[0]->Recorder().throws, 1);
    ASSERT_TRUE(match.Play());
    match.ExpectOneBoard(3);
}

TEST(MatchSync, AMoveTheServiceRefusesForGoodIsToldToThePlayerOnceNotDroppedInSilence) {
    // Refusals are expected in this test, so they are kept off stderr and counted from `log`
    // instead.
    engine::Logger::SetStderrLevel(engine::LogLevel::Off);
    testsupport::ErrorLog log;
    Match match(2, 0, 11);
    // Seat 0 of a two-player match, so this is yellow's device.
    OnlineDevice& device = *match.devices[0];
    // The side's play document is gone (its room deleted by another device, say): every
    // write of this player's entries is refused not_found, which no retry changes.
    ASSERT_FALSE(match.backend->Commit(
        {protocol::Mutation{protocol::MutationKind::Delete,
                            *protocol::Path::Parse("allPlayRooms/" + device.RoomId() + "/" +
                                                   device.MyColor() + "/playData"),
                            protocol::Value::object(), std::nullopt}}));
    engine::Object* toastObject = device.Runtime().Find("Toast");
    ASSERT_NE(toastObject, nullptr) << "the match screen has a toast";
    auto* toast = toastObject->GetComponent<quartet::Toast>();
    ASSERT_NE(toast, nullptr);
    // Recounts the whole log at each call, so the result is a running total for the test and not
    // the number since the last call.
    const auto refusals = [&] {
        return std::count_if(log.lines.begin(), log.lines.end(), [](const std::string& line) {
            return line.starts_with("writing DiceVals refused") ||
                   line.starts_with("writing PieceVals refused");
        });
    };
    // `shown` goes up in each frame in which the toast's background became more opaque than the
    // frame before. Fading out adds nothing, so a toast that appears in one step counts as one.
    int shown = 0, alpha = toast->backgroundColor.a;
    // Steps both devices for up to `seconds`, testing `until` before each round. The opacity is
    // sampled after every round, so no showing between two rounds' ends is skipped by the caller's
    // own checks.
    const auto frames = [&](double seconds, const std::function<bool()>& until) {
        for (double t = 0; t < seconds && !until(); t += 1.0 / 60) {
            for (auto& d : match.devices) d->Frame();
            shown += toast->backgroundColor.a > alpha;
            alpha = toast->backgroundColor.a;
        }
    };
    // Waits for both the logged refusal and the toast, as they need not come in the same frame.
    // The 1200 seconds are only an upper limit.
    frames(1200, [&] { return refusals() == 1 && shown == 1; });
    ASSERT_EQ(refusals(), 1) << "the player's first throw was written and refused";
    // The match cannot go on without that entry; any later entry is refused alike.
    auto* own = quartet::OnlineSide::Of(
        *quartet::FindGameController(device.Runtime())->GetDice(device.MyColor()));
    // Forces a second write of the throw list, so that a second refusal can be told apart from a
    // second toast.
    own->WritePlayList("DiceVals", nullptr);
    // The condition is never met, so this runs the full 10 seconds, about 600 rounds, giving an
    // unwanted second toast time to appear.
    frames(10, [] { return false; });
    EXPECT_EQ(refusals(), 2);
    EXPECT_EQ(shown, 1) << "told once for the room, not once per refused entry";
    auto* text = toastObject->GetChild(0).GetComponent<engine::Text>();
    EXPECT_EQ(text->text, quartet::OnlineSide::kMoveRefused);
}

TEST(MatchSync, AWriteThatCanStillGetThroughIsMadeAgainAndOnlyThat) {
    namespace codes = protocol::codes;
    // `wait` is in seconds while the service's hint is in milliseconds: 2500 becomes 2.5. Without
    // a hint a retryable code waits 1 second, and an empty `wait` means the write is not made
    // again.
    const struct {
        const char* code;
        std::int64_t retryAfterMs;
        std::optional<double> wait;
    } cases[] = {
        {codes::kUnavailable, 0, 1.0},      {codes::kUnauthenticated, 0, 1.0},
        {codes::kRateLimited, 2500, 2.5},   {codes::kRateLimited, 0, 1.0},
        {codes::kPermissionDenied, 0, {}},  {codes::kNotFound, 0, {}},
        {codes::kInvalidArgument, 0, {}},   {codes::kQuotaExceeded, 0, {}},
        {codes::kTooLarge, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(game::online::RetryDelay({c.code, "", c.retryAfterMs}), c.wait);
    }
}

// Reads one document of the match's backend through `device`.
protocol::Value ReadDocument(OnlineDevice& device, const std::string& path) {
    // The answer arrives through a callback that writes into this local, so the function must not
    // return before it has run. The device is stepped until then, which may also carry its match
    // forward.
    std::optional<protocol::Value> read;
    device.Game().services.database->Get(
        path, [&](services::Result<services::DocumentSnapshot> r) { read = r.value.data; });
    while (!read) device.Frame();
    return *read;
}

TEST(MatchSync, AResumedDeviceReplaysWhatTheRoomsSnapshotHadNotAppliedItsOwnEntriesToo) {
    engine::Logger::SetStderrLevel(engine::LogLevel::Error);
    Match match(2, 0, 9);
    OnlineDevice& yellow = *match.devices[0];
    const std::string room = "allPlayRooms/" + match.room.id;
    // Counts yellow's throws as the given device holds them.
    auto ownThrows = [&](OnlineDevice& device) {
        return quartet::OnlineSide::Of(
                   *quartet::FindGameController(device.Runtime())->GetDice("yellow"))
            ->diceOutcomes.size();
    };
    // The frame limit only prevents an endless loop; whether the count was reached is asserted
    // after the second call.
    auto playUntil = [&](std::size_t throws) {
        for (int frames = 0; ownThrows(yellow) < throws && frames < 200000; ++frames)
            for (auto& device : match.devices) device->Frame();
    };
    // The room's snapshot stays some turns behind what both sides recorded since.
    playUntil(6);
    // Kept from the time of about six throws, to be written back later as an outdated snapshot.
    const protocol::Value behind = ReadDocument(yellow, room)["GameData"];
    playUntil(12);
    ASSERT_GE(ownThrows(yellow), 12u);
    // Destroys yellow's device as a closed app would be. The reference `yellow`, and `playUntil`
    // which uses it, must not be touched from here on.
    match.devices[0].reset();
    // Red's device is still alive, so yellow's recorded list is read through it.
    OnlineDevice& red = *match.devices[1];
    const auto recorded =
        *game::online::PlayData::FromDocument(ReadDocument(red, room + "/yellow/playData"))
             .DiceVals;
    // Restarted, the device reads the room back with its snapshot behind the play lists.
    match.devices[0] = memoryroom::DeviceOn(match.backend, OnlineDeviceSetup{0, 90});
    bool rewound = false;
    // The old snapshot must be in place before `Ready` and `Open`, or the device would resume from
    // the newer one and have less to replay. A status that tests false means the write succeeded.
    match.devices[0]->Game().services.database->Merge(room, {{"GameData", behind}},
                                                      [&](services::Status status) {
                                                          EXPECT_FALSE(status);
                                                          rewound = true;
                                                      });
    while (!rewound) match.devices[0]->Frame();
    ASSERT_TRUE(memoryroom::Ready(*match.devices[0], match.room, match.room.seats[0]));
    ASSERT_TRUE(match.devices[0]->Open());
    // The player taps the die and the pieces while the recorded entries are replayed.
    engine::Runtime& world = match.devices[0]->Runtime();
    auto* own = quartet::FindGameController(world)->GetDice("yellow");
    int tapped = 0;
    // Taps come before each round's frames, so they fall in the middle of the replay. If one were
    // taken as a real throw or move, the history compared below would differ from the recorded
    // one.
    for (int frames = 0; own->ReplaysRecord() && frames < 20000; ++frames) {
        world.TapObject(own->object());
        // A piece may have no cell, in which case there is nothing to tap.
        for (int i = 0; i < 4; ++i)
            if (auto* cell = own->GetPiece(i)->Cell()) world.TapObject(cell->object());
        ++tapped;
        for (auto& device : match.devices) device->Frame();
    }
    EXPECT_GT(tapped, 0) << "the snapshot was behind this user's record";
    ASSERT_TRUE(match.Play());
    EXPECT_EQ(match.devices[0]->FinalBoard(), match.devices[1]->FinalBoard());
    auto* resumed = quartet::OnlineSide::Of(
        *quartet::FindGameController(match.devices[0]->Runtime())->GetDice("yellow"));
    auto* replayed = quartet::OnlineSide::Of(
        *quartet::FindGameController(match.devices[1]->Runtime())->GetDice("yellow"));
    // The size is asserted first because the three-iterator `std::equal` below reads as many
    // elements from the resumed list as `recorded` has.
    ASSERT_GE(resumed->diceOutcomes.size(), recorded.size());
    EXPECT_TRUE(std::equal(recorded.begin(), recorded.end(), resumed->diceOutcomes.begin()))
        << "the recorded history is kept, nothing taken back or written twice";
    // Red kept running through the restart, so an entry written twice or replayed twice would show
    // up as a difference between these lists.
    EXPECT_EQ(replayed->AppliedPlayData().DiceVals, std::optional(resumed->diceOutcomes));
    EXPECT_EQ(replayed->AppliedPlayData().PieceVals, std::optional(resumed->pieceVals));
}

// Remembers the turns a device told its user of.
struct TurnsTold : game::online::NoticeRecord {
    // The key is the room id, a space and the fingerprint, the same form the test builds for the
    // room's own turns. Being a set, it keeps a turn told repeatedly only once.
    void TurnTold(const std::string& roomId, const std::string& fingerprint) override {
        told.insert(roomId + " " + fingerprint);
    }
    void InvitationTold(const std::string&) override {}
    std::set<std::string> told;
};

TEST(MatchSync, TheTurnADeviceTellsOfIsTheTurnTheRoomRecords) {
    // A check made after the game closes reads the room, which the other player's device
    // wrote: it must know the turn this device told of.
    engine::Logger::SetStderrLevel(engine::LogLevel::Error);
    // The seed decides the room id, so it must stay in step with the name on the next line.
    Match match(2, 0, 11);
    const std::string room = "room11";
    std::set<std::string> recorded;  // the turns of red the room has held
    const auto listener = match.backend->Listen(
        *protocol::Path::Parse("allPlayRooms/" + room), [&](const protocol::Value& snapshot) {
            // A room without `GameData` yields an empty string, which the search below does not
            // match.
            const auto text = snapshot["data"].value("GameData", std::string());
            // Searches the raw text, so it depends on this exact spelling without spaces.
            // Snapshots with another turn are passed over.
            if (text.find(R"("t":"red")") != std::string::npos)
                recorded.insert(room + " " + game::online::TurnFingerprint(text));
        });
    auto red = std::make_shared<TurnsTold>();
    // Set before `Play`, so that turns told during the match reach this record.
    match.devices[1]->Game().services.noticeRecord = red;
    ASSERT_EQ(match.devices[1]->Game().gameSetting.thisUserColor, "red");
    ASSERT_TRUE(match.Play());
    // The listener holds a reference to `recorded`, so it is removed before the set is compared
    // and goes out of scope.
    match.backend->Unlisten(listener);
    // An empty set would pass the difference check below without proving anything.
    EXPECT_GT(red->told.size(), 10u);
    std::vector<std::string> unknown;
    // `set_difference` needs sorted ranges, which `std::set` provides. The check runs one way
    // only: a recorded turn that was never told is allowed.
    std::set_difference(red->told.begin(), red->told.end(), recorded.begin(), recorded.end(),
                        std::back_inserter(unknown));
    EXPECT_TRUE(unknown.empty()) << unknown.size() << " of " << red->told.size()
                                 << " turns told of are not the room's";
}

TEST(MatchSync, AnOpenSeatShowsSearchingUntilItsPlayerRecordHasAName) {
    engine::Logger::SetStderrLevel(engine::LogLevel::Error);
    // A room of its own instead of a `Match`: red's seat has neither uid nor name, so nobody has
    // joined it yet.
    auto device =
        memoryroom::NewDevice({"open", {{"yellow", "me", "Me"}, {"red", "", ""}}}, "yellow");
    ASSERT_TRUE(device->Open());
    // Looks the label up afresh on each call. A missing "Shadow" object gives "?", which fails the
    // comparison instead of crashing.
    auto name = [&] {
        auto* red = quartet::FindGameController(device->Runtime())->GetDice("red");
        engine::Object* shadow = red->profileController->object().Find("Shadow");
        return shadow ? shadow->GetChild(0).GetComponent<engine::Text>()->text : "?";
    };
    device->Runtime().Advance(1);
    EXPECT_EQ(name(), "Searching...");
    // Plays the joining player by writing the seat's record directly. No callback is passed, so
    // the `Advance` that follows is what gives the change time to reach the label.
    device->Game().services.database->Merge("allPlayRooms/open/red/info",
                                            {{"Uid", "joiner"}, {"Name", "Jo"}, {"Color", "red"}},
                                            nullptr);
    device->Runtime().Advance(1);
    EXPECT_EQ(name(), "Jo");
}

}  // namespace
