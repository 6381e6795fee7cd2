/*
 * Chooses the processes behind the two ports: SQLite fills only a_, PostgreSQL fills both, and an
 * unset cluster leaves both null, which Available() reports.
 */
#include "support/Instances.hpp"

#include <unistd.h>

namespace testsupport {

Instances::Instances(const std::string& store, const std::string& databaseName,
                     const std::vector<std::string>& extraArgs) {
    if (store == "sqlite") {
        a_ = std::make_unique<ServerProcess>("sqlite:" + (dir_.Path() / "db").string(),
                                             dir_.Path() / "secret", 0, extraArgs);
        return;
    }
    // The pid keeps test processes running at once from dropping each other's database.
    std::string url = FreshPostgresDatabase(databaseName + "_" + std::to_string(getpid()));
    if (url.empty()) return;
    a_ = std::make_unique<ServerProcess>(url, dir_.Path() / "secret", 0, extraArgs);
    b_ = std::make_unique<ServerProcess>(url, dir_.Path() / "secret", 0, extraArgs);
}

}  // namespace testsupport
