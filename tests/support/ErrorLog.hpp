#pragma once
// Records the error lines (or every line) the engine log writes while it lives.
#include <string>
#include <string_view>
#include <vector>

#include "engine/Log.hpp"

namespace testsupport {

class ErrorLog {
  public:
    explicit ErrorLog(bool everyLine = false) : everyLine_(everyLine) {
        engine::Logger::SetHook(&ErrorLog::Take, this);
    }
    ~ErrorLog() { engine::Logger::SetHook(nullptr, nullptr); }
    ErrorLog(const ErrorLog&) = delete;
    ErrorLog& operator=(const ErrorLog&) = delete;
    std::vector<std::string> lines;
    /// Whether `text` was written.
    bool Has(std::string_view text) const {
        for (const auto& line : lines)
            if (line == text) return true;
        return false;
    }

  private:
    bool everyLine_;
    static void Take(engine::LogLevel level, std::string_view text, void* self) {
        auto* log = static_cast<ErrorLog*>(self);
        if (log->everyLine_ || level == engine::LogLevel::Error) log->lines.emplace_back(text);
    }
};

}  // namespace testsupport
