/*
 * Chooses the storage backend by URL prefix: SQLite receives what follows `sqlite:`, PostgreSQL
 * the whole URL, and an unknown prefix throws.
 */
#include "server/Store.hpp"

#include <stdexcept>

#include "server/PgStore.hpp"
#include "server/SqliteStore.hpp"

namespace server {

std::unique_ptr<Store> OpenStore(const std::string& url) {
    if (url.rfind("sqlite:", 0) == 0) return std::make_unique<SqliteStore>(url.substr(7));
    if (url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0)
        return std::make_unique<PgStore>(url);
    throw std::runtime_error("--db wants sqlite:PATH or postgresql://...");
}

}  // namespace server
