/*
 * Checks a link, starts the opener program on it and remembers the child's process id. Ended
 * children are collected at the next Open or on destruction, which does not wait for those still
 * running.
 */
#include "services/LinkOpener.hpp"

#include <sys/wait.h>

#include <algorithm>

#include "engine/Log.hpp"
#include "services/HttpFetch.hpp"
#include "services/Spawn.hpp"

namespace services {

bool IsOpenableLink(std::string_view url) {
    if (url.empty() || url.size() > kMaxLinkBytes) return false;
    const bool printable = std::all_of(url.begin(), url.end(), [](unsigned char c) {
        return c > 0x20 && c < 0x7f;
    });
    return printable && ParseHttpUrl(url).has_value();
}

LinkOpener::~LinkOpener() {
    Reap();
}

bool LinkOpener::Open(const std::string& url) {
    Reap();
    if (!IsOpenableLink(url)) {
        engine::LogError("ad link refused: not an http or https address");
        return false;
    }
    const auto pid = SpawnQuietly({command_, url});
    if (!pid) {
        engine::LogError("ad link: " + command_ + " cannot be started");
        return false;
    }
    running_.push_back(*pid);
    return true;
}

void LinkOpener::Reap() {
    std::erase_if(running_, [](pid_t pid) {
        int status = 0;
        // With WNOHANG, waitpid returns 0 while the child runs, which keeps it listed; an ended
        // child or an error drops it.
        return waitpid(pid, &status, WNOHANG) != 0;
    });
}

}  // namespace services
