// Opening a tapped ad's link: which addresses are opened at all, and that the opener program
// gets the address as its one argument with no shell between (a fake opener records it).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "services/LinkOpener.hpp"
#include "support/ServerProcess.hpp"

namespace {

using namespace std::chrono_literals;

TEST(LinkOpener, OpensOnlyWebAddressesWithAHost) {
    struct Case {
        std::string url;
        bool opens;
    };
    const std::vector<Case> cases{
        {"https://quartet.example/modes", true},
        {"http://quartet.example", true},
        {"https://127.0.0.1:8443/a?b=c&d=%20e#top", true},
        {"", false},
        {"quartet.example/modes", false},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"mailto:ann@quartet.example", false},
        {"ftp://quartet.example/", false},
        {"-http://quartet.example/", false},
        {"https://", false},
        {"https:///path", false},
        {"https://user@quartet.example/", false},
        {"https://quartet.example:99999/", false},
        {"https://quartet.example/a b", false},
        {"https://quartet.example/\ttab", false},
        {"https://quartet.example/\nnext", false},
        {"https://quartet.example/caf\xc3\xa9", false},
        {"https://quartet.example/" + std::string(services::kMaxLinkBytes, 'a'), false},
    };
    for (const auto& c : cases) EXPECT_EQ(services::IsOpenableLink(c.url), c.opens) << c.url;
}

// A stand-in for xdg-open that writes how many arguments it got and the first one.
class FakeOpener {
  public:
    explicit FakeOpener(const std::filesystem::path& dir)
        : program_(dir / "fake-open"), record_(dir / "opened") {
        std::ofstream(program_) << "#!/bin/sh\nprintf '%s\\n%s' \"$#\" \"$1\" > " +
                                       record_.string() + ".tmp\nmv " + record_.string() +
                                       ".tmp " + record_.string() + "\n";
        ::chmod(program_.c_str(), 0755);
    }
    std::string program() const { return program_.string(); }
    /// What the opener recorded, once it has run (empty after 10 s without a run).
    std::string Recorded() const {
        for (auto until = std::chrono::steady_clock::now() + 10s;
             !std::filesystem::exists(record_) && std::chrono::steady_clock::now() < until;)
            std::this_thread::sleep_for(10ms);
        std::ifstream in(record_);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    bool Ran() const { return std::filesystem::exists(record_); }

  private:
    std::filesystem::path program_;
    std::filesystem::path record_;
};

TEST(LinkOpener, TheOpenerGetsTheLinkAsItsOneArgumentWithoutAShell) {
    testsupport::TempDir dir;
    FakeOpener fake(dir.Path());
    const auto planted = dir.Path() / "planted";
    // A shell would run the touch commands and split the words.
    const std::string url = "https://quartet.example/go;touch${IFS}" + planted.string() +
                            "?a=$(touch${IFS}" + planted.string() + ")&b=`id`|x";
    ASSERT_TRUE(services::IsOpenableLink(url));
    services::LinkOpener opener(fake.program());
    ASSERT_TRUE(opener.Open(url));
    EXPECT_EQ(fake.Recorded(), "1\n" + url);
    EXPECT_FALSE(std::filesystem::exists(planted));
}

TEST(LinkOpener, ARefusedLinkOrAMissingOpenerStartsNothing) {
    testsupport::TempDir dir;
    FakeOpener fake(dir.Path());
    services::LinkOpener opener(fake.program());
    EXPECT_FALSE(opener.Open("javascript:alert(1)"));
    EXPECT_FALSE(opener.Open("file:///etc/passwd"));
    EXPECT_FALSE(fake.Ran());
    services::LinkOpener missing((dir.Path() / "no-such-opener").string());
    EXPECT_FALSE(missing.Open("https://quartet.example/"));
}

}  // namespace
