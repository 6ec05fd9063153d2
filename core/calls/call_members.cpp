/*
 * Reads a room's call memberships from the store, turns the live ones into records with names and
 * avatars, and streams the list to a listener when it changes. The single reads and the stream
 * share one path: the store is read through `run_blocking`, then the entries are parsed, labelled
 * and sorted. The stream sleeps until the store changes or a timer runs out, and compares each new
 * list with the last one sent. It ends when the client is gone or a read fails.
 */
#include "core/calls/call_members.hpp"

#include <algorithm>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <chrono>
#include <nlohmann/json.hpp>

#include "core/calls/calls_log.hpp"
#include "core/client/find_room.hpp"
#include "core/room_list/member_label.hpp"
#include "core/room_list/room_services.hpp"
#include "core/rpc/error_conversion.hpp"
#include "sdk/client/blocking_work.hpp"
#include "sdk/rooms/room_store.hpp"

namespace halvorsine::calls {
namespace {

using boost::asio::awaitable;

// A membership that runs out changes nothing in the store, so without a timed read it would stay
// listed until some other change.
constexpr auto kRereadEvery = std::chrono::seconds(10);

// The raw result of one read, so that parsing and labelling need no further access to the store.
struct StoredCall {
  std::vector<sdk::rooms::StateEntry> memberships;
  std::vector<sdk::rooms::RoomMember> members;
};

Expected<StoredCall, sdk::Error> read_stored_call(sdk::rooms::RoomStore& store,
                                                  const std::string& room_id) {
  auto memberships = store.state_events(room_id, kCallMemberType);
  if (!memberships)
    return unexpected(std::move(memberships.error()));
  // A missing member list only leaves the names empty.
  auto members = store.members(room_id);
  return StoredCall{std::move(*memberships),
                    members ? std::move(*members) : std::vector<sdk::rooms::RoomMember>{}};
}

CallMembers members_of(const StoredCall& stored, const OwnIds& own) {
  // One instant for the whole list, so that all entries are judged against the same time.
  const auto now = unix_now_ms();
  CallMembers list;
  for (const auto& entry : stored.memberships) {
    // With exceptions switched off, broken JSON gives a discarded value, and just this entry is
    // skipped instead of the whole list failing.
    auto event = nlohmann::json::parse(entry.event_json, nullptr, false);
    if (event.is_discarded())
      continue;
    auto member = parse_call_member(event, own.user_id, own.device_id, now);
    if (!member)
      continue;
    // A caller without a stored room member stays in the list, with name and avatar left empty.
    if (const auto* record = room_list::find_member(stored.members, member->user_id)) {
      member->display_name = member_display_text(*record, stored.members);
      member->avatar_url = record->avatar_url;
    }
    list.push_back(std::move(*member));
  }
  // The stable sort keeps equal joining times in store order; an order that varied between reads
  // would look like a change to `same_call_members`.
  std::stable_sort(list.begin(), list.end(),
                   [](const auto& a, const auto& b) { return a.joined_at < b.joined_at; });
  return list;
}

// The stream sends on a difference found here, so a field added to the record must be added here
// too, or its changes go unsent.
bool same_member(const records::CallMember& a, const records::CallMember& b) {
  return a.user_id == b.user_id && a.device_id == b.device_id && a.identity == b.identity &&
         a.service_url == b.service_url && a.intent == b.intent && a.joined_at == b.joined_at &&
         a.is_own_device == b.is_own_device && a.membership_event_id == b.membership_event_id &&
         a.display_name == b.display_name && a.avatar_url == b.avatar_url;
}

}  // namespace

// This form of `std::equal` also compares the lengths, so a list is not the same as a longer one
// that begins with it.
bool same_call_members(const CallMembers& a, const CallMembers& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), same_member);
}

awaitable<Expected<CallMembers, rpc::CoreError>> call_members(
    std::shared_ptr<sdk::client::Client> client, std::string room_id, OwnIds own) {
  auto store = client->room_store();
  if (!store)
    co_return unexpected(rpc::CoreError::sdk("the account's store is closed"));
  // The lambda borrows the store and the room id from this coroutine's frame, which outlives the
  // read because the read is awaited here.
  auto read = [&] { return read_stored_call(*store, room_id); };
  auto stored = co_await sdk::client::run_blocking(read);
  if (!stored)
    co_return unexpected(rpc::core_error_from_sdk(stored.error()));
  co_return members_of(*stored, own);
}

awaitable<Expected<CallMembers, rpc::CoreError>> own_call_members(
    std::shared_ptr<sdk::client::Client> client, std::string room_id) {
  auto room = client::find_room(*client, room_id);
  if (!room)
    co_return unexpected(std::move(room.error()));
  // Must be read before `client` is moved into the call below.
  const auto own = own_user_and_device_ids(*client);
  co_return co_await call_members(std::move(client), (*room)->room_id().as_string(), own);
}

std::string member_display_text(const sdk::rooms::RoomMember& member,
                                const std::vector<sdk::rooms::RoomMember>& members) {
  if (!member.display_name)
    return member.user_id;
  return room_list::member_display_label(member, members);
}

awaitable<void> call_members_stream(std::weak_ptr<client::ClientState> weak, std::string room_id,
                                    rpc::Listener listener) {
  using namespace boost::asio::experimental::awaitable_operators;
  std::shared_ptr<sdk::client::Client> client;
  std::optional<sdk::ValueSubscriber<std::shared_ptr<const sdk::rooms::StoreChanges>>> changes;
  // The state is held just for this block; after it the stream keeps no reference to it.
  if (auto state = weak.lock()) {
    client = state->client;
    // Subscribed before the first read, so that no change can fall between that read and the
    // subscription.
    if (auto store = room_list::client_room_store(*state))
      changes.emplace((*store)->changes().subscribe());
  }
  if (!client || !changes) {
    calls_log().error("call members stream failed: the client has no open store");
    co_return;
  }
  // The block lets go of the room before the loop starts and keeps just its id as text.
  std::string id;
  {
    auto room = client::find_room(*client, room_id);
    if (!room) {
      calls_log().error("call members stream failed: {}", room.error().display_text());
      co_return;
    }
    id = (*room)->room_id().as_string();
  }
  const auto own = own_user_and_device_ids(*client);
  // Between reads the client is not held: holding it would keep its store open after sign-out.
  const std::weak_ptr<sdk::client::Client> weak_client = client;
  client.reset();
  boost::asio::steady_timer tick(co_await boost::asio::this_coro::executor, kRereadEvery);
  std::optional<CallMembers> last;
  for (;;) {
    // Locked anew for each read and moved into it, so the client is released again before the
    // wait. A client that is gone ends the stream without a log line.
    auto held = weak_client.lock();
    if (!held)
      co_return;
    auto list = co_await call_members(std::move(held), id, own);
    if (!list) {
      calls_log().error("call members stream failed: {}", list.error().display_text());
      co_return;
    }
    // `last` is empty on the first round, so the first list is sent even when it has no members.
    if (!last || !same_call_members(*last, *list)) {
      emit_event(listener, *list);
      last = std::move(*list);
    }
    // A store change or the next tick, whichever comes first; a change does not move the tick.
    if (changes) {
      // The first of the two to finish cancels the other; index 0 is the store change. Cancelling
      // the wait leaves the timer's expiry as it was.
      auto woken = co_await (changes->next() || tick.async_wait(boost::asio::use_awaitable));
      if (woken.index() == 0 && !std::get<0>(woken))
        changes.reset();  // the store is gone: the ticks go on alone
    } else {
      co_await tick.async_wait(boost::asio::use_awaitable);
    }
    // Set again only after it has run out: a change at 4 seconds leaves the tick at 10. An expired
    // timer left as it is would complete every wait at once and make the loop spin.
    if (tick.expiry() <= boost::asio::steady_timer::clock_type::now())
      tick.expires_after(kRereadEvery);
  }
}

}  // namespace halvorsine::calls
