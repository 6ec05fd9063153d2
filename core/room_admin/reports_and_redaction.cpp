/*
 * Sends reports to the homeserver, finds a user's messages in the local cache, and redacts a list
 * of events in parallel. A bulk clean-up can take the ids from the cache search and hand them to
 * the redaction, which checks the whole list before it sends anything. The redaction workers are
 * coroutines sharing one state object: each claims the next index, sends that redaction, and
 * records a failure in the slot of the same index. The caller waits for all workers before it
 * reads those slots.
 */
#include "core/room_admin/reports_and_redaction.hpp"

#include <atomic>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/deferred.hpp>
#include <boost/asio/experimental/parallel_group.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <nlohmann/json.hpp>
#include <set>

#include "core/client/find_room.hpp"
#include "core/client/identifiers.hpp"
#include "core/room_admin/membership_lists.hpp"
#include "core/rpc/error_conversion.hpp"
#include "core/timeline/json_readers.hpp"
#include "sdk/client/blocking_work.hpp"
#include "sdk/ids/event_id.hpp"
#include "sdk/room_actions/room_admin_requests.hpp"
#include "sdk/rooms/room_store.hpp"
#include "sdk/timeline/event_kinds.hpp"

namespace halvorsine::room_admin {
namespace {

using boost::asio::awaitable;
using records::JsonValue;

// How far back the cached timeline is read for a user's messages.
constexpr std::size_t kCachedEventsRead = 5000;

Expected<sdk::ids::EventId, rpc::CoreError> parse_event_id(const std::string& text) {
  auto id = sdk::ids::parse_event_id(text);
  if (!id)
    return unexpected(rpc::CoreError::invalid_id(id.error()));
  return std::move(*id);
}

rpc::CoreError report_error(const sdk::Error& error) {
  // This kind of error carries no standard Matrix error body to pass on, so a fixed code and
  // message stand in; other errors go through the usual conversion.
  if (std::holds_alternative<sdk::OtherErrorResponse>(error.kind()))
    return rpc::CoreError::matrix("M_UNKNOWN", "the report was refused");
  return rpc::core_error_from_http(error);
}

// The shared state of one bulk redaction: the workers take the next index until none is left.
struct Redactions {
  // A reference into the client: redact_events holds the client's shared pointer in its own frame
  // until the workers have finished, which keeps this valid.
  const sdk::api::ApiClient& api;
  sdk::ids::RoomId room_id;
  std::vector<std::string> event_ids;
  std::optional<std::string> reason;
  // Counts past the end of the list, because each worker takes one index too many before it stops:
  // 2 events and 2 workers leave it at 4.
  std::atomic<std::size_t> next{0};
  // One slot per event, sized before the workers start. An index is claimed by one worker alone,
  // so slots are written without a lock, but the vector must not be resized while workers run.
  std::vector<std::optional<sdk::Error>> failures;
};

awaitable<void> redaction_worker(std::shared_ptr<Redactions> work) {
  for (;;) {
    // The atomic add reads and advances in one step, so two workers cannot get the same event.
    const std::size_t index = work->next.fetch_add(1);
    if (index >= work->event_ids.size())
      co_return;
    auto done = co_await sdk::room_actions::redact_request(work->api, work->room_id,
                                                           work->event_ids[index], work->reason);
    // A failure is noted and the loop goes on, so one refused redaction does not hold back the
    // rest.
    if (!done)
      work->failures[index] = std::move(done.error());
  }
}

}  // namespace

awaitable<rooms::CoreResult> report_event(std::shared_ptr<sdk::client::Client> client,
                                          std::string room_id, std::string event_id,
                                          std::optional<std::string> reason) {
  // The event id is checked before the room, so when both are wrong the caller hears about the
  // event id.
  auto event = parse_event_id(event_id);
  if (!event)
    co_return unexpected(std::move(event.error()));
  auto room = client::find_room(*client, room_id);
  if (!room)
    co_return unexpected(std::move(room.error()));
  auto done = co_await sdk::room_actions::report_event_request(
      client->api(), (*room)->room_id(), event->as_string(), std::move(reason));
  if (!done)
    co_return unexpected(report_error(done.error()));
  co_return Unit{};
}

awaitable<rooms::CoreResult> report_room(std::shared_ptr<sdk::client::Client> client,
                                         std::string room_id, std::string reason) {
  auto room = client::find_room(*client, room_id);
  if (!room)
    co_return unexpected(std::move(room.error()));
  auto done = co_await sdk::room_actions::report_room_request(client->api(), (*room)->room_id(),
                                                              std::move(reason));
  if (!done)
    co_return unexpected(report_error(done.error()));
  co_return Unit{};
}

std::optional<std::string> user_message_id(const JsonValue& event, const std::string& user_id) {
  const auto type = timeline::json_string_at(event, "/type");
  if (type != "m.room.message" && type != "m.sticker" && type != "m.room.encrypted")
    return std::nullopt;
  if (timeline::json_string_at(event, "/sender") != user_id)
    return std::nullopt;
  // A redacted event can stay in the cache under its old type; this key is how the server marks it
  // as already removed.
  if (timeline::json_value_at(event, "/unsigned/redacted_because"))
    return std::nullopt;
  return timeline::json_string_at(event, "/event_id");
}

awaitable<Expected<std::vector<std::string>, rpc::CoreError>> recent_user_messages(
    std::shared_ptr<sdk::client::Client> client, std::string room_id, std::string user_id) {
  auto target = member_target(*client, room_id, user_id);
  if (!target)
    co_return unexpected(std::move(target.error()));
  auto store = client->room_store();
  if (!store)
    co_return unexpected(rpc::CoreError::sdk("the client has no open store"));
  const std::string id = target->room_id.as_string();
  // The lambda borrows `id` and `store` from this coroutine's frame, which is sound because the
  // read is awaited right here. It runs as blocking work so that the store read does not hold up
  // the executor.
  auto read = [&] { return store->latest_events(id, kCachedEventsRead); };
  auto items = co_await sdk::client::run_blocking(read);
  if (!items)
    co_return unexpected(rpc::CoreError::sdk(items.error().message()));
  // A redaction that sync brought later takes its event out as well.
  std::vector<std::string> ids;
  // Gathered over the whole pass and applied afterwards, because a redaction normally comes later
  // in the list than the event it removes.
  std::set<std::string> redacted;
  for (const auto& item : *items) {
    if (item.is_gap())
      continue;
    const auto event = JsonValue::parse(item.payload, nullptr, false);
    if (auto message = user_message_id(event, target->user_id.as_string()))
      ids.push_back(std::move(*message));
    else if (auto target = sdk::timeline::redacted_event_id(event))
      redacted.insert(std::move(*target));
  }
  // With ids [$1, $2] and redactions of $1 and $9, only $2 remains; an id that is not in the list
  // has no effect.
  std::erase_if(ids, [&](const std::string& id) { return redacted.contains(id); });
  co_return ids;
}

awaitable<rooms::CoreResult> redact_events(std::shared_ptr<sdk::client::Client> client,
                                           std::string room_id, std::vector<std::string> event_ids,
                                           std::optional<std::string> reason) {
  auto room = client::find_room(*client, room_id);
  if (!room)
    co_return unexpected(std::move(room.error()));
  // A separate pass over the whole list, so a malformed last id stops the call before the first
  // event is redacted and not halfway through.
  for (const auto& text : event_ids) {
    auto parsed = parse_event_id(text);
    if (!parsed)
      co_return unexpected(std::move(parsed.error()));
  }
  // Reached after the room lookup, so an empty list still fails for a room the client does not
  // know.
  if (event_ids.empty())
    co_return Unit{};
  auto work = std::shared_ptr<Redactions>(new Redactions{
      client->api(), (*room)->room_id(), std::move(event_ids), std::move(reason), {}, {}});
  work->failures.resize(work->event_ids.size());
  const auto executor = co_await boost::asio::this_coro::executor;
  using Spawned =
      decltype(boost::asio::co_spawn(executor, redaction_worker(work), boost::asio::deferred));
  std::vector<Spawned> workers;
  // No more workers than events: 3 events start 3 workers, 20 events start 6.
  const std::size_t count = std::min(kRedactionsInFlight, work->event_ids.size());
  for (std::size_t i = 0; i < count; ++i)
    workers.push_back(
        boost::asio::co_spawn(executor, redaction_worker(work), boost::asio::deferred));
  // The deferred workers start when the group is awaited. Waiting for all means that no worker is
  // cancelled when another finishes first, and that `failures` is complete before it is read.
  co_await boost::asio::experimental::make_parallel_group(std::move(workers))
      .async_wait(boost::asio::experimental::wait_for_all(), boost::asio::use_awaitable);
  // The order is that of the list, not of time: if index 4 failed first and index 1 later, the
  // error of index 1 is answered.
  for (const auto& failure : work->failures)
    if (failure)
      co_return unexpected(rpc::core_error_from_http(*failure));
  co_return Unit{};
}

}  // namespace halvorsine::room_admin
