/*
 * Sends a full-text search to the homeserver and turns its JSON answer into hits. The room id is
 * checked first, then the request is awaited, and a good answer is walked down to its result list,
 * where each entry is either converted whole or dropped. A failed request is an error, while an
 * answer of an unexpected shape is just an empty list.
 */
#include "core/features/message_search.hpp"

#include <nlohmann/json.hpp>

#include "core/client/identifiers.hpp"
#include "core/rpc/error_conversion.hpp"
#include "sdk/api/answer_fields.hpp"
#include "sdk/api/message_search.hpp"

namespace halvorsine::features {
namespace {

// A whole number of at least zero, written without fraction or exponent.
std::optional<std::uint64_t> whole_time(const records::JsonValue& event) {
  const auto time = event.find("origin_server_ts");
  if (time == event.end() || !time->is_number_integer())
    return std::nullopt;
  // The parser stores non-negative whole numbers as unsigned, so reading them this way keeps
  // values beyond the signed range. A signed value, such as -1, goes on to the check below.
  if (time->is_number_unsigned())
    return time->get<std::uint64_t>();
  const auto signed_time = time->get<std::int64_t>();
  return signed_time < 0 ? std::nullopt : std::optional<std::uint64_t>(signed_time);
}

std::optional<records::SearchHit> hit_of(const records::JsonValue& result) {
  const auto* event = result.is_object() ? sdk::api::object_field(result, "result") : nullptr;
  if (!event)
    return std::nullopt;
  const auto* room_id = sdk::api::string_field(*event, "room_id");
  const auto* event_id = sdk::api::string_field(*event, "event_id");
  const auto* sender = sdk::api::string_field(*event, "sender");
  const auto* content = sdk::api::object_field(*event, "content");
  const auto* body = content ? sdk::api::string_field(*content, "body") : nullptr;
  const auto timestamp = whole_time(*event);
  // The pointers are tested, not the texts, so an empty body still makes a hit.
  if (!room_id || !event_id || !sender || !body || !timestamp)
    return std::nullopt;
  return records::SearchHit{*room_id, *event_id, *sender, *body, *timestamp};
}

}  // namespace

std::vector<records::SearchHit> search_hits_from_answer(const records::JsonValue& answer) {
  std::vector<records::SearchHit> hits;
  const auto* categories =
      answer.is_object() ? sdk::api::object_field(answer, "search_categories") : nullptr;
  const auto* events = categories ? sdk::api::object_field(*categories, "room_events") : nullptr;
  // The default iterator is a placeholder: without `events` the next test stops before comparing
  // it.
  const auto results = events ? events->find("results") : records::JsonValue::const_iterator();
  if (!events || results == events->end() || !results->is_array())
    return hits;
  for (const auto& result : *results)
    if (auto hit = hit_of(result))
      hits.push_back(std::move(*hit));
  return hits;
}

boost::asio::awaitable<Expected<std::vector<records::SearchHit>, rpc::CoreError>> search_messages(
    const sdk::client::Client& client, std::string query, std::optional<std::string> room_id) {
  // Stays empty when no room is given, which leaves the search unrestricted; a malformed id
  // returns before any request is sent.
  std::optional<sdk::ids::RoomId> room;
  if (room_id) {
    auto parsed = client::parse_room_id(*room_id);
    if (!parsed)
      co_return unexpected(std::move(parsed.error()));
    room = std::move(*parsed);
  }
  auto answer = co_await sdk::api::search_room_events(client.api(), std::move(query), room);
  if (!answer)
    co_return unexpected(rpc::core_error_from_http(answer.error()));
  co_return search_hits_from_answer(*answer);
}

}  // namespace halvorsine::features
