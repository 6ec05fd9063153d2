/*
 * Reads, writes and forwards room events and state as plain JSON, uploads media, and answers
 * failures as CoreError values. The state reads just parse the room id, so they also work for a
 * room the client does not know, while the writes and the event fetch look the room up in the
 * client first. Forwarding is built from the other steps: it fetches and if needed decrypts the
 * source event, strips its content, and sends the result to the target room along the same path as
 * a new event.
 */
#include "core/room_admin/raw_room_events.hpp"

#include <nlohmann/json.hpp>

#include "core/client/find_room.hpp"
#include "core/rooms/required_name.hpp"
#include "core/rpc/error_conversion.hpp"
#include "core/timeline/timeline_ids.hpp"
#include "sdk/api/transaction_id.hpp"
#include "sdk/client/client.hpp"
#include "sdk/crypto/client_encryption.hpp"
#include "sdk/ids/room_id.hpp"
#include "sdk/media/media_upload.hpp"
#include "sdk/room_actions/fetched_event_decryption.hpp"
#include "sdk/room_actions/room_data_requests.hpp"
#include "sdk/room_actions/room_state_actions.hpp"
#include "sdk/send_queue/related_events.hpp"
#include "sdk/send_queue/room_send_request.hpp"

namespace halvorsine::room_admin {
namespace {

using boost::asio::awaitable;
using records::JsonValue;
using rpc::CoreError;

Expected<sdk::ids::RoomId, CoreError> parse_room_id(const std::string& text) {
  auto id = sdk::ids::parse_room_id(text);
  if (!id)
    return unexpected(CoreError::invalid_id(std::move(id.error())));
  return std::move(*id);
}

}  // namespace

bool is_usable_state_content(const JsonValue& content) {
  return content.is_object() && !content.empty();
}

awaitable<Expected<std::optional<JsonValue>, CoreError>> fetch_state_event(
    const sdk::client::Client& client, const std::string& room_id, const std::string& event_type,
    const std::string& state_key) {
  // The name and the room id are checked before the request, so bad input fails without a round
  // trip to the server.
  if (auto named = rooms::required_name(event_type, "event type"); !named)
    co_return unexpected(std::move(named.error()));
  auto room = parse_room_id(room_id);
  if (!room)
    co_return unexpected(std::move(room.error()));
  auto content = co_await sdk::room_actions::fetch_state_request(client.api(), std::move(*room),
                                                                 event_type, state_key);
  if (!content)
    co_return unexpected(rpc::core_error_from_http(content.error()));
  // Two different cases end in the same successful empty answer: the server has no such entry, or
  // it has one whose content is {} or not an object. An error is kept for requests that failed.
  if (!*content || !is_usable_state_content(**content))
    co_return std::optional<JsonValue>();
  co_return std::move(*content);
}

std::vector<StatePair> state_pairs_of_type(const JsonValue& state_events,
                                           const std::string& event_type) {
  std::vector<StatePair> pairs;
  // Anything but an array gives an empty list, and a malformed entry further down is skipped
  // alone, so one bad event does not cost the caller the others.
  if (!state_events.is_array())
    return pairs;
  for (const JsonValue& event : state_events) {
    if (!event.is_object())
      continue;
    const auto type = event.find("type");
    // The string check has to come before get<std::string>(), which throws on a value of another
    // type.
    if (type == event.end() || !type->is_string() || type->get<std::string>() != event_type)
      continue;
    const auto content = event.find("content");
    if (content == event.end() || !is_usable_state_content(*content))
      continue;
    // An event with a missing or non-string state key is kept and paired with "", so the caller
    // cannot tell it from one whose key really is empty.
    const auto key = event.find("state_key");
    pairs.emplace_back(key != event.end() && key->is_string() ? key->get<std::string>() : "",
                       *content);
  }
  return pairs;
}

awaitable<Expected<std::vector<StatePair>, CoreError>> fetch_state_events_of_type(
    const sdk::client::Client& client, const std::string& room_id, const std::string& event_type) {
  auto room = parse_room_id(room_id);
  if (!room)
    co_return unexpected(std::move(room.error()));
  // The whole room state is fetched and then filtered here by type, so the cost follows the size
  // of the room's state and not the number of matches. A type that nothing matches gives an empty
  // list, not an error.
  auto state = co_await sdk::room_actions::fetch_room_state_request(client.api(), std::move(*room));
  if (!state)
    co_return unexpected(rpc::core_error_from_http(state.error()));
  co_return state_pairs_of_type(*state, event_type);
}

awaitable<Expected<Unit, CoreError>> send_state_event(const sdk::client::Client& client,
                                                      const std::string& room_id,
                                                      const std::string& event_type,
                                                      const std::string& state_key,
                                                      JsonValue content) {
  if (auto named = rooms::required_name(event_type, "event type"); !named)
    co_return unexpected(std::move(named.error()));
  // Unlike the state reads, a write needs the client's own room object, which the send below
  // takes; a room the client cannot find ends the call before anything is sent.
  auto room = client::find_room(client, room_id);
  if (!room)
    co_return unexpected(std::move(room.error()));
  auto sent = co_await sdk::room_actions::send_room_state_for_key(client, **room, event_type,
                                                                  state_key, std::move(content));
  if (!sent)
    co_return unexpected(rpc::core_error_from_sdk(sent.error()));
  co_return Unit{};
}

awaitable<Expected<std::string, CoreError>> send_room_event(sdk::client::Client& client,
                                                            const std::string& room_id,
                                                            const std::string& event_type,
                                                            const JsonValue& content) {
  if (auto named = rooms::required_name(event_type, "event type"); !named)
    co_return unexpected(std::move(named.error()));
  auto room = client::find_room(client, room_id);
  if (!room)
    co_return unexpected(std::move(room.error()));
  // A new transaction id is made on each call. The homeserver uses that id to recognise a repeated
  // request, so calling this function twice with the same content posts two events.
  sdk::send_queue::OutgoingEvent event{room_id, event_type, sdk::api::new_transaction_id(),
                                       content.dump()};
  // Preparation comes before the send because it may replace the event with its encrypted form;
  // from here on `*prepared` is what goes out, and if preparing fails nothing is sent in the clear
  // instead.
  auto prepared = co_await sdk::crypto::prepare_outgoing_event(client, std::move(event));
  if (!prepared)
    co_return unexpected(rpc::core_error_from_sdk(prepared.error()));
  auto sent = co_await sdk::send_queue::send_room_event(client.api(), *prepared);
  if (!sent)
    co_return unexpected(rpc::core_error_from_sdk(sent.error()));
  co_return std::move(*sent);
}

awaitable<Expected<std::string, CoreError>> upload_media(sdk::client::Client& client,
                                                         std::vector<std::uint8_t> bytes,
                                                         const std::string& mime_type) {
  auto uploaded = co_await sdk::media::upload_media(client, std::move(bytes), mime_type);
  if (!uploaded)
    co_return unexpected(rpc::core_error_from_sdk(uploaded.error()));
  co_return std::move(*uploaded);
}

awaitable<Expected<records::EventSource, CoreError>> fetch_event_source(
    sdk::client::Client& client, const std::string& room_id, const std::string& event_id) {
  auto room = client::find_room(client, room_id);
  if (!room)
    co_return unexpected(std::move(room.error()));
  // The event id is parsed before the request, and its parsed form is used both for the fetch and
  // in the answer.
  auto id = timeline::parse_event_id(event_id);
  if (!id)
    co_return unexpected(std::move(id.error()));
  auto event = co_await sdk::send_queue::fetch_room_event(client.api(), room_id, id->as_string());
  if (!event)
    co_return unexpected(rpc::core_error_from_http(event.error()));
  // The original is stored first and stays in the answer whatever happens to decryption below.
  records::EventSource source{room_id, id->as_string(), records::RawJson{event->dump()}, {}};
  if (event->is_object() && event->value("type", "") == "m.room.encrypted") {
    // A failed decryption is not an error of this call: `decrypted` just stays empty, and the
    // caller still gets the encrypted original. forward_event relies on this to recognise an event
    // it must refuse.
    auto decrypted = co_await sdk::room_actions::decrypt_fetched_event(client, room_id, *event);
    if (decrypted)
      source.decrypted = records::RawJson{decrypted->dump()};
  }
  co_return source;
}

JsonValue forwarded_content(const JsonValue& event) {
  const auto found = event.is_object() ? event.find("content") : event.end();
  // An event without content, or a value that is not an object, is treated as having the content
  // {}.
  JsonValue content = found != event.end() ? *found : JsonValue::object();
  // A content such as 5 has no keys to strip and is returned as it is; erasing a key from a
  // non-object would throw.
  if (!content.is_object())
    return content;
  content.erase("m.relates_to");
  content.erase("m.new_content");
  // Mentions are emptied, not erased: in Matrix a present `m.mentions` states who is meant, while
  // without it clients may fall back to searching the body for names. {"user_ids": ["@b:hs"]}
  // becomes {}, and an absent or non-object value is left alone.
  if (const auto mentions = content.find("m.mentions");
      mentions != content.end() && mentions->is_object())
    *mentions = JsonValue::object();
  return content;
}

awaitable<Expected<Unit, CoreError>> forward_event(sdk::client::Client& client,
                                                   const std::string& room_id,
                                                   const std::string& event_id,
                                                   const std::string& target_room_id) {
  auto source = co_await fetch_event_source(client, room_id, event_id);
  if (!source)
    co_return unexpected(std::move(source.error()));
  const auto& chosen = source->decrypted ? source->decrypted->text : source->original.text;
  // Parsing without exceptions turns unreadable text into a discarded value, which is not an
  // object and so ends in the "no event type" answer below.
  const JsonValue event = JsonValue::parse(chosen, nullptr, false);
  const auto type = event.is_object() ? event.find("type") : event.end();
  if (type == event.end() || !type->is_string())
    co_return unexpected(CoreError::invalid_id("no event type"));
  // This type is still seen here when decryption gave nothing and `chosen` fell back to the
  // original.
  if (type->get<std::string>() == "m.room.encrypted") {
    co_return unexpected(CoreError::sdk(
        "the event could not be decrypted, so there is nothing readable to forward"));
  }
  // The send treats the copy as a new event, so whether it is encrypted depends on the target room
  // and not on the room it came from.
  auto sent = co_await send_room_event(client, target_room_id, type->get<std::string>(),
                                       forwarded_content(event));
  if (!sent)
    co_return unexpected(std::move(sent.error()));
  co_return Unit{};
}

}  // namespace halvorsine::room_admin
