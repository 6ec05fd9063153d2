/*
 * Sends the directory queries and turns the JSON answers into plain structs. Each request follows
 * one path: build path and body, send, pass an error on, then read the answer field by field.
 * Reading is lenient: list entries without their id are dropped, and a missing or mistyped list
 * reads as empty. Only the room id of a resolved alias is mandatory, so its absence fails the
 * whole call.
 */
#include "sdk/room_actions/directory_requests.hpp"

#include <nlohmann/json.hpp>

#include "sdk/api/answer_fields.hpp"
#include "sdk/room_actions/room_id_answer.hpp"

namespace halvorsine::sdk::room_actions {
namespace {

// The text is copied out of the JSON, so the result stays valid after the answer is gone.
std::optional<std::string> optional_string(const nlohmann::json& object, std::string_view key) {
  const std::string* text = api::string_field(object, key);
  return text ? std::optional<std::string>(*text) : std::nullopt;
}

// A missing key or a value that is not a boolean reads as false; the type check comes first
// because `get<bool>()` throws on other types.
bool flag(const nlohmann::json& object, std::string_view key) {
  const auto found = object.find(key);
  return found != object.end() && found->is_boolean() && found->get<bool>();
}

std::optional<PublicRoomsChunk> read_chunk(const nlohmann::json& entry) {
  const std::string* room_id = api::string_field(entry, "room_id");
  // The id is the one field an entry cannot do without; everything after this falls back to none,
  // 0 or false.
  if (!room_id)
    return std::nullopt;
  PublicRoomsChunk chunk;
  chunk.room_id = *room_id;
  chunk.canonical_alias = optional_string(entry, "canonical_alias");
  chunk.name = optional_string(entry, "name");
  chunk.topic = optional_string(entry, "topic");
  chunk.avatar_url = optional_string(entry, "avatar_url");
  // A missing count becomes 0 and can't be told from a reported 0, unlike the total estimate of
  // the whole answer, which stays none.
  chunk.joined_members = api::unsigned_field(entry, "num_joined_members").value_or(0);
  chunk.room_type = optional_string(entry, "room_type");
  chunk.join_rule = optional_string(entry, "join_rule");
  chunk.world_readable = flag(entry, "world_readable");
  chunk.guest_can_join = flag(entry, "guest_can_join");
  return chunk;
}

// Returns a reference into `object` or to the static empty array, never a copy, so `object` must
// outlive any loop over the result. The static array lets callers loop without checking for a
// missing list.
const nlohmann::json& array_field(const nlohmann::json& object, std::string_view key) {
  static const nlohmann::json empty = nlohmann::json::array();
  if (!object.is_object())
    return empty;
  const auto found = object.find(key);
  return found != object.end() && found->is_array() ? *found : empty;
}

}  // namespace

boost::asio::awaitable<Expected<PublicRoomsAnswer, Error>> public_rooms_request(
    const api::ApiClient& api, PublicRoomsRequest request) {
  api::ApiPath path("/_matrix/client/v3/publicRooms");
  if (request.server)
    path.query("server", request.server->as_string());
  nlohmann::json body = {{"limit", request.limit}};
  // The page token of an earlier answer, its `next_batch` or `prev_batch`; without it the listing
  // starts at the first page.
  if (request.since)
    body["since"] = *request.since;
  nlohmann::json filter = nlohmann::json::object();
  if (request.search_term)
    filter["generic_search_term"] = *request.search_term;
  // An unset list sends no `room_types`, while a set but empty one sends `[]`. A list of none and
  // "m.space" becomes `[null, "m.space"]`, where null asks for rooms without a type.
  if (request.room_types) {
    nlohmann::json types = nlohmann::json::array();
    for (const auto& type : *request.room_types)
      types.push_back(type ? nlohmann::json(*type) : nlohmann::json(nullptr));
    filter["room_types"] = std::move(types);
  }
  // The filter is sent even when it is an empty object.
  body["filter"] = std::move(filter);
  auto answer = co_await api.post(std::move(path), std::move(body));
  if (!answer)
    co_return unexpected(std::move(answer.error()));
  PublicRoomsAnswer result;
  for (const auto& entry : array_field(*answer, "chunk")) {
    if (auto chunk = read_chunk(entry))
      result.chunk.push_back(std::move(*chunk));
  }
  result.next_batch = optional_string(*answer, "next_batch");
  result.prev_batch = optional_string(*answer, "prev_batch");
  result.total_room_count_estimate = api::unsigned_field(*answer, "total_room_count_estimate");
  co_return result;
}

boost::asio::awaitable<Expected<UserDirectoryAnswer, Error>> search_users_request(
    const api::ApiClient& api, std::string search_term, std::uint32_t limit) {
  nlohmann::json body = {{"search_term", std::move(search_term)}, {"limit", limit}};
  auto answer =
      co_await api.post(api::ApiPath("/_matrix/client/v3/user_directory/search"), std::move(body));
  if (!answer)
    co_return unexpected(std::move(answer.error()));
  UserDirectoryAnswer result;
  for (const auto& entry : array_field(*answer, "results")) {
    const std::string* user_id = api::string_field(entry, "user_id");
    // One unusable entry costs only itself; the rest of the results are still answered.
    if (!user_id)
      continue;
    result.results.push_back(
        {*user_id, optional_string(entry, "display_name"), optional_string(entry, "avatar_url")});
  }
  result.limited = flag(*answer, "limited");
  co_return result;
}

boost::asio::awaitable<Expected<ResolvedAliasAnswer, Error>> resolve_alias_request(
    const api::ApiClient& api, const ids::RoomAlias& alias) {
  auto answer = co_await api.get(
      api::ApiPath("/_matrix/client/v3/directory/room").segment(alias.as_string()));
  if (!answer)
    co_return unexpected(std::move(answer.error()));
  auto room_id = answered_room_id(*answer, "GET /_matrix/client/v3/directory/room");
  if (!room_id)
    co_return unexpected(std::move(room_id.error()));
  // The servers are only hints for joining, so from here on nothing fails: without a usable list
  // the answer has the room id and no servers.
  ResolvedAliasAnswer result{std::move(*room_id), {}};
  for (const auto& server : array_field(*answer, "servers")) {
    // `get<std::string>()` throws on other types, so entries that are not strings are dropped
    // before it.
    if (!server.is_string())
      continue;
    if (auto name = ids::parse_server_name(server.get<std::string>()))
      result.servers.push_back(std::move(*name));
  }
  co_return result;
}

}  // namespace halvorsine::sdk::room_actions
