/*
 * Translates between JSON and the protocol's requests, responses, mutations, queries and entries,
 * checking what comes in. Decoders report bad input through a returned Error, an error parameter
 * or an empty optional. The Require functions build on each other: a path is first read as a
 * string, then parsed, and the first failure sets the error that the caller passes on. Encoders
 * leave out optional members that are unset, and the decoders read a missing one as unset.
 */
#include "protocol/Message.hpp"

#include "protocol/Limits.hpp"

namespace protocol {

// The id is handed out as soon as it is read, so a failure over "op" can still be answered under
// it. On earlier failures `idOut` is left untouched, so the caller should give it a starting
// value.
std::variant<Request, Error> ParseRequest(std::string_view text, std::int64_t* idOut) {
    // Checked before parsing, so an oversized message costs no parse.
    if (text.size() > kMaxMessageBytes) return Error{codes::kTooLarge, "message too large"};
    // The last argument turns off exceptions: malformed text gives a discarded value, tested next.
    Value json = Value::parse(text, nullptr, false);
    if (json.is_discarded()) return Error{codes::kBadRequest, "malformed JSON"};
    if (!json.is_object()) return Error{codes::kBadRequest, "a request must be a JSON object"};
    auto id = json.find("id");
    if (id == json.end() || !id->is_number_integer())
        return Error{codes::kBadRequest, "request needs an integer \"id\""};
    Request request;
    request.id = id->get<std::int64_t>();
    if (idOut) *idOut = request.id;
    auto op = json.find("op");
    if (op == json.end() || !op->is_string())
        return Error{codes::kBadRequest, "request needs a string \"op\""};
    request.op = op->get<std::string>();
    // Moved last, because `id` and `op` are iterators into this object. The body keeps both
    // members.
    request.body = std::move(json);
    return request;
}

std::string Encode(const Value& message) {
    // The replace handler matters because the default one throws on bytes that are not UTF-8.
    return message.dump(-1, ' ', false, Value::error_handler_t::replace);
}

Value MakeResponse(std::int64_t id, Value fields) {
    // Anything but an object is dropped for an empty one. The id and "ok" are written afterwards,
    // so they win over fields of the same name.
    if (!fields.is_object()) fields = Value::object();
    fields["id"] = id;
    fields["ok"] = true;
    return fields;
}

Value MakeErrorResponse(std::int64_t id, const Error& error) {
    Value body{{"code", error.code}, {"message", error.message}};
    // Sent only when positive; ResponseError reads its absence back as 0.
    if (error.retryAfterMs > 0) body["retryAfterMs"] = error.retryAfterMs;
    return Value{{"id", id}, {"ok", false}, {"error", std::move(body)}};
}

std::optional<Error> ResponseError(const Value& response) {
    // A response without "ok" counts as a failure.
    if (response.value("ok", false)) return std::nullopt;
    // When "error" is missing, the empty object stands in and its lifetime is extended by the
    // reference; the code then falls back to "internal" and the message to an empty one.
    const Value& error = response.contains("error") ? response["error"] : Value::object();
    auto retry = error.find("retryAfterMs");
    return Error{error.value("code", std::string(codes::kInternal)),
                 error.value("message", std::string()),
                 retry != error.end() && retry->is_number_integer() ? retry->get<std::int64_t>()
                                                                    : 0};
}

// `error` is written only on failure, so the returned optional, not `error`, tells whether the
// read worked.
std::optional<std::string> RequireString(const Value& body, const char* key, Error& error) {
    auto it = body.find(key);
    if (it == body.end() || !it->is_string()) {
        error = {codes::kInvalidArgument, std::string("\"") + key + "\" must be a string"};
        return std::nullopt;
    }
    return it->get<std::string>();
}

// The error code tells the two failures apart: invalid_argument for a member that is missing or no
// string, invalid_path for text that doesn't parse.
std::optional<Path> RequirePath(const Value& body, const char* key, Error& error) {
    auto text = RequireString(body, key, error);
    if (!text) return std::nullopt;
    return ParsePath(*text, error);
}

std::optional<Path> ParsePath(std::string_view text, Error& error) {
    std::string why;
    auto path = Path::Parse(text, &why);
    if (!path) error = {codes::kInvalidPath, why};
    return path;
}

std::optional<Value> RequireFields(const Value& body, Error& error) {
    auto it = body.find("data");
    if (it == body.end()) {
        error = {codes::kInvalidArgument, "\"data\" is missing"};
        return std::nullopt;
    }
    if (auto refused = CheckFields(*it)) {
        error = std::move(*refused);
        return std::nullopt;
    }
    return *it;
}

// The size is that of the compact JSON text, quotes and field names included; exactly 1,048,576
// bytes still pass.
std::optional<Error> CheckFields(const Value& fields) {
    if (auto why = ValidateFields(fields)) return Error{codes::kInvalidArgument, *why};
    if (fields.dump().size() > kMaxDocumentBytes)
        return Error{codes::kTooLarge, "document larger than 1 MiB"};
    return std::nullopt;
}

Value MutationToJson(const Mutation& mutation) {
    Value json{{"op", MutationKindName(mutation.kind)}, {"path", mutation.path.String()}};
    // A delete has no body, and MutationFromJson doesn't ask for one.
    if (mutation.kind != MutationKind::Delete) json["data"] = mutation.fields;
    // Tests whether a version is set, not its value, so 0, which demands that the document not
    // exist, is sent as well.
    if (mutation.ifVersion) json["ifVersion"] = *mutation.ifVersion;
    return json;
}

std::variant<Mutation, Error> MutationFromJson(const Value& json) {
    Error error;
    if (!json.is_object()) return Error{codes::kInvalidArgument, "a write must be a map"};
    auto op = RequireString(json, "op", error);
    if (!op) return error;
    auto kind = MutationKindFromName(*op);
    if (!kind) return Error{codes::kInvalidArgument, "unknown write kind \"" + *op + "\""};
    auto path = RequirePath(json, "path", error);
    if (!path) return error;
    if (!path->IsDocument()) return Error{codes::kInvalidPath, "a write needs a document path"};
    // Starts with an empty body, which a delete keeps: any "data" sent with it is ignored.
    Mutation mutation{*kind, *path, Value::object(), std::nullopt};
    if (*kind != MutationKind::Delete) {
        auto fields = RequireFields(json, error);
        if (!fields) return error;
        mutation.fields = std::move(*fields);
    }
    // A null "ifVersion" means the same as none, an unconditional write, while 0 is kept as a
    // condition.
    if (auto it = json.find("ifVersion"); it != json.end() && !it->is_null()) {
        if (!it->is_number_integer() || it->get<std::int64_t>() < 0)
            return Error{codes::kInvalidArgument, "\"ifVersion\" must be a non-negative integer"};
        mutation.ifVersion = it->get<std::int64_t>();
    }
    return mutation;
}

Value QueryToJson(const Query& query) {
    Value json{{"path", query.collection.String()}};
    if (query.whereField)
        json["where"] = {{"field", *query.whereField},
                         {query.where == Where::StartsWith ? "prefix" : "gte", query.whereValue}};
    Value order = Value::array();
    // `order` starts as an array, so each braced pair list is appended to it as one object.
    for (const auto& o : query.orderBy)
        order.push_back({{"field", o.field}, {"desc", o.descending}});
    if (!order.empty()) json["orderBy"] = order;
    if (query.limit) json["limit"] = *query.limit;
    return json;
}

std::variant<Query, Error> QueryFromJson(const Value& json) {
    Error error;
    auto path = RequirePath(json, "path", error);
    if (!path) return error;
    if (!path->IsCollection()) return Error{codes::kInvalidPath, "a query needs a collection path"};
    Query query{*path, std::nullopt, nullptr, {}, std::nullopt, Where::AtLeast};
    if (auto where = json.find("where"); where != json.end() && !where->is_null()) {
        const bool prefix = where->is_object() && where->contains("prefix");
        // Equal answers mean that both "prefix" and "gte" are there or neither is: with only
        // "field", false equals false and the query is refused.
        if (!where->is_object() || prefix == where->contains("gte"))
            return Error{codes::kInvalidArgument,
                         "\"where\" needs \"field\" and one of \"gte\" and \"prefix\""};
        auto field = RequireString(*where, "field", error);
        if (!field) return error;
        // The check above guarantees that the chosen key exists, which the const operator[]
        // requires.
        const Value& value = (*where)[prefix ? "prefix" : "gte"];
        if (prefix && !value.is_string())
            return Error{codes::kInvalidArgument, "\"prefix\" must be a string"};
        // Wrapped as a document of one field, so the name and value meet the same rules as stored
        // fields.
        if (auto why = ValidateFields(Value{{*field, value}}))
            return Error{codes::kInvalidArgument, *why};
        query.whereField = *field;
        query.whereValue = value;
        query.where = prefix ? Where::StartsWith : Where::AtLeast;
    }
    if (auto order = json.find("orderBy"); order != json.end() && !order->is_null()) {
        if (!order->is_array() || order->size() > 8)
            return Error{codes::kInvalidArgument, "\"orderBy\" must be a list of up to 8 keys"};
        for (const auto& o : *order) {
            if (!o.is_object()) return Error{codes::kInvalidArgument, "an order key must be a map"};
            auto field = RequireString(o, "field", error);
            if (!field) return error;
            auto desc = o.find("desc");
            if (desc != o.end() && !desc->is_boolean())
                return Error{codes::kInvalidArgument, "\"desc\" must be a boolean"};
            // A key without "desc" sorts ascending. The keys keep the order in which they were
            // sent.
            query.orderBy.push_back({*field, desc != o.end() && desc->get<bool>()});
        }
    }
    if (auto limit = json.find("limit"); limit != json.end() && !limit->is_null()) {
        // Compared as 64-bit before the narrowing below; read as a 32-bit int, 4294967297 could
        // wrap to 1 and pass.
        if (!limit->is_number_integer() || limit->get<std::int64_t>() < 1 ||
            limit->get<std::int64_t>() > kMaxQueryLimit)
            return Error{codes::kInvalidArgument, "\"limit\" must be 1 to 1000"};
        query.limit = limit->get<int>();
    }
    return query;
}

Value EntryToJson(const DocumentEntry& entry) {
    return Value{{"id", entry.id}, {"data", entry.fields}, {"version", entry.version}};
}

// Only a string id is required. Missing "data" becomes an empty object, but "data" of another
// type, null included, rejects the entry.
std::optional<DocumentEntry> EntryFromJson(const Value& json) {
    if (!json.is_object() || !json.contains("id") || !json["id"].is_string()) return std::nullopt;
    DocumentEntry entry;
    entry.id = json["id"].get<std::string>();
    entry.fields = json.value("data", Value::object());
    if (!entry.fields.is_object()) return std::nullopt;
    // A version that is missing or not an integer leaves the entry's default in place instead of
    // rejecting it.
    auto version = json.find("version");
    if (version != json.end() && version->is_number_integer())
        entry.version = version->get<std::int64_t>();
    return entry;
}

}  // namespace protocol
