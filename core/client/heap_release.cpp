#include "core/client/heap_release.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <chrono>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "core/client/sync_streams.hpp"
#include "sdk/client/blocking_work.hpp"

namespace halvorsine::client {
namespace {

// The room list computes its rows' counts and previews after the first sync is stored, which
// on a large account takes seconds more and frees as much again: a second release follows
// after this long.
constexpr std::chrono::seconds kSecondRelease{15};

boost::asio::awaitable<void> release_when_loaded(
    sdk::ValueSubscriber<sdk::sync::RoomListLoadState> states,
    std::weak_ptr<sdk::store::AccountStore> weak_store) {
  // The store's page cache holds most of the database after the first sync wrote it; freed
  // first, its pages are among what the trim gives back.
  auto release = [weak_store] {
    if (auto store = weak_store.lock())
      (void)store->release_cache();  // best effort: the store works the same with its cache
    release_free_heap();
    return true;
  };
  while (auto state = co_await states.next()) {
    if (!room_list_synced(*state))
      continue;
    co_await sdk::client::run_blocking(release);
    boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor, kSecondRelease);
    co_await timer.async_wait(boost::asio::use_awaitable);
    co_await sdk::client::run_blocking(release);
    co_return;
  }
}

}  // namespace

void release_free_heap() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

void limit_heap_arenas() {
#if defined(__GLIBC__)
  constexpr int kArenas = 4;
  mallopt(M_ARENA_MAX, kArenas);
#endif
}

void release_heap_after_first_sync(const boost::asio::any_io_executor& executor,
                                   sdk::sync::SyncService& service,
                                   std::weak_ptr<sdk::store::AccountStore> store) {
  boost::asio::co_spawn(
      executor, release_when_loaded(service.room_list_load_state().subscribe(), std::move(store)),
      boost::asio::detached);
}

}  // namespace halvorsine::client
