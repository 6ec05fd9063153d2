/*
 * Turns the upkeep's wishes into requests to the homeserver, all made through the session's
 * client. Joining, renewing and leaving put different content to one state path, and the delayed
 * leave puts an empty object to that same path with a delay in the query. Failures come back as
 * values, and a successful schedule also writes its delay id and deadline into the session state.
 */
#include "core/calls/membership_requests.hpp"

#include <atomic>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <nlohmann/json.hpp>

#include "core/calls/call_membership.hpp"
#include "sdk/api/api_path.hpp"

namespace halvorsine::calls {
namespace {

using boost::asio::awaitable;

// Shared by all sessions of the process, and atomic because it may be moved while a call reads it.
std::atomic<std::int64_t> clock_offset_ms{0};

sdk::api::ApiPath membership_path(const CallSession& session) {
  return sdk::api::ApiPath("/_matrix/client/v3/rooms")
      .segment(session.room_id())
      .segment("state")
      .segment(kCallMemberType)
      .segment(session.facts().state_key);
}

// An answer without the expected string counts as a failure, even if the request succeeded. The
// presence check must come before the lookup, since indexing a const object by a missing key is
// undefined.
Expected<std::string, sdk::Error> string_answer(const Expected<nlohmann::json, sdk::Error>& answer,
                                                const char* field) {
  if (!answer)
    return unexpected(answer.error());
  if (!answer->is_object() || !answer->contains(field) || !(*answer)[field].is_string())
    return unexpected(sdk::Error::local(std::string("the answer has no ") + field));
  return (*answer)[field].get<std::string>();
}

}  // namespace

std::uint64_t call_clock_now() {
  // A negative offset works too: -5 becomes 2^64 - 5, and the unsigned sum wraps round to five
  // less than the system time.
  return unix_now_ms() + static_cast<std::uint64_t>(clock_offset_ms.load());
}

void advance_call_clock(std::chrono::milliseconds by) {
  clock_offset_ms += by.count();
}

awaitable<Expected<std::string, sdk::Error>> send_membership(const CallSession& session,
                                                             records::JsonValue content) {
  auto answer = co_await session.client()->api().put(membership_path(session), std::move(content));
  co_return string_answer(answer, "event_id");
}

awaitable<Expected<std::string, sdk::Error>> schedule_delayed_leave(const CallSession& session) {
  auto path =
      membership_path(session).query("org.matrix.msc4140.delay", std::to_string(kLeaveTimeoutMs));
  auto answer = co_await session.client()->api().put(std::move(path), nlohmann::json::object());
  auto delay_id = string_answer(answer, "delay_id");
  if (delay_id) {
    // Counted from the arrival of the answer. The id and the deadline are stored together so that
    // a restart finds a matching pair.
    const auto deadline = call_clock_now() + kLeaveTimeoutMs;
    session.with_state([&](CallSessionState& state) {
      state.delay_id = *delay_id;
      state.leave_deadline = deadline;
    });
  }
  co_return delay_id;
}

awaitable<Expected<Unit, sdk::Error>> update_delayed_leave(
    const CallSession& session, std::string delay_id, std::string action,
    std::optional<std::chrono::milliseconds> limit) {
  using namespace boost::asio::experimental::awaitable_operators;
  auto path = sdk::api::ApiPath("/_matrix/client/unstable/org.matrix.msc4140/delayed_events")
                  .segment(delay_id);
  auto request = session.client()->api().post(std::move(path), {{"action", action}});
  if (!limit) {
    auto answer = co_await std::move(request);
    if (!answer)
      co_return unexpected(std::move(answer.error()));
    co_return Unit{};
  }
  boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor, *limit);
  // Whichever finishes first cancels the other; index 1 means the timer won. The server may still
  // have acted on the abandoned request.
  auto raced = co_await (std::move(request) || timer.async_wait(boost::asio::use_awaitable));
  if (raced.index() == 1)
    co_return unexpected(sdk::Error::transport("no answer in time"));
  auto& answer = std::get<0>(raced);
  if (!answer)
    co_return unexpected(std::move(answer.error()));
  co_return Unit{};
}

}  // namespace halvorsine::calls
