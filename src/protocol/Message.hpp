#pragma once
// JSON envelopes of the wire protocol and the codecs of the values they carry.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "protocol/Error.hpp"
#include "protocol/Mutation.hpp"
#include "protocol/Query.hpp"
#include "protocol/Value.hpp"

namespace protocol {

/// A request as read off the wire: its id, op name and the whole message.
struct Request {
    std::int64_t id = 0;
    std::string op;
    Value body;
};

/// Parses one request message; the error carries the request id when it could be read.
std::variant<Request, Error> ParseRequest(std::string_view text, std::int64_t* idOut = nullptr);
/// The JSON text of a message; never throws (bytes that are not UTF-8 become U+FFFD).
std::string Encode(const Value& message);
/// A success response {"id":id,"ok":true,...fields}.
Value MakeResponse(std::int64_t id, Value fields = Value::object());
/// A failure response {"id":id,"ok":false,"error":{...}}.
Value MakeErrorResponse(std::int64_t id, const Error& error);
/// The error of a failure response, none for success.
std::optional<Error> ResponseError(const Value& response);

/// Reads the string member `key`; sets `error` when missing or not a string.
std::optional<std::string> RequireString(const Value& body, const char* key, Error& error);
/// Reads and validates the path member `key`.
std::optional<Path> RequirePath(const Value& body, const char* key, Error& error);
/// Parses and validates a path; sets `error` when it is not one.
std::optional<Path> ParsePath(std::string_view text, Error& error);
/// Reads the document fields member "data" and validates them.
std::optional<Value> RequireFields(const Value& body, Error& error);
/// Why the service refuses `fields` as a document body (bad names or values, too large).
std::optional<Error> CheckFields(const Value& fields);

/// Encodes a mutation as {"op":..,"path":..,"data":..,"ifVersion":..}.
Value MutationToJson(const Mutation& mutation);
/// Decodes a mutation; validates kind, path (a document) and fields.
std::variant<Mutation, Error> MutationFromJson(const Value& json);
/// Encodes a query (without the op envelope).
Value QueryToJson(const Query& query);
/// Decodes and validates a query.
std::variant<Query, Error> QueryFromJson(const Value& json);
/// Encodes a document entry as {"id":..,"data":..,"version":..}.
Value EntryToJson(const DocumentEntry& entry);
/// Decodes a document entry; none when malformed.
std::optional<DocumentEntry> EntryFromJson(const Value& json);

}  // namespace protocol
