#include "core/client/prepared_restore.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <chrono>
#include <mutex>

#include "core/client/restore.hpp"
#include "core/client/startup_trace.hpp"
#include "core/client/store_release.hpp"
#include "core/client/sync_service.hpp"

namespace halvorsine::client {
namespace {

constexpr std::chrono::seconds kUnclaimedFor{60};

using OutcomeChannel = boost::asio::experimental::concurrent_channel<void(
    boost::system::error_code, std::optional<RestoreOutcome>)>;

struct Prepared {
  Prepared(boost::asio::any_io_executor executor, records::Session session,
           records::StoreConfig store)
      : session(std::move(session)), store(std::move(store)), outcome(std::move(executor), 1) {}

  const records::Session session;
  const records::StoreConfig store;
  // Holds the outcome once the restore has finished, until it is taken.
  OutcomeChannel outcome;
};

struct Slot {
  std::mutex mutex;
  std::shared_ptr<Prepared> prepared;
};

Slot& slot() {
  static Slot slot;
  return slot;
}

std::shared_ptr<Prepared> take_slot() {
  std::lock_guard lock(slot().mutex);
  return std::exchange(slot().prepared, nullptr);
}

// Restores and leaves the outcome in the channel. Whoever drops the last reference to
// `prepared` (the slot, a taker, or this task when the slot let go meanwhile) drops the client
// with it.
boost::asio::awaitable<void> run_prepared(std::shared_ptr<Prepared> prepared) {
  auto outcome = co_await restore_client(prepared->session, prepared->store);
  // The sync service reads the rooms the store holds; the page starts it when it takes over.
  if (outcome)
    co_await prepare_sync_service(**outcome);
  startup_step(outcome ? "core prepared restore done" : "core prepared restore failed");
  prepared->outcome.try_send(boost::system::error_code{},
                             std::optional<RestoreOutcome>(std::move(outcome)));
  // From here on only the slot or a taker keeps it. A page that never asks for this account
  // (it signs in afresh, or stays on the welcome screen) does not keep the client in memory
  // with its store locked for the whole run.
  const std::weak_ptr<Prepared> waiting = std::exchange(prepared, nullptr);
  boost::asio::steady_timer unclaimed(co_await boost::asio::this_coro::executor, kUnclaimedFor);
  co_await unclaimed.async_wait(boost::asio::as_tuple(boost::asio::use_awaitable));
  std::lock_guard lock(slot().mutex);
  if (!waiting.expired() && slot().prepared == waiting.lock())
    slot().prepared.reset();
}

}  // namespace

void prepare_restore(boost::asio::any_io_executor executor, records::Session session,
                     records::StoreConfig store) {
  auto prepared = std::make_shared<Prepared>(executor, std::move(session), std::move(store));
  {
    std::lock_guard lock(slot().mutex);
    slot().prepared = prepared;
  }
  startup_step("core prepared restore started");
  boost::asio::co_spawn(executor, run_prepared(std::move(prepared)), boost::asio::detached);
}

boost::asio::awaitable<std::optional<RestoreOutcome>> take_prepared_restore(
    const records::Session& session, const records::StoreConfig& store) {
  auto prepared = take_slot();
  if (!prepared)
    co_return std::nullopt;
  auto [error, outcome] =
      co_await prepared->outcome.async_receive(boost::asio::as_tuple(boost::asio::use_awaitable));
  if (!error && outcome && *outcome && prepared->session == session && prepared->store == store)
    co_return std::move(outcome);
  // Failed, or not what is asked for (the caller restores as usual): the prepared client lets go of
  // its store before the caller opens one, which may be the same. Rare (the page switched accounts
  // in between), so a runtime thread may wait here for the store to close.
  { [[maybe_unused]] auto dropped = std::move(outcome); }
  release_store(prepared->store.location);
  co_return std::nullopt;
}

std::weak_ptr<const void> drop_prepared_restore(std::string_view location) {
  std::lock_guard lock(slot().mutex);
  if (!slot().prepared || slot().prepared->store.location != location)
    return {};
  return std::exchange(slot().prepared, nullptr);
}

}  // namespace halvorsine::client
