#include "core/calls/call_session_task.hpp"

#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/calls/call_members.hpp"
#include "core/calls/call_session_actions.hpp"
#include "core/calls/incoming_calls.hpp"
#include "core/calls/media_keys.hpp"
#include "core/calls/membership_requests.hpp"
#include "core/calls/membership_upkeep.hpp"
#include "core/records/call_event.hpp"
#include "core/timeline/json_readers.hpp"
#include "sdk/client/blocking_work.hpp"
#include "sdk/crypto/encryption.hpp"
#include "sdk/rooms/room_store.hpp"

namespace halvorsine::calls {
namespace {

using boost::asio::awaitable;
using records::CallEvent;

constexpr auto kTickEvery = std::chrono::seconds(1);
constexpr std::uint64_t kRingAnswerWindowMs = 30'000;
// Others who just received a new own key get this long to take it before the page uses it.
constexpr std::uint64_t kOwnKeyHoldMs = 1'000;
// How many of the room's newest events a task reads at its start for a decline it missed, and
// again when some of the room's cached events were decrypted in place.
constexpr std::size_t kNewestEventsRead = 20;
constexpr std::string_view kEncryptedType = "m.room.encrypted";

struct HeldKey {
  CallEvent::Key event;
  std::uint64_t due = 0;
};

struct TaskValues {
  bool encrypted = false;
  std::optional<CallMembers> last;
  bool someone_else_joined = false;
  RaisedHands raised_hands;
  std::optional<HeldKey> held_key;
  // The room events already read (encrypted ones only once decrypted), so that reading the
  // newest events again after a decryption reports each event once.
  EmittedIds read_events;
};

using KeyFollower = sdk::Subscriber<sdk::crypto::DecryptedToDeviceBatch>;

// The next batch of received to-device events; without a follower (no encryption) it waits
// until cancelled.
awaitable<std::optional<sdk::crypto::DecryptedToDeviceBatch>> next_received(
    std::optional<KeyFollower>& follower, boost::asio::steady_timer& never) {
  if (!follower) {
    co_await never.async_wait(boost::asio::use_awaitable);
    co_return std::nullopt;
  }
  co_return co_await follower->next();
}

// Hands the own media key around after a member change; the page gets the own key at once
// when nobody else has it, else a second later.
awaitable<void> exchange_media_keys(const CallSession& session, const CallMembers& members,
                                    const rpc::Listener& listener, TaskValues& values) {
  auto sent = co_await send_media_keys(session, members);
  if (!sent) {
    rpc::emit_event(listener, CallEvent{CallEvent::Error{sent.error().display_text(), false}});
    co_return;
  }
  if (!*sent)
    co_return;
  if ((*sent)->hold)
    values.held_key = HeldKey{std::move((*sent)->event), call_clock_now() + kOwnKeyHoldMs};
  else
    rpc::emit_event(listener, CallEvent{std::move((*sent)->event)});
}

bool ended(const CallSession& session) {
  return session.with_state([](CallSessionState& state) { return state.ended; });
}

awaitable<void> members_changed(const CallSession& session, const rpc::Listener& listener,
                                TaskValues& values) {
  const auto& facts = session.facts();
  const OwnIds own{facts.user_id, facts.device_id};
  auto read = co_await call_members(session.client(), facts.room_id, own);
  CallMembers members;
  if (read)
    members = std::move(*read);
  else
    rpc::emit_event(listener, CallEvent{CallEvent::Error{read.error().display_text(), false}});
  update_own_membership(session, members, call_clock_now());
  if (values.last && same_call_members(*values.last, members))
    co_return;
  for (const auto& member : members)
    values.someone_else_joined = values.someone_else_joined || member.user_id != facts.user_id;
  rpc::emit_event(listener, CallEvent{CallEvent::Members{members}});
  if (values.encrypted)
    co_await exchange_media_keys(session, members, listener, values);
  values.last = std::move(members);
}

void media_keys_received(const CallSession& session,
                         const sdk::crypto::DecryptedToDeviceBatch& batch,
                         const rpc::Listener& listener) {
  if (!batch)
    return;
  for (const auto& event : *batch)
    if (auto key = read_media_key(event, session.room_id()))
      rpc::emit_event(listener, CallEvent{std::move(*key)});
}

// Reports a decline of this session's ring; answers whether the event was one.
bool report_decline(const CallSession& session, const records::JsonValue& event,
                    const rpc::Listener& listener) {
  const auto ring = session.with_state([](CallSessionState& state) { return state.ring_event_id; });
  const auto decliner = decliner_of(event, ring, session.facts().user_id);
  if (!decliner)
    return false;
  session.with_state([](CallSessionState& state) { state.pending_ring.reset(); });
  rpc::emit_event(listener, CallEvent{CallEvent::Declined{*decliner}});
  return true;
}

// The room's newest `count` stored events, parsed (gaps left out).
awaitable<std::vector<records::JsonValue>> newest_events(const CallSession& session,
                                                         sdk::rooms::RoomStore& store,
                                                         std::size_t count) {
  auto read = [&] { return store.latest_events(session.room_id(), count); };
  const auto items = co_await sdk::client::run_blocking(read);
  std::vector<records::JsonValue> events;
  if (!items)
    co_return events;
  for (const auto& item : *items)
    if (!item.is_gap())
      events.push_back(records::JsonValue::parse(item.payload, nullptr, false));
  co_return events;
}

// An event still encrypted is read once the encryption has decrypted it in the store: the
// store rewrites it in place and reports the room among its rewritten timelines.
std::optional<std::string> unread_event_id(const records::JsonValue& event,
                                           const TaskValues& values) {
  auto id = timeline::json_string_at(event, "/event_id");
  if (!id || timeline::json_string_at(event, "/type") == kEncryptedType ||
      values.read_events.contains(*id))
    return std::nullopt;
  return id;
}

// A decline that arrived before the task began: the ring goes out while the call is joined,
// and the page starts the task only once the join has answered, so a quick decline can come
// first. Reactions from before the start are not reported.
awaitable<void> declines_before_start(const CallSession& session, sdk::rooms::RoomStore& store,
                                      const rpc::Listener& listener, TaskValues& values) {
  const auto events = co_await newest_events(session, store, kNewestEventsRead);
  bool declined = false;
  for (const auto& event : events) {
    auto id = unread_event_id(event, values);
    if (!id)
      continue;
    values.read_events.add(std::move(*id));
    declined = declined || report_decline(session, event, listener);
  }
}

// The room's newest events: declines of this session's ring, in-call reactions and raised
// hands.
awaitable<void> room_events(const CallSession& session, sdk::rooms::RoomStore& store,
                            std::size_t count, const rpc::Listener& listener, TaskValues& values) {
  const auto events = co_await newest_events(session, store, count);
  for (const auto& event : events) {
    auto id = unread_event_id(event, values);
    if (!id)
      continue;
    values.read_events.add(std::move(*id));
    if (report_decline(session, event, listener))
      continue;
    const CallMembers none;
    if (auto reaction =
            read_call_reaction(event, values.last ? *values.last : none, values.raised_hands))
      rpc::emit_event(listener, *reaction);
  }
}

// Answers false when the task must end.
awaitable<bool> tick(const CallSession& session, const rpc::Listener& listener,
                     TaskValues& values) {
  const auto now = call_clock_now();
  if (auto fatal = co_await membership_tick(session, now)) {
    if (!ended(session)) {
      static_cast<void>(co_await end_membership(session));
      rpc::emit_event(listener, CallEvent{CallEvent::Error{*fatal, true}});
    }
    co_return false;
  }
  if (values.held_key && now >= values.held_key->due) {
    rpc::emit_event(listener, CallEvent{std::move(values.held_key->event)});
    values.held_key.reset();
  }
  const bool unanswered = session.with_state([&](CallSessionState& state) {
    if (!state.pending_ring)
      return false;
    if (values.someone_else_joined) {
      state.pending_ring.reset();
      return false;
    }
    if (now <= *state.pending_ring + kRingAnswerWindowMs)
      return false;
    state.pending_ring.reset();
    return true;
  });
  if (unanswered)
    rpc::emit_event(listener, CallEvent{CallEvent::Unanswered{}});
  co_return true;
}

}  // namespace

bool call_room_encrypted(const CallSession& session) {
  const auto store = session.client() ? session.client()->room_store() : nullptr;
  const auto info = store ? store->room(session.room_id()) : std::nullopt;
  return info && info->encryption == sdk::rooms::EncryptionState::encrypted;
}

awaitable<void> run_call_session(std::shared_ptr<CallSession> session, rpc::Listener listener) {
  using namespace boost::asio::experimental::awaitable_operators;
  const auto store = session->client() ? session->client()->room_store() : nullptr;
  if (!store)
    co_return;
  // Every change, so that no decline slips by between two reads.
  auto changes = store->follow_every_change();
  TaskValues values;
  values.encrypted = call_room_encrypted(*session);
  // Media keys of the others arrive as Olm-encrypted to-device messages.
  std::optional<KeyFollower> received;
  if (auto encryption = co_await session->client()->encryption(); encryption)
    received.emplace((*encryption)->follow_decrypted_to_device());
  const auto executor = co_await boost::asio::this_coro::executor;
  boost::asio::steady_timer never(executor, boost::asio::steady_timer::time_point::max());
  boost::asio::steady_timer ticker(executor, kTickEvery);
  // The page hears the members first.
  static_cast<void>(co_await changes.next());
  if (ended(*session))
    co_return;
  co_await members_changed(*session, listener, values);
  co_await declines_before_start(*session, *store, listener, values);
  const auto& room = session->room_id();
  for (;;) {
    auto woken = co_await (changes.next() || ticker.async_wait(boost::asio::use_awaitable) ||
                           next_received(received, never));
    if (ended(*session))
      co_return;
    if (woken.index() == 2) {
      const auto& batch = std::get<2>(woken);
      if (!batch)
        received.reset();  // the encryption closed: no more keys arrive
      else
        media_keys_received(*session, *batch, listener);
      continue;
    }
    if (woken.index() == 0) {
      const auto& change = std::get<0>(woken);
      if (!change)
        co_return;
      if (!*change)
        continue;
      const auto& touched = **change;
      if (const auto append = touched.timelines.find(room); append != touched.timelines.end())
        co_await room_events(*session, *store, append->second.event_count + 1, listener, values);
      if (touched.rewritten_timelines.contains(room))
        co_await room_events(*session, *store, kNewestEventsRead, listener, values);
      if (touched.state.contains(room) || touched.rooms.contains(room))
        co_await members_changed(*session, listener, values);
      continue;
    }
    ticker.expires_after(kTickEvery);
    const bool going_on = co_await tick(*session, listener, values);
    if (!going_on)
      co_return;
  }
}

}  // namespace halvorsine::calls
