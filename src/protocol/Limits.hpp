#pragma once
// Service limits, shared so the client can refuse early with the same words as the server.
#include <cstddef>

namespace protocol {

/// Protocol version spoken by this build; the client refuses a server with another one.
inline constexpr int kProtocolVersion = 2;
/// Largest encoded document body.
inline constexpr std::size_t kMaxDocumentBytes = 1u << 20;
/// Largest WebSocket message (a document plus its envelope).
inline constexpr std::size_t kMaxMessageBytes = kMaxDocumentBytes + (64u << 10);
/// Longest path in bytes.
inline constexpr std::size_t kMaxPathBytes = 1024;
/// Most segments in a path.
inline constexpr std::size_t kMaxPathDepth = 16;
/// The longest room-chat message, in characters (Unicode code points).
inline constexpr std::size_t kMaxChatMessage = 200;
/// Longest path segment in bytes.
inline constexpr std::size_t kMaxSegmentBytes = 256;
/// Deepest nesting of arrays and maps inside a document.
inline constexpr int kMaxValueDepth = 20;
/// Longest field name in bytes.
inline constexpr std::size_t kMaxFieldNameBytes = 256;
/// Most live listeners one connection may hold.
inline constexpr std::size_t kMaxListenersPerConnection = 256;
/// Most writes in one transaction commit.
inline constexpr std::size_t kMaxWritesPerCommit = 64;
/// Largest query limit.
inline constexpr int kMaxQueryLimit = 1000;

}  // namespace protocol
