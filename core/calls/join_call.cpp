/*
 * Joins a room's call and returns the session once the membership has been sent. The order is
 * fixed: find the call server, the room and the present members, then schedule the delayed leave,
 * then send the membership, and ring last, because the ring refers to the membership's event.
 * Scheduling and sending each have their own retry budget but share one deadline, set at the very
 * start. A failed leave is tolerated, while a failed membership or ring fails the whole join.
 */
#include "core/calls/join_call.hpp"

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <chrono>

#include "core/calls/call_members.hpp"
#include "core/calls/call_membership.hpp"
#include "core/calls/call_service_discovery.hpp"
#include "core/calls/membership_requests.hpp"
#include "core/calls/membership_upkeep.hpp"
#include "core/calls/ring_notification.hpp"
#include "core/client/find_room.hpp"

namespace halvorsine::calls {
namespace {

using boost::asio::awaitable;
using Clock = std::chrono::steady_clock;

// The join gives up waiting out rate limits and outages once this has passed.
constexpr auto kJoinDeadline = std::chrono::seconds(60);

// Sleeps `wait_ms` unless that would pass the deadline; answers whether it slept.
awaitable<bool> wait_before_deadline(std::uint64_t wait_ms, Clock::time_point deadline) {
  // A wait that would end too late is not shortened but refused at once. With 58 s gone, a wait of
  // 5 s would end at 63 s, past the limit of 60, so the caller gives up right away.
  const auto until = Clock::now() + std::chrono::milliseconds(wait_ms);
  if (until > deadline)
    co_return false;
  boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor, until);
  co_await timer.async_wait(boost::asio::use_awaitable);
  co_return true;
}

// Scheduling the leave never fails the join: without it the membership still expires.
awaitable<void> schedule_leave_for_join(const CallSession& session, Clock::time_point deadline) {
  RetryBudget budget;
  for (;;) {
    auto scheduled = co_await schedule_delayed_leave(session);
    if (scheduled)
      co_return;
    const auto failure = classify_delayed_event_error(scheduled.error());
    // Noted in the session, so that code working with it later can tell a server without delayed
    // events from a passing failure.
    if (std::holds_alternative<NotSupported>(failure)) {
      session.with_state([](CallSessionState& state) { state.delayed_leave_unsupported = true; });
      co_return;
    }
    // Only rate limits and outages are worth waiting for here. Any other failure ends the attempt
    // quietly and the join goes on to the membership.
    if (!std::holds_alternative<RateLimited>(failure) &&
        !std::holds_alternative<Unreachable>(failure))
      co_return;
    const auto decision = retry_step(budget, failure, "scheduling the leave");
    if (!decision.retry)
      co_return;
    const bool waited = co_await wait_before_deadline(decision.wait_ms, deadline);
    if (!waited)
      co_return;
  }
}

// Builds the content once and sends the same content on each attempt. Unlike the leave, a failure
// here is returned to the caller, either as the last error or as an unreachable server when the
// deadline leaves no room for another wait.
awaitable<Expected<Unit, rpc::CoreError>> send_membership_for_join(const CallSession& session,
                                                                   Clock::time_point deadline) {
  const auto& facts = session.facts();
  const auto content = build_membership_content(
      {facts.room_id, facts.device_id, facts.identity, facts.intent, facts.service_url},
      kMembershipExpiryMs, std::nullopt);
  RetryBudget budget;
  for (;;) {
    auto sent = co_await send_membership(session, content);
    if (sent) {
      // The clock is read after the server has answered, so time spent on failed attempts and
      // waits does not count towards the age of the membership.
      const auto now = call_clock_now();
      session.with_state(
          [&](CallSessionState& state) { record_fresh_membership(state, *sent, now); });
      co_return Unit{};
    }
    const auto decision =
        retry_step(budget, classify_request_error(sent.error()), "sending the membership");
    if (!decision.retry)
      co_return unexpected(rpc::CoreError::call("can't join the call: " + decision.error));
    const bool waited = co_await wait_before_deadline(decision.wait_ms, deadline);
    if (!waited)
      co_return unexpected(rpc::CoreError::call(
          "can't join the call: the server can't be reached (sending the membership)"));
  }
}

}  // namespace

awaitable<Expected<std::shared_ptr<CallSession>, rpc::CoreError>> join_call(
    std::shared_ptr<sdk::client::Client> client, std::string room_id, bool video, bool ring,
    std::optional<std::string> service_url) {
  // Taken before the lookups, so the time they use is also charged to the join. It only limits the
  // waits between attempts and does not cut off a request that is under way.
  const auto deadline = Clock::now() + kJoinDeadline;
  if (!service_url) {
    service_url = co_await lookup_call_service_url(client);
    if (!service_url)
      co_return unexpected(rpc::CoreError::call("this homeserver has no call server"));
  }
  auto room = client::find_room(*client, room_id);
  if (!room)
    co_return unexpected(std::move(room.error()));
  const auto id = (*room)->room_id().as_string();
  const auto own = own_user_and_device_ids(*client);
  // Must be read before the own membership is sent, since the list decides below whether anyone
  // was there first.
  auto members = co_await call_members(client, id, own);
  if (!members)
    co_return unexpected(std::move(members.error()));
  bool others_present = false;
  // Only this very device is left out. The user's other devices count as present, so joining from
  // a second one does not ring the room again.
  for (const auto& member : *members)
    others_present = others_present || !member.is_own_device;
  // Drawn before anything is scheduled or sent, so a failure here leaves nothing to undo.
  auto membership_id = random_uuid();
  if (!membership_id)
    co_return unexpected(std::move(membership_id.error()));
  CallFacts facts{id,
                  normalize_service_url(*service_url),
                  own.user_id + ":" + own.device_id,
                  own.user_id,
                  own.device_id,
                  own_state_key(own),
                  std::move(*membership_id),
                  video ? "video" : "audio"};
  auto session = std::make_shared<CallSession>(client, std::move(facts));
  // Comes before the membership, so that a client which stops right after joining already has its
  // leave waiting on the server.
  co_await schedule_leave_for_join(*session, deadline);
  auto sent = co_await send_membership_for_join(*session, deadline);
  if (!sent)
    co_return unexpected(std::move(sent.error()));
  // Rings only when the call was empty, as joining a call under way has nobody to summon. If no
  // membership event id was recorded, the ring is skipped and the join still succeeds.
  if (ring && !others_present) {
    const auto event_id =
        session->with_state([](CallSessionState& state) { return state.own_membership_event_id; });
    if (event_id) {
      auto rang = co_await send_ring_notification(*session, *event_id);
      if (!rang) {
        // A call that could not ring is not left behind as a membership for hours.
        static_cast<void>(co_await end_membership(*session));
        co_return unexpected(std::move(rang.error()));
      }
    }
  }
  co_return session;
}

}  // namespace halvorsine::calls
