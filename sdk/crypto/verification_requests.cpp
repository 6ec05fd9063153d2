/*
 * Picks verification events out of a room's timeline, hands them to the crypto machine and sorts
 * its answers into a feed that the caller owns. The events of one sync are read back from the
 * store, filtered, and fed one at a time. Each answer may add an incoming request, or set the
 * event aside together with its sender. The feed is only appended to, so one feed can gather
 * several rooms.
 */
#include "sdk/crypto/verification_requests.hpp"

#include <nlohmann/json.hpp>

#include "sdk/crypto/crypto_log.hpp"
#include "sdk/rooms/room_store.hpp"

namespace halvorsine::sdk::crypto {
namespace {

using nlohmann::json;

// Whether a room event belongs to a verification: a request message or one of the
// `m.key.verification.*` events that follow it.
bool is_verification_event(const json& event) {
  if (!event.is_object())
    return false;
  const std::string type = event.value("type", "");
  if (type.starts_with("m.key.verification."))
    return true;
  const auto content = event.find("content");
  return type == "m.room.message" && content != event.end() && content->is_object() &&
         content->value("msgtype", "") == "m.key.verification.request";
}

}  // namespace

std::vector<VerificationRequestId> verification_request_ids(std::string_view items_json) {
  std::vector<VerificationRequestId> ids;
  // With exceptions off, malformed text gives a discarded value, which is no array and so ends as
  // an empty list.
  const auto items = json::parse(items_json, nullptr, false);
  if (!items.is_array())
    return ids;
  for (const auto& item : items) {
    if (item.is_object() && item.contains("user_id") && item["user_id"].is_string() &&
        item.contains("flow_id") && item["flow_id"].is_string())
      ids.push_back({item["user_id"].get<std::string>(), item["flow_id"].get<std::string>()});
  }
  return ids;
}

void feed_room_verification_event(const CryptoBridge& machine, const std::string& room_id,
                                  const std::string& event_json, RoomVerificationFeed& feed) {
  auto taken = machine.receive_verification_event(room_id, event_json);
  if (!taken) {
    crypto_log().warn("a verification event of {} cannot be taken: {}", room_id,
                      taken.error().message());
    return;
  }
  const auto answer = json::parse(*taken, nullptr, false);
  if (!answer.is_object())
    return;
  // The event is kept with its room id so that it can be fed again unchanged.
  if (answer.value("unknown_device", false)) {
    const auto event = json::parse(event_json, nullptr, false);
    feed.waiting.emplace_back(room_id, event_json);
    feed.senders_to_query.push_back(event.value("sender", ""));
    return;
  }
  // The single request is wrapped in an array to pass through the same field checks as a list.
  if (answer.contains("request") && answer["request"].is_object())
    for (auto& id : verification_request_ids(json::array({answer["request"]}).dump()))
      feed.incoming.push_back(std::move(id));
}

void feed_room_verification_events(const CryptoBridge& machine, rooms::RoomStore& store,
                                   const std::string& room_id, const rooms::TimelineAppend& append,
                                   RoomVerificationFeed& feed) {
  if (append.event_count == 0)
    return;
  // A gap takes up one item as well: 5 new events behind a gap need the latest 6.
  auto items = store.latest_events(room_id, append.event_count + (append.gap ? 1 : 0));
  if (!items)
    return;
  for (const auto& item : *items) {
    if (item.is_gap() || item.position < append.first_position)
      continue;
    if (is_verification_event(json::parse(item.payload, nullptr, false)))
      feed_room_verification_event(machine, room_id, item.payload, feed);
  }
}

}  // namespace halvorsine::sdk::crypto
