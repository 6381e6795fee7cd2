// The small private files that remember a token: written whole or not at all, and a write
// that fails says which value was not remembered.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "services/SecretSlot.hpp"
#include "support/ErrorLog.hpp"
#include "support/ServerProcess.hpp"

namespace {

TEST(SecretSlot, KeepsItsValuePrivateAndAFailedWriteKeepsTheOneBefore) {
    testsupport::TempDir dir;
    const auto path = dir.Path() / "nested" / "push.token";
    // The directory "nested" does not exist yet, so the first Save has to create it.
    const services::SecretSlot slot(path, "the push token");
    EXPECT_FALSE(slot.Load());
    slot.Save("t1");
    EXPECT_EQ(slot.Load(), "t1");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for others.
    EXPECT_EQ(info.st_mode & 0777, 0600);

    // The temporary file cannot be made: the write fails before the rename.
    std::filesystem::create_directory(path.string() + ".tmp");
    // Set up after the successful Save, so the single line expected below belongs to the failed
    // one.
    testsupport::ErrorLog log;
    slot.Save("t2");
    EXPECT_EQ(slot.Load(), "t1");
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_TRUE(log.lines[0].starts_with("cannot remember the push token in " + path.string()))
        << log.lines[0];

    slot.Clear();
    EXPECT_FALSE(slot.Load());
    EXPECT_FALSE(services::SecretSlot("", "nothing").Load()) << "an empty path remembers nothing";
}

TEST(SecretSlot, ADamagedValueIsSetAsideAndLoggedNotReturned) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    // The first literal is split because "\xffabc" would read a, b and c as further hex digits.
    // The second passes its length, 7, because a plain literal would end at the NUL.
    const Case cases[] = {
        {"a byte that is not UTF-8", std::string("eyJ0\xff") + "abc"},
        {"a NUL byte", std::string("abc\0def", 7)},
        {"a line break", "abc\n"},
        {"a space", "abc def"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir dir;
        const auto path = dir.Path() / "session.token";
        {
            // The inner block closes the file, so all bytes are on disk before Load reads them.
            std::ofstream out(path, std::ios::binary);
            out << c.bytes;
        }
        testsupport::ErrorLog log;
        EXPECT_FALSE(services::SecretSlot(path, "sign-in").Load());
        EXPECT_FALSE(std::filesystem::exists(path));
        std::ifstream kept(path.string() + ".corrupt", std::ios::binary);
        // Compared byte for byte: the damaged value is moved aside unchanged, not cleaned up or
        // cut at the NUL.
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), c.bytes);
        EXPECT_EQ(log.lines, std::vector<std::string>{"sign-in: " + path.string() +
                                                      " is damaged; not used (kept as " +
                                                      path.string() + ".corrupt)"});
    }
}

}  // namespace
