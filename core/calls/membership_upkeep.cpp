/*
 * Keeps the own call membership alive through membership_tick, which compares the given time with
 * the due times in the session state and does what is due. A join runs as steps, one per tick:
 * cancel an old delayed leave, schedule a new one, send the membership. After that the tick
 * restarts the delayed leave every few seconds and renews the membership before it expires. Values
 * are copied out of the state before a request is awaited, so code after the wait checks again for
 * a leave made meanwhile. A returned text means that retrying was given up; none means carry on.
 */
#include "core/calls/membership_upkeep.hpp"

#include <algorithm>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <chrono>
#include <nlohmann/json.hpp>
#include <tuple>

#include "core/calls/call_membership.hpp"
#include "core/calls/calls_log.hpp"
#include "core/calls/membership_requests.hpp"

namespace halvorsine::calls {
namespace {

using boost::asio::awaitable;
using Fatal = std::optional<std::string>;

// The pause between two restarts of the delayed leave, each of which moves the leave deadline
// ahead again.
constexpr std::uint64_t kRestartIntervalMs = 4'000;
constexpr std::uint64_t kLongestRestartWaitMs = 2'000;
constexpr std::uint64_t kRenewalSpacingCapMs = 3'600'000;
constexpr std::uint64_t kRenewalLeadMs = 5'000;

MembershipFacts facts_of(const CallSession& session) {
  const auto& facts = session.facts();
  return {facts.room_id, facts.device_id, facts.identity, facts.intent, facts.service_url};
}

// Waits in real time: moving the call clock forward does not shorten it.
awaitable<void> sleep_ms(std::uint64_t ms) {
  boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor,
                                  std::chrono::milliseconds(ms));
  co_await timer.async_wait(boost::asio::use_awaitable);
}

// The next step starts with an unused retry budget and is due at once, which means at the next
// tick, since a tick runs a single step.
void finish_step(const CallSession& session, MembershipStep next, std::uint64_t now) {
  session.with_state([&](CallSessionState& state) {
    state.step_budget = {};
    state.pending_step = next;
    state.step_due = now;
  });
}

// A retry of the same step after the wait, or the give-up text.
Fatal retry_membership_step(const CallSession& session, const RequestFailure& failure,
                            MembershipStep step, std::uint64_t now) {
  // The budget is kept in the state because the retries of a step are spread over several ticks.
  // With now at 10000 and a wait of 3000, the step is due again at 13000.
  return session.with_state([&](CallSessionState& state) -> Fatal {
    auto decision = retry_step(state.step_budget, failure, step_label(step));
    if (!decision.retry)
      return decision.error;
    state.pending_step = step;
    state.step_due = now + decision.wait_ms;
    return std::nullopt;
  });
}

// Uses a budget of its own and moves only the restart time, so trouble with the delayed leave does
// not hold back a renewal.
Fatal retry_leave_restart(const CallSession& session, const RequestFailure& failure,
                          const std::string& label, std::uint64_t now) {
  return session.with_state([&](CallSessionState& state) -> Fatal {
    auto decision = retry_step(state.restart_budget, failure, label);
    if (!decision.retry)
      return decision.error;
    state.restart_time = now + decision.wait_ms;
    return std::nullopt;
  });
}

void mark_delayed_leave_unsupported(const CallSession& session) {
  session.with_state([](CallSessionState& state) {
    state.delayed_leave_unsupported = true;
    // Without a restart time the tick stops looking after the delayed leave; the renewals go on.
    state.restart_time.reset();
  });
}

// Removes the leave left from the earlier membership before joining again. It writes to the same
// state key, so if it fired later it would end the new membership.
awaitable<Fatal> cancel_old_leave(const CallSession& session, std::uint64_t now) {
  const auto delay_id = session.with_state([](CallSessionState& state) { return state.delay_id; });
  if (!delay_id) {
    finish_step(session, MembershipStep::scheduling_leave, now);
    co_return std::nullopt;
  }
  auto done = co_await update_delayed_leave(session, *delay_id, "cancel");
  // A successful cancel is treated like NotFound, as in both cases the server holds no such leave
  // any more and a new one can be scheduled.
  const auto failure =
      done ? RequestFailure{NotFound{}} : classify_delayed_event_error(done.error());
  if (std::holds_alternative<NotFound>(failure) || std::holds_alternative<NotSupported>(failure)) {
    session.with_state([](CallSessionState& state) { state.delay_id.reset(); });
    // NotSupported skips the scheduling but does not set the unsupported flag. The first restart
    // after the join then finds no delay id, tries to schedule, and sets the flag if the server
    // refuses again.
    finish_step(session,
                std::holds_alternative<NotFound>(failure) ? MembershipStep::scheduling_leave
                                                          : MembershipStep::sending_membership,
                now);
    co_return std::nullopt;
  }
  co_return retry_membership_step(session, failure, MembershipStep::cancelling_old_leave, now);
}

// Runs before the membership is sent, so that a client which dies right after joining already has
// a leave waiting on the server. The delay id is stored by schedule_delayed_leave itself.
awaitable<Fatal> schedule_leave_step(const CallSession& session, std::uint64_t now) {
  auto scheduled = co_await schedule_delayed_leave(session);
  if (scheduled) {
    finish_step(session, MembershipStep::sending_membership, now);
    co_return std::nullopt;
  }
  const auto failure = classify_delayed_event_error(scheduled.error());
  if (std::holds_alternative<NotSupported>(failure)) {
    // The join goes on without a delayed leave. The flag makes record_fresh_membership leave the
    // restart time empty.
    session.with_state([](CallSessionState& state) { state.delayed_leave_unsupported = true; });
    finish_step(session, MembershipStep::sending_membership, now);
    co_return std::nullopt;
  }
  co_return retry_membership_step(session, failure, MembershipStep::scheduling_leave, now);
}

// Retries inside one tick, unlike the other steps, so its budget is a local and the tick does not
// return until the membership is sent, given up or overtaken by a leave. The pending step is
// cleared by record_fresh_membership.
awaitable<Fatal> send_membership_step(const CallSession& session) {
  RetryBudget budget;
  const auto content = build_membership_content(facts_of(session), kMembershipExpiryMs, {});
  for (;;) {
    // A leave while the step waited or sent must not be followed by a fresh membership.
    if (session.with_state([](CallSessionState& state) { return state.ended; }))
      co_return std::nullopt;
    auto sent = co_await send_membership(session, content);
    if (sent) {
      // Checking for the leave and recording the membership happen in one state access. The clock
      // is read afresh because retries may have made the tick's time old.
      const bool left = session.with_state([&](CallSessionState& state) {
        if (!state.ended)
          record_fresh_membership(state, *sent, call_clock_now());
        return state.ended;
      });
      // Left while this send was on its way: the membership it wrote must go again.
      if (left)
        static_cast<void>(co_await send_membership(session, records::JsonValue::object()));
      co_return std::nullopt;
    }
    auto decision = retry_step(budget, classify_request_error(sent.error()),
                               step_label(MembershipStep::sending_membership));
    if (!decision.retry)
      co_return decision.error;
    co_await sleep_ms(decision.wait_ms);
  }
}

// The sending step gets no time, as it reads the clock itself after its waits.
awaitable<Fatal> run_step(const CallSession& session, MembershipStep step, std::uint64_t now) {
  switch (step) {
    case MembershipStep::cancelling_old_leave:
      co_return co_await cancel_old_leave(session, now);
    case MembershipStep::scheduling_leave:
      co_return co_await schedule_leave_step(session, now);
    case MembershipStep::sending_membership:
      co_return co_await send_membership_step(session);
    case MembershipStep::none:
      break;
  }
  co_return std::nullopt;
}

// Pushes the scheduled leave further away, or schedules a new one if the state holds no delay id,
// as after the server answered NotFound.
awaitable<Fatal> restart_delayed_leave(const CallSession& session, std::uint64_t now) {
  const auto [delay_id, deadline] = session.with_state(
      [](CallSessionState& state) { return std::pair(state.delay_id, state.leave_deadline); });
  if (!delay_id) {
    auto scheduled = co_await schedule_delayed_leave(session);
    if (scheduled) {
      session.with_state([&](CallSessionState& state) {
        state.restart_budget = {};
        state.restart_time = now + kRestartIntervalMs;
      });
      co_return std::nullopt;
    }
    const auto failure = classify_delayed_event_error(scheduled.error());
    if (std::holds_alternative<NotSupported>(failure)) {
      mark_delayed_leave_unsupported(session);
      co_return std::nullopt;
    }
    co_return retry_leave_restart(session, failure, "scheduling the leave", now);
  }
  // Never let a restart outlive the deadline it protects.
  const auto left = deadline > now ? deadline - now : 0;
  // With 800 ms left the limit is 800; with 5000 left it is 2000. Once the deadline has passed the
  // limit is also 2000, since a limit of zero would give the request no chance.
  const auto limit = left >= 1 && left < kLongestRestartWaitMs ? left : kLongestRestartWaitMs;
  auto restarted = co_await update_delayed_leave(session, *delay_id, "restart",
                                                 std::chrono::milliseconds(limit));
  // The request may have taken up to the limit, so the new deadline and the next restart count
  // from its answer and not from the start of the tick.
  const auto after = call_clock_now();
  if (restarted) {
    session.with_state([&](CallSessionState& state) {
      state.leave_deadline = after + kLeaveTimeoutMs;
      state.restart_budget = {};
      state.restart_time = after + kRestartIntervalMs;
    });
    co_return std::nullopt;
  }
  const auto failure = classify_delayed_event_error(restarted.error());
  if (std::holds_alternative<NotFound>(failure)) {
    session.with_state([&](CallSessionState& state) {
      // The id is dropped only if it is still the one asked about, as the state may have changed
      // during the request. The restart is due at once, and the next tick then schedules a new
      // leave.
      if (state.delay_id == delay_id)
        state.delay_id.reset();
      state.restart_time = after;
    });
    co_return std::nullopt;
  }
  if (std::holds_alternative<NotSupported>(failure)) {
    mark_delayed_leave_unsupported(session);
    co_return std::nullopt;
  }
  if (std::holds_alternative<Unreachable>(failure)) {
    // Try again on the next tick rather than after the usual wait: the deadline is near.
    co_return session.with_state([&](CallSessionState& state) -> Fatal {
      // The attempt still counts against the budget, so an unreachable server ends in giving up;
      // only the suggested wait is ignored.
      auto decision = retry_step(state.restart_budget, failure, "restarting the delayed leave");
      if (!decision.retry)
        return decision.error;
      state.restart_time = after;
      return std::nullopt;
    });
  }
  co_return retry_leave_restart(session, failure, "restarting the delayed leave", after);
}

// Sends the membership again with the same created time and a longer expiry: after the first send
// the count is 1, so the renewal carries twice kMembershipExpiryMs. The join time from the member
// list is preferred to the local time of sending.
awaitable<Fatal> renew_membership(const CallSession& session, std::uint64_t now) {
  const auto [count, created, ended] = session.with_state([](CallSessionState& state) {
    return std::tuple(state.send_count, state.own_joined_time.value_or(state.created), state.ended);
  });
  // A leave does not clear the renewal time, so a tick after it can still get here and must not
  // write a membership.
  if (ended)
    co_return std::nullopt;
  const auto next = count + 1;
  auto content = build_membership_content(facts_of(session), next * kMembershipExpiryMs, created);
  auto sent = co_await send_membership(session, std::move(content));
  if (sent && session.with_state([](CallSessionState& state) { return state.ended; })) {
    // Left while the renewal was on its way: the membership it wrote must go again.
    static_cast<void>(co_await send_membership(session, records::JsonValue::object()));
    co_return std::nullopt;
  }
  co_return session.with_state([&](CallSessionState& state) -> Fatal {
    if (sent) {
      // The count rises only after a successful send, so a retry repeats the same expiry. The next
      // deadline is worked out from the raised count.
      state.send_count = next;
      state.renewal_budget = {};
      state.renewal_time = renewal_deadline(state);
      return std::nullopt;
    }
    auto decision = retry_step(state.renewal_budget, classify_request_error(sent.error()),
                               "renewing the membership");
    if (!decision.retry)
      return decision.error;
    state.renewal_time = now + decision.wait_ms;
    return std::nullopt;
  });
}

}  // namespace

// Counts from the first send and not from the last renewal, so delays do not add up. If the expiry
// is at least an hour, a membership created at 10000000 with a count of 2 is due at 10000000 +
// 7200000 - 5000 = 17195000. A sum within the lead gives 0, due at once, where the subtraction
// would wrap.
std::uint64_t renewal_deadline(const CallSessionState& state) {
  const auto spacing = std::min(kMembershipExpiryMs, kRenewalSpacingCapMs) * state.send_count;
  const auto due = state.created + spacing;
  return due > kRenewalLeadMs ? due - kRenewalLeadMs : 0;
}

// Starts the upkeep of a membership just sent. The creation time and count must be set before
// renewal_deadline reads them. The delayed leave was scheduled before the send, so its first
// restart is due immediately.
void record_fresh_membership(CallSessionState& state, std::string event_id, std::uint64_t now) {
  state.own_membership_event_id = std::move(event_id);
  state.created = now;
  state.send_count = 1;
  state.own_joined_time.reset();
  // Until the member list has shown the new membership, its absence there does not count as
  // vanishing.
  state.own_membership_seen = false;
  state.restart_time = state.delayed_leave_unsupported ? std::nullopt : std::optional(now);
  state.renewal_time = renewal_deadline(state);
  state.pending_step = MembershipStep::none;
  state.step_budget = {};
}

awaitable<std::optional<std::string>> membership_tick(const CallSession& session,
                                                      std::uint64_t now) {
  struct Due {
    MembershipStep step;
    std::uint64_t step_due;
    std::optional<std::uint64_t> restart;
    std::optional<std::uint64_t> renewal;
  };
  const auto due = session.with_state([](CallSessionState& state) {
    return Due{state.pending_step, state.step_due, state.restart_time, state.renewal_time};
  });
  // A pending step holds back restarts and renewals even while it waits for its retry, because
  // they belong to a membership that is not yet in place.
  if (due.step != MembershipStep::none) {
    if (now < due.step_due)
      co_return std::nullopt;
    co_return co_await run_step(session, due.step, now);
  }
  // The restart goes first, and if it gives up the renewal is not tried.
  if (due.restart && now >= *due.restart) {
    if (auto fatal = co_await restart_delayed_leave(session, now))
      co_return fatal;
  }
  if (due.renewal && now >= *due.renewal)
    co_return co_await renew_membership(session, now);
  co_return std::nullopt;
}

// Compares a new member list with the state. If the own device is listed, its join time and event
// id replace the local ones; if it was listed before and is now gone, the join steps start over.
void update_own_membership(const CallSession& session, const CallMembers& members,
                           std::uint64_t now) {
  const auto own = std::find_if(members.begin(), members.end(),
                                [](const auto& member) { return member.is_own_device; });
  const bool vanished = session.with_state([&](CallSessionState& state) {
    if (state.ended)
      return false;
    if (own != members.end()) {
      state.own_membership_seen = true;
      state.own_joined_time = own->joined_at;
      state.own_membership_event_id = own->membership_event_id;
      return false;
    }
    // Not seen yet means the sent membership may still be on its way into the list; a pending step
    // means a join is already running.
    if (!state.own_membership_seen || state.pending_step != MembershipStep::none)
      return false;
    state.own_membership_seen = false;
    state.restart_time.reset();
    state.renewal_time.reset();
    state.step_budget = {};
    // An old delayed leave has to be cancelled first; without one the join starts with scheduling.
    state.pending_step =
        state.delay_id ? MembershipStep::cancelling_old_leave : MembershipStep::scheduling_leave;
    state.step_due = now;
    return true;
  });
  if (vanished)
    calls_log().warn("own call membership vanished, joining again");
}

awaitable<Expected<Unit, sdk::Error>> end_membership(const CallSession& session) {
  const auto delay_id = session.with_state([](CallSessionState& state) {
    // Set before any request, so that a send already on its way finds it afterwards and writes the
    // empty membership again. Taking the delay id out of the state keeps a later step from using
    // it.
    state.ended = true;
    state.pending_step = MembershipStep::none;
    return std::exchange(state.delay_id, std::nullopt);
  });
  if (delay_id) {
    // Asks the server to carry out the scheduled leave now. If that fails for whatever reason, the
    // empty membership is written directly, and only the error of that write is reported.
    if (co_await update_delayed_leave(session, *delay_id, "send"))
      co_return Unit{};
  }
  auto written = co_await send_membership(session, records::JsonValue::object());
  if (!written)
    co_return unexpected(std::move(written.error()));
  co_return Unit{};
}

}  // namespace halvorsine::calls
