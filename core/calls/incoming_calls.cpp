/*
 * Turns changes of the room store into incoming call reports for one listener. The stream reads
 * each change into a list of event texts, then judges the texts one after another: first by the
 * event alone, then by whether its sender is in the room's call, and last it fills in the names
 * and emits the record. The ids already reported are kept for as long as the stream runs, which is
 * what stops an event that is read twice from being reported twice. Declining works apart from the
 * stream: one function sends the decline event, another recognises it on arrival.
 */
#include "core/calls/incoming_calls.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "core/calls/call_members.hpp"
#include "core/calls/call_membership.hpp"
#include "core/calls/ring_notification.hpp"
#include "core/client/find_room.hpp"
#include "core/room_admin/raw_room_events.hpp"
#include "core/room_list/member_label.hpp"
#include "core/room_list/room_services.hpp"
#include "core/timeline/json_readers.hpp"
#include "sdk/client/blocking_work.hpp"
#include "sdk/room_list/display_name.hpp"
#include "sdk/rooms/room_store.hpp"

namespace halvorsine::calls {
namespace {

using boost::asio::awaitable;
using records::JsonValue;

constexpr std::size_t kRememberedIds = 64;
constexpr std::uint64_t kDefaultLifetimeMs = 30'000;
constexpr std::uint64_t kLongestLifetimeMs = 45'000;
// Decrypted events are rewritten in place; this many of the newest are looked at again.
constexpr std::size_t kRereadAfterDecryption = 20;

std::optional<std::string> string_at(const JsonValue& value, const char* key) {
  if (!value.is_object())
    return std::nullopt;
  const auto found = value.find(key);
  if (found == value.end() || !found->is_string())
    return std::nullopt;
  return found->get<std::string>();
}

// There is no object check as in string_at, because find on a JSON value that is not an object
// returns end(), which is passed on as a null pointer.
std::optional<std::uint64_t> u64_at(const JsonValue& value, const char* key) {
  const auto found = value.find(key);
  return timeline::json_value_as_u64(found == value.end() ? nullptr : &*found);
}

// Judges by the event alone and leaves the sender to incoming_call_of_event. The sender's own time
// wins over the server's, and with neither the event counts as sent now.
std::optional<records::IncomingCall> of_notification(const JsonValue& event,
                                                     const JsonValue& content, bool direct,
                                                     std::uint64_t now) {
  auto sent = u64_at(content, "sender_ts");
  if (!sent)
    sent = u64_at(event, "origin_server_ts");
  // A send time in the future counts as now, so that a sender cannot make a ring last.
  const std::uint64_t send_time = std::min(sent.value_or(now), now);
  const auto lifetime =
      std::min(u64_at(content, "lifetime").value_or(kDefaultLifetimeMs), kLongestLifetimeMs);
  // The subtraction is unsigned and cannot wrap, because send_time was limited to now above. With
  // the default lifetime, an event sent 30,000 ms ago still passes and one sent 30,001 ms ago is
  // dropped.
  if (now - send_time > lifetime)
    return std::nullopt;
  // A missing type compares unequal to "ring", so such an event is a plain notification and passes
  // in group rooms too.
  const bool ring = string_at(content, "notification_type") == "ring";
  if (ring && !direct)
    return std::nullopt;
  // The id is what keeps the event from being reported again, and an empty one is never
  // remembered, so a notification without an id is dropped.
  const auto event_id = string_at(event, "event_id");
  if (!event_id || event_id->empty())
    return std::nullopt;
  records::IncomingCall call;
  call.event_id = *event_id;
  call.ring = ring;
  call.intent = string_at(content, "m.call.intent");
  call.expires_at = send_time + lifetime;
  return call;
}

// Treats a fresh membership in a direct chat as a ring, for callers whose join itself is the
// signal. The event id stays empty in the record, unlike for a notification, and the ring always
// gets the longest lifetime, counted from the join.
std::optional<records::IncomingCall> of_membership(const JsonValue& event,
                                                   const std::string& own_user_id,
                                                   const std::string& own_device_id, bool direct,
                                                   std::uint64_t now) {
  const auto member = parse_call_member(event, own_user_id, own_device_id, now);
  if (!member || !member->intent || !direct)
    return std::nullopt;
  // Adding to joined_at instead of subtracting it from now keeps a join time in the future from
  // wrapping round. A join 50 s ago gives a sum 5 s before now and is dropped.
  if (member->joined_at + kLongestLifetimeMs < now)
    return std::nullopt;
  const auto& intent = *member->intent;
  if (intent != "ring" && intent != "audio" && intent != "video")
    return std::nullopt;
  records::IncomingCall call;
  call.ring = true;
  call.intent = intent;
  call.expires_at = member->joined_at + kLongestLifetimeMs;
  return call;
}

// The client and its store are held only while an event is considered: holding them for the
// stream's life would keep the store open after sign-out, and its folder could not be deleted.
struct Watch {
  std::weak_ptr<sdk::client::Client> client;
  std::weak_ptr<sdk::rooms::RoomStore> store;
  OwnIds own;
  EmittedIds emitted;
  rpc::Listener listener;
};

// Checks run from cheap to costly, so the member list is only fetched for an event that already
// looks like a call. An event dropped on the way is not remembered and is judged afresh if a later
// change brings it again.
awaitable<void> consider(Watch& watch, const std::string& room_id, const std::string& text) {
  auto event = JsonValue::parse(text, nullptr, false);
  if (!event.is_object())
    co_return;
  const auto event_id = string_at(event, "event_id").value_or("");
  if (!event_id.empty() && watch.emitted.contains(event_id))
    co_return;
  // Both are locked once and held across the awaits below, so neither can go away halfway. If
  // either is already gone, the event is dropped without a report.
  auto client = watch.client.lock();
  auto store = watch.store.lock();
  if (!client || !store)
    co_return;
  const bool direct = is_direct_room(*client, room_id);
  auto call =
      incoming_call_of_event(event, watch.own.user_id, watch.own.device_id, direct, unix_now_ms());
  if (!call)
    co_return;
  // The caller must really be in the call.
  auto members = co_await call_members(client, room_id, watch.own);
  if (!members)
    co_return;
  if (std::none_of(members->begin(), members->end(),
                   [&](const auto& member) { return member.user_id == call->sender; }))
    co_return;
  call->room_id = room_id;
  if (const auto info = store->room(room_id))
    call->room_name = sdk::room_list::room_display_name(*info, watch.own.user_id);
  auto read = [&] { return store->members(room_id); };
  // The lambda refers to store in this coroutine's frame, which stays alive because the read is
  // awaited here. When the read fails or the caller is not found, the call is still reported, just
  // without setting the name.
  const auto stored = co_await sdk::client::run_blocking(read);
  if (stored) {
    if (const auto* record = room_list::find_member(*stored, call->sender))
      call->sender_name = member_display_text(*record, *stored);
  }
  // Remembered only now that the report is certain. Events are considered one at a time, so no
  // second copy can slip in between the check at the top and this line.
  if (!event_id.empty())
    watch.emitted.add(event_id);
  rpc::emit_event(watch.listener, *call);
}

// The new events one store change brought: appended timeline events, rewritten (decrypted)
// ones, and stored call memberships.
std::vector<std::pair<std::string, std::string>> new_events(
    sdk::rooms::RoomStore& store, const sdk::rooms::StoreChanges& changes) {
  std::vector<std::pair<std::string, std::string>> events;
  const auto add_latest = [&](const std::string& room, std::size_t count) {
    if (auto items = store.latest_events(room, count))
      for (const auto& item : *items)
        if (!item.is_gap())
          events.emplace_back(room, item.payload);
  };
  // A gap takes a place among the latest items but is skipped above, so one more item is requested
  // to make room for it. With 3 new events and a gap, 4 items are read.
  for (const auto& [room, append] : changes.timelines)
    add_latest(room, append.event_count + (append.gap ? 1 : 0));
  for (const auto& room : changes.rewritten_timelines)
    add_latest(room, kRereadAfterDecryption);
  for (const auto& key : changes.state_events) {
    if (key.type != kCallMemberType)
      continue;
    // The outer test covers a failed read, the inner one a state event that is not stored. A
    // membership that also came through the timeline can be listed twice here, and its id then
    // stops the second report.
    if (auto text = store.state_event(key.room_id, key.type, key.state_key); text && *text)
      events.emplace_back(key.room_id, **text);
  }
  return events;
}

}  // namespace

bool EmittedIds::contains(const std::string& id) const {
  return std::find(ids_.begin(), ids_.end(), id) != ids_.end();
}

// Drops the oldest id once there are more than 64. This must stay well above the 20 events read
// again after a decryption, or a reported event could be forgotten and reported anew.
void EmittedIds::add(std::string id) {
  if (id.empty())
    return;
  ids_.push_back(std::move(id));
  if (ids_.size() > kRememberedIds)
    ids_.pop_front();
}

std::optional<records::IncomingCall> incoming_call_of_event(const JsonValue& event,
                                                            const std::string& own_user_id,
                                                            const std::string& own_device_id,
                                                            bool direct, std::uint64_t now) {
  const auto type = string_at(event, "type");
  const auto sender = string_at(event, "sender");
  // The content check has to come before the lookup below, since reading a missing key of a const
  // JSON object with [] is undefined. A text without a string type or sender ends here too.
  if (!type || !sender || *sender == own_user_id || !event.contains("content"))
    return std::nullopt;
  const auto& content = event["content"];
  std::optional<records::IncomingCall> call;
  if (*type == kRingNotificationType || *type == "m.rtc.notification")
    call = of_notification(event, content, direct, now);
  else if (*type == kCallMemberType)
    call = of_membership(event, own_user_id, own_device_id, direct, now);
  if (call)
    call->sender = *sender;
  return call;
}

awaitable<void> incoming_calls_stream(std::weak_ptr<client::ClientState> weak,
                                      rpc::Listener listener) {
  Watch watch;
  std::optional<sdk::ValueSubscriber<std::shared_ptr<const sdk::rooms::StoreChanges>>> changes;
  // The strong reference to the client state lasts only for this block, so a running stream does
  // not keep the state alive. Only weak references and the subscription are carried on.
  if (auto state = weak.lock()) {
    watch.client = state->client;
    if (state->client)
      watch.own = own_user_and_device_ids(*state->client);
    if (auto store = room_list::client_room_store(*state)) {
      watch.store = *store;
      changes.emplace((*store)->follow_every_change());
    }
  }
  if (watch.client.expired() || !changes)
    co_return;
  watch.listener = std::move(listener);
  // What was stored before the watch began is not replayed.
  if (!co_await changes->next())
    co_return;
  for (;;) {
    auto next = co_await changes->next();
    if (!next)
      co_return;
    if (!*next)
      continue;
    auto read = [&] {
      const auto store = watch.store.lock();
      return store ? new_events(*store, **next)
                   : std::vector<std::pair<std::string, std::string>>{};
    };
    // The lambda uses next by reference, so the change must stay in place until this await is
    // done. If the store has gone by then, the list is empty and the loop simply waits for the
    // next change.
    const auto events = co_await sdk::client::run_blocking(read);
    for (const auto& [room, text] : events)
      co_await consider(watch, room, text);
  }
}

awaitable<Expected<Unit, rpc::CoreError>> decline_call(std::shared_ptr<sdk::client::Client> client,
                                                       std::string room_id, std::string event_id) {
  // The ring's id goes under the relation, the same place where decliner_of looks for it.
  const JsonValue content = {
      {"m.relates_to", {{"event_id", std::move(event_id)}, {"rel_type", "m.reference"}}}};
  auto sent =
      co_await room_admin::send_room_event(*client, room_id, std::string(kDeclineType), content);
  if (!sent)
    co_return unexpected(std::move(sent.error()));
  co_return Unit{};
}

// Only a decline that points at the current ring counts, so with no ring under way the answer is
// none. Declines from the user's own account are left out, whichever device sent them.
std::optional<std::string> decliner_of(const JsonValue& event,
                                       const std::optional<std::string>& ring_event_id,
                                       const std::string& own_user_id) {
  if (string_at(event, "type") != kDeclineType || !ring_event_id)
    return std::nullopt;
  const auto sender = string_at(event, "sender");
  const auto content = event.find("content");
  if (!sender || *sender == own_user_id || content == event.end())
    return std::nullopt;
  const auto relates = content->find("m.relates_to");
  if (relates == content->end() || string_at(*relates, "event_id") != ring_event_id)
    return std::nullopt;
  return sender;
}

}  // namespace halvorsine::calls
