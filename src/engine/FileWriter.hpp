#pragma once
// Writes one file from a background thread, so that an fsync never stalls a frame.
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

namespace engine {

class FileWriter {
  public:
    /// A write that failed, as the main thread learns of it.
    struct Failure {
        std::uint64_t generation;
        std::string message;
    };

    explicit FileWriter(std::filesystem::path path);
    /// Finishes the write under way and the one waiting, then stops the thread.
    ~FileWriter();
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    /// Queues the whole new contents of the file; returns its generation. A queued write
    /// that has not started yet is replaced, so the file never goes back to older contents.
    std::uint64_t Write(std::string contents);
    /// The latest failure not yet taken, if any.
    std::optional<Failure> TakeFailure();
    /// The generation of the latest write that succeeded (0: none yet).
    std::uint64_t LastSucceeded();
    /// Blocks until nothing is queued or being written.
    void WaitUntilIdle();

  private:
    void Run(std::stop_token stop);

    const std::filesystem::path path_;
    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::condition_variable idle_;
    std::optional<std::string> queued_;
    std::uint64_t queuedGeneration_ = 0;
    std::uint64_t lastGeneration_ = 0;
    std::uint64_t lastSucceeded_ = 0;
    bool writing_ = false;
    std::optional<Failure> failure_;
    std::jthread thread_;  // last: started once every member above exists
};

}  // namespace engine
