/*
 * Reads the published version into the world's shared gate, from which NewerVersionMessage later
 * builds a one-time notice.
 */
#include "game/account/VersionController.hpp"

#include "engine/Log.hpp"
#include "engine/Runtime.hpp"
#include "game/text/Translation.hpp"

namespace quartet {

void VersionController::CheckVersion() {
    auto& gate = game().versionController;
    gate.runningCode = appVersionCode;
    if (!runtime().network().Reachable()) {
        gate.checkComplete = true;
        return;
    }
    engine::Log("Checking version...");
    game().onlineController.ReadData(
        versionPath, [&gate](std::optional<services::DocumentSnapshot> snapshot) {
            // A missing document leaves stored as it was, but the check still completes, so
            // nothing waiting on it hangs.
            if (snapshot && snapshot->Exists())
                gate.stored = game::online::VersionData::FromDocument(snapshot->data);
            engine::Log("Finished version check");
            gate.checkComplete = true;
        });
}

std::string VersionController::NewerVersionMessage(GameState& game) {
    auto& gate = game.versionController;
    // With running code 5, a stored 5 gives no message; a stored 6 gives one, once.
    if (gate.newerShown || !gate.stored || gate.stored->Code <= gate.runningCode) return "";
    gate.newerShown = true;
    return Fill(Tr("A newer version ({0}) is available"), {gate.stored->Name.value_or("")});
}

}  // namespace quartet
