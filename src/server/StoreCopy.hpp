#pragma once
// Whole-database copies: a backup of a SQLite database while its server runs, and a move
// of every document with its version from one database to another.
#include <cstddef>
#include <filesystem>
#include <string>

namespace server {

/// Writes a consistent copy of the SQLite database of `url` ("sqlite:PATH") to the new file
/// `destination`, with SQLite's online backup: safe while a server writes to it. Throws with
/// the reason; for a PostgreSQL URL the reason says what to run instead.
void BackUp(const std::string& url, const std::filesystem::path& destination);

/// Copies every document with its version from database `from` into database `to`, which
/// must hold no documents; returns how many it copied. A SQLite source must not be in use
/// by a server. Throws with the reason.
std::size_t Migrate(const std::string& from, const std::string& to);

}  // namespace server
