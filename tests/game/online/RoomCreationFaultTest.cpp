// A friends room whose service fails in the middle of its creation: afterwards the room is
// there with every seat and every invitation, or not at all. A room left without seats
// would sit in every random join's list; one without its invitations is never seen by the
// friends it waits for.
#include <gtest/gtest.h>

#include <deque>

#include "MemoryRoom.hpp"
#include "game/online/Rooms.hpp"

namespace {

using game::online::PlayerInfo;
using services::InMemoryOperation;

constexpr const char* kCreator = "u-yellow";
constexpr const char* kFriend = "u-ann";

// The documents of `collection` as they stand.
std::vector<services::DocumentSnapshot> Documents(quartet::OnlineDevice& device,
                                                  const std::string& collection) {
    std::optional<services::QuerySnapshot> seen;
    auto registration = device.Game().services.database->ListenCollection(
        collection, [&](services::QuerySnapshot s) { seen = std::move(s); });
    for (int frames = 0; !seen && frames < 100; ++frames) device.Frame();
    registration.Stop();
    return seen ? seen->documents : std::vector<services::DocumentSnapshot>{};
}

bool Exists(quartet::OnlineDevice& device, const std::string& path) {
    const auto slash = path.rfind('/');
    for (const auto& doc : Documents(device, path.substr(0, slash)))
        if (doc.id == path.substr(slash + 1)) return true;
    return false;
}

TEST(RoomCreationFault, ARoomIsMadeWholeWithItsInvitationsOrNotAtAll) {
    const struct {
        const char* what;
        std::string watched;  // the service fails once this collection holds a document
    } cases[] = {
        {"after the room document", "allPlayRooms"},
        {"after the seats and the creator's entry", std::string("users/") + kCreator + "/myRooms"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto backend = std::make_shared<services::InMemoryBackend>();
        auto device = memoryroom::DeviceOn(backend, quartet::OnlineDeviceSetup{});
        device->Game().authentication.user = services::AuthUser{kCreator, "Yve", std::nullopt};
        auto& database = *device->Game().services.database;
        bool friendExists = false;
        database.Set(std::string("users/") + kFriend, {{"CreatedOn", 1}},
                     [&](services::Status s) { friendExists = !s; });
        for (int frames = 0; !friendExists && frames < 100; ++frames) device->Frame();
        ASSERT_TRUE(friendExists);

        auto watch = database.ListenCollection(c.watched, [&](services::QuerySnapshot s) {
            if (!s.documents.empty()) backend->SetFailing(InMemoryOperation::DocumentWrite, true);
        });
        std::optional<bool> ready;
        game::online::CreateRoom(
            device->Game(), 2,
            std::deque<PlayerInfo>{PlayerInfo{std::nullopt, kFriend, "fb-ann", "Ann"}},
            [&](bool r) { ready = r; });
        for (int frames = 0; !ready && frames < 1000; ++frames) device->Frame();
        ASSERT_TRUE(ready.has_value());
        watch.Stop();
        backend->SetFailing(InMemoryOperation::DocumentWrite, false);

        const auto rooms = Documents(*device, "allPlayRooms");
        if (*ready) {
            EXPECT_EQ(rooms.size(), 1u) << "ready, so the room exists";
        }
        for (const auto& room : rooms) {
            const std::string prefix = "allPlayRooms/" + room.id + "/";
            for (const char* seat : {"yellow/info", "yellow/playData", "red/info", "red/playData"})
                EXPECT_TRUE(Exists(*device, prefix + seat)) << room.id << " has no " << seat;
            EXPECT_TRUE(Exists(*device, std::string("users/") + kFriend + "/myRooms/" + room.id))
                << "the friend was never invited to " << room.id;
        }
    }
}

}  // namespace
