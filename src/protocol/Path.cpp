/*
 * Parses slash-separated text into checked segments and derives text, parent and child paths from
 * them. Parse applies the limits and SegmentError; the other methods work on the stored segments
 * without checking again, and return new values.
 */
#include "protocol/Path.hpp"

#include "protocol/Limits.hpp"

namespace protocol {
namespace {

std::optional<std::string> SegmentError(std::string_view segment) {
    if (segment.size() > kMaxSegmentBytes) return "path segment too long";
    if (segment == "." || segment == "..") return "path segment '.' or '..'";
    for (unsigned char c : segment) {
        if (c < 0x20 || c == 0x7f || c == '\\') return "control character or '\\' in path";
    }
    return std::nullopt;
}

}  // namespace

std::optional<Path> Path::Parse(std::string_view text, std::string* why) {
    auto refuse = [&](std::string reason) -> std::optional<Path> {
        if (why) *why = std::move(reason);
        return std::nullopt;
    };
    // Limits the raw text, extra slashes included.
    if (text.size() > kMaxPathBytes) return refuse("path too long");
    Path path;
    std::size_t start = 0;
    // The <= allows one last pass at the end of the text, where the segment is empty and skipped;
    // start then passes the size and the loop ends. "/users//ann/" gives "users" and "ann".
    while (start <= text.size()) {
        std::size_t end = text.find('/', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view segment = text.substr(start, end - start);
        if (!segment.empty()) {
            if (auto error = SegmentError(segment)) return refuse(*error);
            if (path.segments_.size() == kMaxPathDepth) return refuse("path too deep");
            path.segments_.emplace_back(segment);
        }
        start = end + 1;
    }
    if (path.segments_.empty()) return refuse("empty path");
    return path;
}

std::string Path::String() const {
    std::string out;
    for (const auto& segment : segments_) {
        if (!out.empty()) out += '/';
        out += segment;
    }
    return out;
}

Path Path::Parent() const {
    Path parent = *this;
    // A single-segment path returns itself, which keeps Id() valid; code that walks upwards must
    // not wait for an empty path.
    if (parent.segments_.size() > 1) parent.segments_.pop_back();
    return parent;
}

Path Path::Child(std::string segment) const {
    Path child = *this;
    child.segments_.push_back(std::move(segment));
    return child;
}

}  // namespace protocol
