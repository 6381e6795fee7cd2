/*
 * Checks that settings kept in memory reach a JSON file and come back from it, even when the file
 * is damaged or cannot be written. A change marks the store dirty, then Flush writes it at once or
 * FlushInBackground hands it to a writer thread, whose failure comes back with a later Flush. Most
 * tests therefore write with one store and read with a second one on the same path. Text that
 * could not be fully used is kept beside the file under ".corrupt", and writes pass through a
 * ".tmp" file. The fixture gives each test its own directory and collects the logged errors.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "engine/Log.hpp"
#include "engine/Runtime.hpp"
#include "engine/SettingsStore.hpp"
#include "support/ErrorLog.hpp"

namespace fs = std::filesystem;
using engine::SettingsStore;

namespace {

// The members depend on their order: file is built from dir, and errors is another name for
// log.lines, so clearing errors empties the log itself.
struct SettingsTest : ::testing::Test {
    // The process id and the test's name together keep both parallel processes and the tests of
    // one process apart.
    fs::path dir = fs::temp_directory_path() /
                   ("quartet-settings-" + std::to_string(::getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::path file = dir / "settings.json";
    testsupport::ErrorLog log;
    std::vector<std::string>& errors = log.lines;

    void SetUp() override {
        // Process ids come round again, so a directory left by a run that was killed is emptied
        // before it is used.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // the next line opens a store on it. Binary mode keeps the damaged bytes as given.
    void Write(const std::string& text) { std::ofstream(file, std::ios::binary) << text; }
    std::string Read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

}  // namespace

TEST_F(SettingsTest, ValuesSurviveARestart) {
    {
        // The inner block ends the first store's life, so what the second one returns can only
        // have come from the file.
        SettingsStore store(file);
        store.SetInt("rule", 1);
        store.SetInt("coins", -250);
        store.SetString("gameData0", "{\"md\":0}");
        ASSERT_TRUE(store.Flush());
    }
    SettingsStore again(file);
    EXPECT_EQ(again.GetInt("rule"), 1);
    EXPECT_EQ(again.GetInt("coins"), -250);
    EXPECT_EQ(again.GetString("gameData0"), "{\"md\":0}");
    EXPECT_TRUE(errors.empty());
}

TEST_F(SettingsTest, ReadsOfTheWrongTypeOrMissingKeysGiveTheDefault) {
    // A store without a path works in memory alone. Values are not converted between types: an int
    // asked for as a string gives the default, just as a missing key does.
    SettingsStore store;
    store.SetString("rule", "prison");
    store.SetInt("count", 3);
    EXPECT_EQ(store.GetInt("rule", 7), 7);
    EXPECT_EQ(store.GetString("count", "none"), "none");
    EXPECT_EQ(store.GetInt("absent", 5), 5);
    EXPECT_EQ(store.GetInt("absent"), 0);
    EXPECT_EQ(store.GetString("absent"), "");
}

TEST_F(SettingsTest, HasKeyAndDeleteKeyPersist) {
    {
        SettingsStore store(file);
        store.SetInt("a", 1);
        store.SetInt("b", 2);
        EXPECT_TRUE(store.HasKey("a"));
        store.DeleteKey("a");
        EXPECT_FALSE(store.HasKey("a"));
        store.Flush();
    }
    SettingsStore again(file);
    EXPECT_FALSE(again.HasKey("a"));
    EXPECT_TRUE(again.HasKey("b"));
}

TEST_F(SettingsTest, ListenersHearEachKeyThatReallyChangedOnceTheStoreHoldsIt) {
    SettingsStore store;
    store.SetInt("kept", 1);
    std::vector<std::string> heard;
    // The listener reads the key back from the store during the call, as an int with default -1
    // and as a string with default "-". One entry thus shows the type and whether the change was
    // already in place: "marks=1/-" is the int 1, and "-1/-" means the key is gone.
    const int id = store.onChanged.AddListener([&](std::string_view key) {
        heard.push_back(std::string(key) + "=" + std::to_string(store.GetInt(key, -1)) + "/" +
                        store.GetString(key, "-"));
    });
    struct Case {
        const char* what;
        std::function<void()> change;
        std::vector<std::string> heard;
    };
    // The cases run in order on one store, each starting from what the last one left. By the time
    // everything is deleted, "name" is already gone and only "kept" and "marks" are left to be
    // heard.
    const Case cases[] = {
        {"a new key", [&] { store.SetInt("marks", 1); }, {"marks=1/-"}},
        {"the same value again", [&] { store.SetInt("marks", 1); }, {}},
        {"another value", [&] { store.SetInt("marks", 0); }, {"marks=0/-"}},
        {"a string", [&] { store.SetString("name", "Ann"); }, {"name=-1/Ann"}},
        {"the same string", [&] { store.SetString("name", "Ann"); }, {}},
        {"an int turned string", [&] { store.SetString("marks", "x"); }, {"marks=-1/x"}},
        {"a deleted key", [&] { store.DeleteKey("name"); }, {"name=-1/-"}},
        {"a missing key deleted", [&] { store.DeleteKey("name"); }, {}},
        {"everything deleted", [&] { store.DeleteAll(); }, {"kept=-1/-", "marks=-1/-"}},
        {"nothing left to delete", [&] { store.DeleteAll(); }, {}},
    };
    for (const auto& c : cases) {
        heard.clear();
        c.change();
        EXPECT_EQ(heard, c.heard) << c.what;
    }
    heard.clear();
    store.onChanged.RemoveListener(id);
    store.SetInt("marks", 5);
    EXPECT_TRUE(heard.empty()) << "no longer listening";
}

TEST_F(SettingsTest, DamagedFilesReadAsEmptyAreLoggedAndKeptAside) {
    // The garbage text needs its length spelled out, because it begins with a zero byte at which a
    // plain C string would end. The 12 covers its eleven characters and the closing zero. The
    // array is valid JSON, yet counts as damaged because the top level must be an object.
    const std::string cases[] = {"not json at all", "{\"rule\": 1, ", "[1, 2, 3]",
                                 std::string("\x00\xff\xfe garbage", 12), ""};
    for (const auto& text : cases) {
        errors.clear();
        // The copy set aside by the previous case is removed, so the one compared below must come
        // from this case's text.
        fs::remove(file.string() + ".corrupt");
        Write(text);
        SettingsStore store(file);
        EXPECT_FALSE(store.HasKey("rule")) << text;
        EXPECT_EQ(errors.size(), 1u) << text;
        EXPECT_EQ(Read(file.string() + ".corrupt"), text);
        store.SetInt("rule", 1);
        // This flush replaces the damaged file with a good one, after which the copy is the only
        // place the old text survives.
        store.Flush();
        EXPECT_EQ(Read(file.string() + ".corrupt"), text) << "the damaged text is not lost";
    }
}

TEST_F(SettingsTest, ValuesOfUnsupportedTypesAreSkippedNotFatal) {
    // An int here has 32 bits and ends at 2147483647, so 99999999999 does not fit and is skipped
    // like the list and the fraction, not cut down to some other number.
    Write(R"({"rule": 1, "big": 99999999999, "list": [1], "half": 0.5, "name": "Ann"})");
    SettingsStore store(file);
    EXPECT_EQ(store.GetInt("rule"), 1);
    EXPECT_EQ(store.GetString("name"), "Ann");
    EXPECT_FALSE(store.HasKey("big"));
    EXPECT_FALSE(store.HasKey("list"));
    EXPECT_FALSE(store.HasKey("half"));
}

TEST_F(SettingsTest, ValuesItCannotHoldAreLoggedAndTheWholeFileKeptAside) {
    // The numbers lie outside the int range on both sides: -2147483649 is one below the smallest
    // int, and 18446744073709551615 is the largest unsigned 64-bit value, which a careless
    // conversion would turn into -1.
    const char* members[] = {
        "99999999999", "18446744073709551615", "-2147483649", "[1]", "0.5", "true", "null",
        "{\"o\":1}"};
    for (const char* member : members) {
        errors.clear();
        fs::remove(file.string() + ".corrupt");
        const std::string text = std::string(R"({"rule": 1, "odd": )") + member + "}";
        Write(text);
        SettingsStore store(file);
        EXPECT_EQ(store.GetInt("rule"), 1) << member;
        EXPECT_FALSE(store.HasKey("odd")) << member;
        ASSERT_EQ(errors.size(), 1u) << member;
        EXPECT_NE(errors[0].find("\"odd\""), std::string::npos) << errors[0];
        // A member that cannot be held is logged but is no load problem. That report is for a file
        // that could not be read as a whole.
        EXPECT_FALSE(store.TakeLoadProblem()) << member << ": the rest was read";
        store.SetInt("rule", 2);
        ASSERT_TRUE(store.Flush());
        // Once flushed, the file no longer has the odd member, so the copy must hold the full
        // original text and not just the part that was skipped.
        EXPECT_EQ(Read(file.string() + ".corrupt"), text) << member << " is not lost";
    }
}

TEST_F(SettingsTest, AnUnreadableFileReadsAsEmpty) {
    fs::create_directories(file);  // a directory where the file should be
    const fs::path aside = file.string() + ".corrupt";
    {
        SettingsStore store(file);
        EXPECT_FALSE(store.HasKey("rule"));
        EXPECT_FALSE(errors.empty());
        EXPECT_FALSE(fs::exists(aside)) << "nothing was read, so nothing is set aside";
    }
    // A copy set aside earlier is not replaced either.
    std::ofstream(aside, std::ios::binary) << "{\"rule\": ";
    // The second store meets the same unreadable path with a copy already there. Setting aside
    // without having read anything would overwrite that copy with nothing.
    SettingsStore again(file);
    EXPECT_FALSE(again.HasKey("rule"));
    EXPECT_EQ(Read(aside), "{\"rule\": ");
}

TEST_F(SettingsTest, ATornTemporaryFileNeverReplacesTheGoodOne) {
    {
        SettingsStore store(file);
        store.SetInt("rule", 1);
        store.Flush();
    }
    // A crash in the middle of a later write leaves only the temporary file half written.
    std::ofstream(file.string() + ".tmp") << "{\"rule\": 0, \"coi";
    // Loading looks at the real file alone. The leftover is not even reported, since the good file
    // is whole.
    SettingsStore again(file);
    EXPECT_EQ(again.GetInt("rule"), 1);
    EXPECT_TRUE(errors.empty());
}

TEST_F(SettingsTest, AFailedWriteStaysDirtyAndSucceedsLater) {
    const fs::path blocked = dir / "blocker" / "settings.json";
    // A plain file where the parent directory should be makes the write fail for every user,
    // whereas permissions would not stop one running as root.
    std::ofstream(dir / "blocker") << "a file, not a directory";
    SettingsStore store(blocked);
    store.SetInt("rule", 1);
    EXPECT_FALSE(store.Flush());
    EXPECT_TRUE(store.dirty());
    fs::remove(dir / "blocker");
    // With the blocker gone the directory does not exist at all, so this success also shows that
    // the store creates missing parents.
    EXPECT_TRUE(store.Flush());
    EXPECT_EQ(SettingsStore(blocked).GetInt("rule"), 1);
}

TEST_F(SettingsTest, WritesThatKeepFailingAreLoggedAndToldOnceAndGoOnUntilOneSucceeds) {
    // Hides the fixture's member of the same name, so the checks below count the lines of this
    // log.
    testsupport::ErrorLog log(true);
    const fs::path blocked = dir / "blocker" / "settings.json";
    std::ofstream(dir / "blocker") << "a file, not a directory";
    engine::Runtime rt(std::make_unique<engine::VirtualClock>(), SettingsStore(blocked));
    // Every round changes the value, lets the frame hand it to the writer and then waits in Flush,
    // so there are at least fifty failures behind the single line expected below.
    for (int frame = 1; frame <= 50; ++frame) {
        rt.settings().SetInt("coins", frame);
        rt.Frame();
        rt.settings().Flush();
    }
    ASSERT_EQ(log.lines.size(), 1u) << "one line for the spell, not one a frame";
    EXPECT_TRUE(log.lines[0].starts_with("settings: cannot write ")) << log.lines[0];
    EXPECT_TRUE(rt.settings().TakeSaveProblem());
    EXPECT_FALSE(rt.settings().TakeSaveProblem()) << "told once";

    fs::remove(dir / "blocker");
    rt.Frame();
    ASSERT_TRUE(rt.settings().Flush());
    // The last value was set while writing still failed. It reaches the file because a failed
    // write leaves the value in memory and the store dirty.
    EXPECT_EQ(SettingsStore(blocked).GetInt("coins"), 50) << "saving went on";
    EXPECT_EQ(log.lines.back(), "settings: " + blocked.string() + " is written again");

    // The successful write turned the blocker into a directory with the settings file inside, and
    // fs::remove refuses a directory that is not empty.
    fs::remove_all(dir / "blocker");
    std::ofstream(dir / "blocker") << "blocked again";
    rt.settings().SetInt("coins", 51);
    EXPECT_FALSE(rt.settings().Flush());
    // The successful write ended the first spell, so the next failure sets the report again
    // although it was already taken once.
    EXPECT_TRUE(rt.settings().TakeSaveProblem()) << "a new spell is told again";
}

TEST_F(SettingsTest, TheRuntimeWritesChangesAtTheEndOfEachFrame) {
    engine::Runtime rt(std::make_unique<engine::VirtualClock>(), SettingsStore(file));
    rt.settings().SetInt("sound", 1);
    EXPECT_FALSE(fs::exists(file));
    rt.Frame();
    // Not dirty means only that the writer has the contents, not that they are on disk. The Flush
    // that follows waits for the write, so the file can be read safely after it.
    EXPECT_FALSE(rt.settings().dirty()) << "the frame handed the write over";
    ASSERT_TRUE(rt.settings().Flush());
    EXPECT_EQ(SettingsStore(file).GetInt("sound"), 0 + 1);
    // The time is taken after the flush, when no write is pending that could still change it.
    const auto written = fs::last_write_time(file);
    rt.Frame();  // nothing changed: no rewrite
    ASSERT_TRUE(rt.settings().Flush());
    EXPECT_EQ(fs::last_write_time(file), written);
}

TEST_F(SettingsTest, BackgroundWritesNeverLeaveOlderContentsLast) {
    {
        SettingsStore store(file);
        // The writes are handed over faster than they need to finish. Values in between may never
        // reach the file, but whichever write ends last must carry 200.
        for (int i = 1; i <= 200; ++i) {
            store.SetInt("coins", i);
            store.FlushInBackground();
        }
    }  // the store finishes its writes before it goes
    EXPECT_EQ(SettingsStore(file).GetInt("coins"), 200);
    // A temporary file still here would mean that a write was left halfway when the store went.
    EXPECT_FALSE(fs::exists(file.string() + ".tmp"));
}

TEST_F(SettingsTest, AFailedBackgroundWriteIsReportedOnTheFlushingThreadAndRetried) {
    struct ThreadLog {
        std::vector<std::thread::id> errorThreads;
        // The hook is a plain function pointer with a void pointer beside it, so this has to be
        // static and gets its object back through self.
        static void Take(engine::LogLevel level, std::string_view, void* self) {
            if (level == engine::LogLevel::Error)
                static_cast<ThreadLog*>(self)->errorThreads.push_back(std::this_thread::get_id());
        }
    } threads;
    engine::Logger::SetHook(&ThreadLog::Take, &threads);
    const fs::path blocked = dir / "blocker" / "settings.json";
    std::ofstream(dir / "blocker") << "a file, not a directory";
    SettingsStore store(blocked);
    store.SetInt("rule", 1);
    store.FlushInBackground();
    // Handing over clears the flag before the outcome is known. The failure sets it again at the
    // next flush, and without that the value would never be retried.
    EXPECT_FALSE(store.dirty());
    EXPECT_FALSE(store.Flush()) << "the failure comes back with the next flush";
    EXPECT_TRUE(store.dirty());
    // The hook points at a local object, so it has to be taken out before the test returns.
    engine::Logger::SetHook(nullptr, nullptr);
    // One failure, or two when the background write failed before the flush handed it over
    // again: either way every one is told on this thread, never on the writer's.
    ASSERT_FALSE(threads.errorThreads.empty());
    EXPECT_LE(threads.errorThreads.size(), 2u);
    // A listener for errors can therefore rely on being called from the thread that flushes.
    for (const auto& id : threads.errorThreads) EXPECT_EQ(id, std::this_thread::get_id());
    fs::remove(dir / "blocker");
    EXPECT_TRUE(store.Flush());
    EXPECT_EQ(SettingsStore(blocked).GetInt("rule"), 1);
}

TEST_F(SettingsTest, WhyTheFileCouldNotBeReadIsToldOnce) {
    Write("{\"rule\": ");
    SettingsStore damaged(file);
    EXPECT_TRUE(damaged.TakeLoadProblem().has_value());
    // Taking the problem clears it, so a caller that asks again does not show the same message
    // twice.
    EXPECT_FALSE(damaged.TakeLoadProblem().has_value());
    fs::remove(file);
    EXPECT_FALSE(SettingsStore(file).TakeLoadProblem().has_value()) << "a missing file is new";
}
