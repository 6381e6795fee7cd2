#pragma once
// A device of one online match on in-memory services, with its room's documents written.
#include <functional>
#include <memory>

#include "apps/sim/OnlineDevice.hpp"
#include "engine/Runtime.hpp"
#include "services/InMemoryBackend.hpp"
#include "services/InMemoryDocumentDatabase.hpp"

namespace memoryroom {

/// Services a device has besides its in-memory database (none by default).
using OtherServices = std::function<quartet::WorldServices(engine::Runtime&)>;

/// The device plays `setup` on a backend of its own; the match is not opened yet.
inline std::unique_ptr<quartet::OnlineDevice> NewDevice(const quartet::OnlineDeviceSetup& setup,
                                                        const OtherServices& others = {}) {
    auto backend = std::make_shared<services::InMemoryBackend>();
    auto device = std::make_unique<quartet::OnlineDevice>(setup, [&](engine::Runtime& rt) {
        quartet::WorldServices services = others ? others(rt) : quartet::WorldServices{};
        services.database =
            std::make_shared<services::InMemoryDocumentDatabase>(backend, rt.mainThread());
        return services;
    });
    bool created = false;
    quartet::CreateRoomDocuments(*device->Game().services.database, setup,
                                 [&](services::Status) { created = true; });
    while (!created) device->Frame();
    return device;
}

}  // namespace memoryroom
