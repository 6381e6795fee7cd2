/*
 * When the device is online, finds the service starter on the "Canvas" object and has it start the
 * services; a missing starter is logged and nothing is started.
 */
#include "game/home/LoadingController.hpp"

#include "engine/Log.hpp"
#include "engine/Runtime.hpp"
#include "game/account/ServiceStarter.hpp"

namespace quartet {

void LoadingController::Awake() {
    if (!runtime().network().Reachable()) return;
    engine::Object* canvas = runtime().Find("Canvas");
    auto* starter = canvas ? canvas->GetComponent<ServiceStarter>() : nullptr;
    if (!starter) {
        engine::LogError("LoadingController: no service starter on Canvas");
        return;
    }
    starter->InitializeServices();
}

}  // namespace quartet
