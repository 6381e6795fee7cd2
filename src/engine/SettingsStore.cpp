/*
 * Keeps integer and string settings in memory and mirrors them to a JSON file. Loading fills the
 * map directly, while setters and deletions go through Changed, which marks the store dirty and
 * notifies listeners. A flush serializes the whole map and hands it to a background writer, whose
 * failures are collected on a later flush and make the store dirty again if no newer write was
 * handed over. The functions at the end replace a file through a temporary one, so a reader sees
 * either the old contents or the new.
 */
#include "engine/SettingsStore.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <nlohmann/json.hpp>

#include "engine/FileWriter.hpp"
#include "base/JsonInt.hpp"
#include "engine/Log.hpp"

namespace engine {

namespace {

// Returns nullopt when the file cannot be opened or a read fails, so an empty file (an empty
// string) stays distinct from an unreadable one.
std::optional<std::string> ReadAll(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A signal interrupted the read before it got data; try again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        text.append(buffer, std::size_t(n));
    }
    ::close(fd);
    return text;
}

}  // namespace

SettingsStore::SettingsStore(std::filesystem::path file) : file_(std::move(file)) {
    Load();
}

// Without a file the store lives in memory only: flushing just clears the dirty mark.
SettingsStore::SettingsStore() = default;
SettingsStore::~SettingsStore() = default;
SettingsStore::SettingsStore(SettingsStore&&) noexcept = default;
SettingsStore& SettingsStore::operator=(SettingsStore&&) noexcept = default;

void SettingsStore::Load() {
    std::error_code ec;
    const auto status = std::filesystem::status(*file_, ec);
    // A missing file is the normal first start, so it sets no load problem.
    if (!std::filesystem::exists(status)) return;
    // Only text actually read can be called corrupt: setting aside what could not be read
    // would replace an earlier copy with an empty one.
    const std::optional<std::string> text =
        std::filesystem::is_regular_file(status) ? ReadAll(*file_) : std::nullopt;
    if (!text) {
        LogError("settings: cannot read " + file_->string() + "; starting empty");
        loadProblem_ = "cannot read " + file_->string();
        return;
    }
    // Whatever is not taken is kept beside the store: the next write replaces the file.
    const auto aside = file_->string() + ".corrupt";
    // With exceptions off, a syntax error yields a discarded value. An empty file ends up here too
    // and counts as corrupt.
    const auto json = nlohmann::json::parse(*text, nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        WriteFileAtomically(aside, *text);
        LogError("settings: " + file_->string() + " is corrupt; starting empty (kept as " + aside +
                 ")");
        loadProblem_ = file_->string() + " is corrupt";
        return;
    }
    std::string skipped;
    for (const auto& [key, value] : json.items()) {
        if (auto number = base::Int32Of(value)) {
            // Stored without Changed: loaded values match the file, so they must neither notify
            // listeners nor cause a write.
            values_[key] = *number;
        } else if (value.is_string()) {
            values_[key] = value.get<std::string>();
        } else {
            // Builds a quoted list for the log: keys a and b give "a", "b".
            skipped += (skipped.empty() ? "\"" : ", \"") + key + "\"";
        }
    }
    if (skipped.empty()) return;
    WriteFileAtomically(aside, *text);
    LogError("settings: ignoring " + skipped + " in " + file_->string() +
             " (neither a 32-bit integer nor a string; the file is kept as " + aside + ")");
}

int SettingsStore::GetInt(std::string_view key, int defaultValue) const {
    auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    // A key that holds a string reads as the default; text is not converted to a number.
    const int* value = std::get_if<int>(&it->second);
    return value ? *value : defaultValue;
}

std::string SettingsStore::GetString(std::string_view key, std::string_view defaultValue) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::string(defaultValue);
    const std::string* value = std::get_if<std::string>(&it->second);
    return value ? *value : std::string(defaultValue);
}

void SettingsStore::SetInt(std::string_view key, int value) {
    auto [it, inserted] = values_.try_emplace(std::string(key), value);
    // Setting an equal value neither notifies nor dirties the store. The comparison includes the
    // type, so the integer 5 replaces the string "5" and counts as a change.
    if (!inserted && it->second == Value(value)) return;
    it->second = value;
    Changed(key);
}

void SettingsStore::SetString(std::string_view key, std::string_view value) {
    auto [it, inserted] = values_.try_emplace(std::string(key), std::string(value));
    if (!inserted && it->second == Value(std::string(value))) return;
    it->second = std::string(value);
    Changed(key);
}

bool SettingsStore::HasKey(std::string_view key) const {
    return values_.find(key) != values_.end();
}

void SettingsStore::DeleteKey(std::string_view key) {
    auto it = values_.find(key);
    if (it == values_.end()) return;
    values_.erase(it);
    Changed(key);
}

void SettingsStore::DeleteAll() {
    if (values_.empty()) return;
    // The map is emptied before the first notification, so listeners see the final state and can
    // set values again without disturbing this loop.
    const auto deleted = std::exchange(values_, {});
    for (const auto& entry : deleted) Changed(entry.first);
}

void SettingsStore::Changed(std::string_view key) {
    // Marked before listeners run, so a flush from within a listener already includes this change.
    dirty_ = true;
    onChanged.Invoke(key);
}

std::string SettingsStore::Serialize() const {
    nlohmann::json json = nlohmann::json::object();
    for (const auto& entry : values_)
        std::visit([&](const auto& v) { json[entry.first] = v; }, entry.second);
    return json.dump(1, '\t');
}

// Collects the writer's last failure, if there is one, and returns whether there was. Without one,
// it checks whether an earlier failure has been overcome.
bool SettingsStore::ReportFailedWrite() {
    if (!writer_) return false;
    auto failure = writer_->TakeFailure();
    if (!failure) {
        NoteRecovery();
        return false;
    }
    // A full disk fails every frame's write: told once, and the writes go on.
    if (!failingSince_) {
        LogError("settings: " + failure->message + " (retrying; logged once)");
        saveProblem_ = failure->message;
    }
    // Moves on with each failure, so only a write newer than the latest failed one counts as
    // recovery.
    failingSince_ = failure->generation;
    // A newer write already handed over carries these changes too.
    if (failure->generation == lastHanded_) dirty_ = true;
    return true;
}

void SettingsStore::NoteRecovery() {
    if (!failingSince_ || writer_->LastSucceeded() <= *failingSince_) return;
    failingSince_.reset();
    saveProblem_.reset();
    Log("settings: " + file_->string() + " is written again");
}

void SettingsStore::FlushInBackground() {
    // Must come before the dirty check: a failed last write sets dirty_ again, and that is what
    // makes this call retry it.
    ReportFailedWrite();
    if (!dirty_ || !file_) {
        dirty_ = false;
        return;
    }
    if (!writer_) writer_ = std::make_unique<FileWriter>(*file_);
    // Each write carries the whole map, so a later one makes up for an earlier failure. The
    // returned generation lets ReportFailedWrite tell whether the failed write was the newest.
    lastHanded_ = writer_->Write(Serialize());
    dirty_ = false;
}

// Blocks until the writer is idle and returns false if a write failed; the store then stays dirty
// for the next flush. With no writer, nothing was ever handed over, which counts as success.
bool SettingsStore::Flush() {
    FlushInBackground();
    if (!writer_) return true;
    writer_->WaitUntilIdle();
    return !ReportFailedWrite();
}

namespace {

// write may take only part of the data: if it accepts 4 of 10 bytes, the loop goes on with the
// remaining 6.
bool WriteAll(int fd, std::string_view contents) {
    while (!contents.empty()) {
        const ssize_t n = ::write(fd, contents.data(), contents.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        contents.remove_prefix(std::size_t(n));
    }
    return true;
}

// Safe on the writer thread, unlike strerror.
std::string ErrorText(int code) {
    return std::error_code(code, std::generic_category()).message();
}

// Syncing the directory makes the rename itself durable. It is best effort: by then the new
// contents are already in place, so a failure is not reported.
void SyncDirectory(const std::filesystem::path& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

std::optional<std::string> TryWriteFileAtomically(const std::filesystem::path& path,
                                                  std::string_view contents) {
    const auto dir = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    std::error_code ec;
    // An error here is not checked, because opening the temporary file then fails and reports it.
    std::filesystem::create_directories(dir, ec);
    // The temporary file sits beside the target, since rename cannot cross file systems.
    const auto temp = path.string() + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return "cannot write " + temp + ": " + ErrorText(errno);
    // The data must reach the disk before the rename; otherwise a crash could leave the final name
    // on an incomplete file.
    const bool ok = WriteAll(fd, contents) && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
        std::string error = "cannot write " + path.string() + ": " + ErrorText(errno);
        ::unlink(temp.c_str());
        return error;
    }
    SyncDirectory(dir);
    return std::nullopt;
}

bool WriteFileAtomically(const std::filesystem::path& path, std::string_view contents) {
    auto error = TryWriteFileAtomically(path, contents);
    if (error) LogError("settings: " + *error);
    return !error;
}

}  // namespace engine
