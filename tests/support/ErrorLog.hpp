#pragma once
// Records the error lines the engine log writes while it lives.
#include <string>
#include <string_view>
#include <vector>

#include "engine/Log.hpp"

namespace testsupport {

class ErrorLog {
  public:
    ErrorLog() { engine::Logger::SetHook(&ErrorLog::Take, this); }
    ~ErrorLog() { engine::Logger::SetHook(nullptr, nullptr); }
    ErrorLog(const ErrorLog&) = delete;
    ErrorLog& operator=(const ErrorLog&) = delete;
    std::vector<std::string> lines;

  private:
    static void Take(engine::LogLevel level, std::string_view text, void* self) {
        if (level == engine::LogLevel::Error) static_cast<ErrorLog*>(self)->lines.emplace_back(text);
    }
};

}  // namespace testsupport
