/*
 * Streams the content of one global account data type to a listener. Two coroutines run side by
 * side: one reads the server's value with retries, the other follows the store's changes. They
 * share the weak client state, the type and an emitted flag, which lets a change that arrives
 * first suppress the initial value. The stream ends when the change side ends, and that cancels
 * the other.
 */
#include "core/settings/account_data_stream.hpp"

#include <algorithm>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <chrono>

#include "core/client/cached_account_data.hpp"
#include "core/records/shared_json.hpp"
#include "core/room_list/room_services.hpp"
#include "core/rpc/result_encoding.hpp"
#include "core/settings/global_account_data.hpp"
#include "core/settings/settings_log.hpp"
#include "sdk/rooms/store_change_cursor.hpp"

namespace halvorsine::settings {
namespace {

using boost::asio::awaitable;
using namespace std::chrono_literals;

constexpr auto kFirstReadRetry = 1s;
constexpr auto kLongestReadRetry = 60s;

// What the two halves of one stream share, on the stream's strand.
struct FollowedType {
  std::weak_ptr<client::ClientState> state;
  std::string type;
  rpc::Listener listener;
  bool emitted = false;

  void emit(const std::optional<records::SharedJson>& content) {
    emitted = true;
    emit_event(listener, content);
  }

  // Locks anew for each use, so the stream does not keep the client state alive between reads;
  // null once the state is gone.
  std::shared_ptr<sdk::client::Client> client() const {
    auto held = state.lock();
    return held ? held->client : nullptr;
  }
};

awaitable<void> wait_for(std::chrono::seconds span) {
  boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor, span);
  co_await timer.async_wait(boost::asio::use_awaitable);
}

// The server's content, read until it comes, then sent unless a change went first. Waits for
// good afterwards: the stream ends with its changes.
awaitable<void> first_read(FollowedType& followed) {
  auto wait = std::chrono::seconds(kFirstReadRetry);
  for (;;) {
    auto client = followed.client();
    if (!client)
      break;
    auto content = co_await read_global_account_data(*client, followed.type);
    // Let go before a wait of up to 60 seconds, so that retrying does not hold the client.
    client.reset();
    if (content) {
      // The read may have started before a change that has since been sent, and its older value
      // must not follow the newer one.
      if (!followed.emitted)
        followed.emit(*content);
      break;
    }
    settings_log().warn("couldn't read account data {}: {}", followed.type,
                        content.error().display_text());
    co_await wait_for(wait);
    // The waits run 1, 2, 4, 8, 16, 32 and then 60 seconds, since 64 is capped.
    wait = std::min(wait * 2, std::chrono::seconds(kLongestReadRetry));
  }
  boost::asio::steady_timer never(co_await boost::asio::this_coro::executor,
                                  boost::asio::steady_timer::time_point::max());
  co_await never.async_wait(boost::asio::use_awaitable);
}

// The stored content after each write that stored the type (or that went by unseen).
awaitable<void> follow_changes(FollowedType& followed, sdk::rooms::StoreChangeCursor& cursor) {
  for (;;) {
    auto next = co_await cursor.next();
    if (!next)
      co_return;
    // missed is tested first: after a gap the type may have changed unseen, so the store is read
    // anyway and change is not consulted.
    if (!next->missed && !next->change->account_data.contains(followed.type))
      continue;
    auto client = followed.client();
    if (!client)
      co_return;
    auto content = co_await client::cached_account_data(std::move(client), followed.type);
    if (!content) {
      settings_log().warn("couldn't read stored account data {}: {}", followed.type,
                          content.error().display_text());
      continue;
    }
    followed.emit(*content);
  }
}

}  // namespace

awaitable<void> account_data_stream(std::weak_ptr<client::ClientState> weak, std::string type,
                                    rpc::Listener listener) {
  using namespace boost::asio::experimental::awaitable_operators;
  // Outlives the block below, whose strong references to state and store are released at its end.
  std::optional<sdk::rooms::StoreChangeCursor> cursor;
  if (auto state = weak.lock()) {
    if (auto store = room_list::client_room_store(*state))
      // Subscribed before the first read, so that a change during it is not missed.
      cursor.emplace((*store)->changes().subscribe());
  }
  if (!cursor) {
    settings_log().info("account data stream ends: the client has no open store");
    co_return;
  }
  FollowedType followed{std::move(weak), std::move(type), std::move(listener)};
  auto changes = follow_changes(followed, *cursor);
  auto first = first_read(followed);
  // The first half to finish cancels the other, which is why first_read parks on a timer instead
  // of returning. They borrow followed and cursor from this frame, which stays suspended until
  // both are done.
  co_await (std::move(changes) || std::move(first));
}

}  // namespace halvorsine::settings
