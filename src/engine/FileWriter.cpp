/*
 * Hands file contents from callers to one worker thread through a single slot guarded by a mutex.
 * Write fills the slot and wakes the worker; Run empties it, writes the file and records the
 * outcome, which callers poll with TakeFailure and LastSucceeded.
 */
#include "engine/FileWriter.hpp"

#include "engine/SettingsStore.hpp"

namespace engine {

FileWriter::FileWriter(std::filesystem::path path)
    : path_(std::move(path)), thread_([this](std::stop_token stop) { Run(stop); }) {}

FileWriter::~FileWriter() {
    WaitUntilIdle();
    thread_.request_stop();
}

std::uint64_t FileWriter::Write(std::string contents) {
    std::lock_guard lock(mutex_);
    queued_ = std::move(contents);
    queuedGeneration_ = ++lastGeneration_;
    wake_.notify_one();
    return queuedGeneration_;
}

std::optional<FileWriter::Failure> FileWriter::TakeFailure() {
    std::lock_guard lock(mutex_);
    return std::exchange(failure_, std::nullopt);
}

std::uint64_t FileWriter::LastSucceeded() {
    std::lock_guard lock(mutex_);
    return lastSucceeded_;
}

void FileWriter::WaitUntilIdle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return !queued_ && !writing_; });
}

void FileWriter::Run(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    // After a stop request the wait returns the predicate's value, so contents still queued are
    // written before the loop ends.
    while (wake_.wait(lock, stop, [this] { return queued_.has_value(); })) {
        std::string contents = std::move(*queued_);
        queued_.reset();
        const std::uint64_t generation = queuedGeneration_;
        writing_ = true;
        // Released so that Write need not wait for the disk; writing_ keeps WaitUntilIdle blocked
        // meanwhile, as queued_ is already empty.
        lock.unlock();
        std::optional<std::string> error = TryWriteFileAtomically(path_, contents);
        lock.lock();
        writing_ = false;
        // Only the latest failure matters: a later success or retry supersedes it.
        if (error) {
            failure_ = Failure{generation, std::move(*error)};
        } else {
            lastSucceeded_ = generation;
        }
        if (!queued_) idle_.notify_all();
    }
}

}  // namespace engine
