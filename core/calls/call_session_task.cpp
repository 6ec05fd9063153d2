#include "core/calls/call_session_task.hpp"

#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <chrono>

#include "core/calls/call_members.hpp"
#include "core/calls/call_session_actions.hpp"
#include "core/calls/incoming_calls.hpp"
#include "core/calls/membership_requests.hpp"
#include "core/calls/membership_upkeep.hpp"
#include "core/records/call_event.hpp"
#include "sdk/client/blocking_work.hpp"
#include "sdk/rooms/room_store.hpp"

namespace halvorsine::calls {
namespace {

using boost::asio::awaitable;
using records::CallEvent;

constexpr auto kTickEvery = std::chrono::seconds(1);
constexpr std::uint64_t kRingAnswerWindowMs = 30'000;

struct TaskValues {
  std::optional<CallMembers> last;
  bool someone_else_joined = false;
  RaisedHands raised_hands;
};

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
  values.last = std::move(members);
}

// The room's newest events: declines of this session's ring, in-call reactions and raised
// hands.
awaitable<void> room_events(const CallSession& session, sdk::rooms::RoomStore& store,
                            std::size_t count, const rpc::Listener& listener, TaskValues& values) {
  auto read = [&] { return store.latest_events(session.room_id(), count); };
  const auto items = co_await sdk::client::run_blocking(read);
  if (!items)
    co_return;
  for (const auto& item : *items) {
    if (item.is_gap())
      continue;
    const auto event = records::JsonValue::parse(item.payload, nullptr, false);
    const auto ring =
        session.with_state([](CallSessionState& state) { return state.ring_event_id; });
    if (const auto decliner = decliner_of(event, ring, session.facts().user_id)) {
      session.with_state([](CallSessionState& state) { state.pending_ring.reset(); });
      rpc::emit_event(listener, CallEvent{CallEvent::Declined{*decliner}});
      continue;
    }
    const CallMembers none;
    if (auto reaction =
            read_call_reaction(event, values.last ? *values.last : none, values.raised_hands))
      rpc::emit_event(listener, *reaction);
  }
}

// Answers false when the task must end.
awaitable<bool> tick(const CallSession& session, const rpc::Listener& listener,
                     const TaskValues& values) {
  const auto now = call_clock_now();
  if (auto fatal = co_await membership_tick(session, now)) {
    if (!ended(session)) {
      static_cast<void>(co_await end_membership(session));
      rpc::emit_event(listener, CallEvent{CallEvent::Error{*fatal, true}});
    }
    co_return false;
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
  boost::asio::steady_timer ticker(co_await boost::asio::this_coro::executor, kTickEvery);
  // The page hears the members first.
  static_cast<void>(co_await changes.next());
  if (ended(*session))
    co_return;
  co_await members_changed(*session, listener, values);
  const auto& room = session->room_id();
  for (;;) {
    auto woken = co_await (changes.next() || ticker.async_wait(boost::asio::use_awaitable));
    if (ended(*session))
      co_return;
    if (woken.index() == 0) {
      const auto& change = std::get<0>(woken);
      if (!change)
        co_return;
      if (!*change)
        continue;
      const auto& touched = **change;
      if (const auto append = touched.timelines.find(room); append != touched.timelines.end())
        co_await room_events(*session, *store, append->second.event_count + 1, listener, values);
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
