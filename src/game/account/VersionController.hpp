#pragma once
// The sign-in scene's version check: reads the version document beside the running version.
#include <string>

#include "game/GameBehaviour.hpp"

namespace quartet {

class VersionController : public GameBehaviour<VersionController> {
  public:
    /// Path of the version document.
    std::string versionPath = "app/version";
    /// The running application's version name and number.
    std::string appVersion = "1.0";
    int appVersionCode = 1;

    /// Reads the version document (not offline); either way the check counts as complete.
    void CheckVersion();
    /// The message the home screen shows once per run when a newer version is published;
    /// empty when there is none.
    static std::string NewerVersionMessage(GameState& game);
};

}  // namespace quartet
