/*
 * Sends a listener the room sections, once when the settings can first be read and again when a
 * store change touches them. It subscribes, takes the current change as its starting point, reads,
 * and then follows the cursor. The account is held weakly between these steps, so a waiting stream
 * doesn't keep it alive; when it is gone, or the changes end, the stream ends too.
 */
#include "core/sections/room_sections_stream.hpp"

#include <algorithm>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <chrono>
#include <nlohmann/json.hpp>

#include "core/room_list/room_services.hpp"
#include "core/sections/section_edits.hpp"
#include "core/sections/section_ids.hpp"
#include "core/sections/section_settings.hpp"
#include "core/sections/sections_log.hpp"
#include "sdk/rooms/store_change_cursor.hpp"

namespace halvorsine::sections {
namespace {

using boost::asio::awaitable;
using namespace std::chrono_literals;

constexpr auto kFirstRetry = 1s;
constexpr auto kLongestRetry = 60s;

// The settings content through the client, while the account is still there.
awaitable<std::optional<Expected<nlohmann::json, rpc::CoreError>>> read_settings(
    const std::weak_ptr<client::ClientState>& weak) {
  auto state = weak.lock();
  if (!state)
    co_return std::nullopt;
  // Only the inner client is kept for the read; the state is released first, so that a slow read
  // doesn't hold it.
  auto client = state->client;
  state.reset();
  co_return co_await read_sections_settings(std::move(client));
}

}  // namespace

awaitable<void> room_sections_stream(std::weak_ptr<client::ClientState> weak,
                                     rpc::Listener listener) {
  std::optional<sdk::ValueSubscriber<std::shared_ptr<const sdk::rooms::StoreChanges>>> changes;
  {
    auto state = weak.lock();
    if (!state)
      co_return;
    auto store = room_list::client_room_store(*state);
    if (!store) {
      sections_log().info("room sections stream ends: the client has no open store");
      co_return;
    }
    // Taken before the first read, so that a change during it is read again afterwards.
    changes.emplace((*store)->changes().subscribe());
  }
  auto current = co_await changes->next();
  if (!current)
    co_return;
  sdk::rooms::StoreChangeCursor cursor(std::move(*changes), *current ? (*current)->sequence : 0);

  auto wait = std::chrono::seconds(kFirstRetry);
  for (;;) {
    auto content = co_await read_settings(weak);
    // No value means the account is gone and ends the stream, while an error inside the value
    // leads to another try.
    if (!content)
      co_return;
    if (*content) {
      emit_event(listener, room_sections(**content));
      break;
    }
    sections_log().warn("room sections read failed, trying again in {} s: {}", wait.count(),
                        content->error().display_text());
    boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor, wait);
    co_await timer.async_wait(boost::asio::use_awaitable);
    // The waits run 1, 2, 4, 8, 16, 32 and then 60 s, as 64 is cut to the limit.
    wait = std::min(wait * 2, std::chrono::seconds(kLongestRetry));
  }

  for (;;) {
    auto next = co_await cursor.next();
    if (!next)
      co_return;
    // After missed changes nobody can tell whether the settings were among them, so they are read
    // again to be sure.
    if (!next->missed && !next->change->account_data.contains(std::string(kSectionSettingsType)))
      continue;
    auto content = co_await read_settings(weak);
    if (!content)
      co_return;
    if (!*content) {
      sections_log().warn("room sections read failed: {}", content->error().display_text());
      // No timer here: the listener keeps its last list until the next change that matters.
      continue;
    }
    emit_event(listener, room_sections(**content));
  }
}

}  // namespace halvorsine::sections
