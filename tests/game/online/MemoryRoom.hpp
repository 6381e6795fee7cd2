#pragma once
// Devices of one online match on in-memory services: a room laid out by hand, each device
// signed in as its seat's user and opening the room from its room list as a tapped card does.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "harness/OnlineDevice.hpp"
#include "engine/Runtime.hpp"
#include "services/InMemoryBackend.hpp"
#include "services/InMemoryDocumentDatabase.hpp"
#include "support/RoomLayout.hpp"

namespace memoryroom {

using testsupport::Room;
using testsupport::Seat;

/// Lays out `room` through `device`, with an entry in the room list of each seated user,
/// and waits until it is written.
inline void LayOutThrough(quartet::OnlineDevice& device, const Room& room) {
    auto& database = *device.Game().services.database;
    bool created = false;
    testsupport::LayOut(database, room, [&](services::Status status) {
        EXPECT_FALSE(status);
        std::vector<protocol::Mutation> entries;
        for (const Seat& s : room.seats)
            if (!s.uid.empty())
                entries.push_back(testsupport::SetOf("users/" + s.uid + "/myRooms/" + room.id,
                                                     {{"Timestamp", protocol::ServerTimestamp()}}));
        database.Commit(std::move(entries), [&](services::Status written) {
            EXPECT_FALSE(written);
            created = true;
        });
    });
    while (!created) device.Frame();
}

/// Signs `device` in as `seat`'s user and readies its match of `room` from the user's room
/// list, as the card does; whether it is ready to open.
inline bool Ready(quartet::OnlineDevice& device, const Room& room, const Seat& seat) {
    device.Game().authentication.user = services::AuthUser{seat.uid, seat.name, std::nullopt};
    device.ListRooms();
    for (int frames = 0; !device.Lists(room.id) && frames < 1000; ++frames) device.Frame();
    std::optional<bool> ready;
    device.ReadRoom(room.id, [&](bool r) { ready = r; });
    for (int frames = 0; !ready && frames < 1000; ++frames) device.Frame();
    return ready.value_or(false);
}

/// Services a device has besides its in-memory database (none by default).
using OtherServices = std::function<quartet::WorldServices(engine::Runtime&)>;

/// A device on `backend`.
inline std::unique_ptr<quartet::OnlineDevice> DeviceOn(
    std::shared_ptr<services::InMemoryBackend> backend, const quartet::OnlineDeviceSetup& setup,
    const OtherServices& others = {}) {
    return std::make_unique<quartet::OnlineDevice>(setup, [&](engine::Runtime& rt) {
        quartet::WorldServices services = others ? others(rt) : quartet::WorldServices{};
        services.database =
            std::make_shared<services::InMemoryDocumentDatabase>(backend, rt.mainThread());
        return services;
    });
}

/// A device on a backend of its own with `room` laid out, readied as the user of the seat
/// of `myColor`; the match is not opened yet.
inline std::unique_ptr<quartet::OnlineDevice> NewDevice(const Room& room,
                                                        const std::string& myColor,
                                                        const OtherServices& others = {}) {
    auto device = DeviceOn(std::make_shared<services::InMemoryBackend>(),
                           quartet::OnlineDeviceSetup{}, others);
    LayOutThrough(*device, room);
    for (const Seat& seat : room.seats)
        if (seat.color == myColor) {
            EXPECT_TRUE(Ready(*device, room, seat));
        }
    return device;
}

}  // namespace memoryroom
