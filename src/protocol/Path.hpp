#pragma once
// Slash-separated paths: collection and document ids alternate; empty segments are ignored.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace protocol {

/// A parsed, validated path to a document (even depth) or a collection (odd depth).
class Path {
  public:
    /// Parses `text`; none when it is empty, too long, too deep or holds a bad segment.
    static std::optional<Path> Parse(std::string_view text, std::string* why = nullptr);

    /// True when the path names a document.
    bool IsDocument() const { return segments_.size() % 2 == 0; }
    /// True when the path names a collection.
    bool IsCollection() const { return !IsDocument(); }
    /// The segments, in order.
    const std::vector<std::string>& Segments() const { return segments_; }
    /// The canonical text: segments joined by "/".
    std::string String() const;
    /// The last segment (the document id for a document).
    const std::string& Id() const { return segments_.back(); }
    /// The enclosing collection of a document, or the enclosing document of a collection.
    Path Parent() const;
    /// This path with `segment` appended (must be a valid segment).
    Path Child(std::string segment) const;
    /// Paths compare by their segments.
    friend bool operator==(const Path&, const Path&) = default;

  private:
    std::vector<std::string> segments_;
};

}  // namespace protocol
